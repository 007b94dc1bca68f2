/*
 * Moves and closes a watch's descriptors; a moved-from watch holds -1 twice, so its destructor
 * closes nothing.
 */
#include "applink/wakeup.h"

#include <unistd.h>

#include <utility>

DirectoryWatch::DirectoryWatch(DirectoryWatch&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1))
    , directory(std::exchange(other.directory, -1))
{
}

DirectoryWatch::~DirectoryWatch()
{
    if (descriptor >= 0)
        close(descriptor);
    if (directory >= 0)
        close(directory);
}
