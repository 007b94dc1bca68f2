// Where the running executable lives, as Linux reports it.
#include "platform/platform.h"

#include <climits>
#include <unistd.h>

namespace platform {

std::string executablePath(std::string_view argument0)
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0)
        return std::string(path, static_cast<size_t>(length));
    return standardizedPath(argument0);
}

} // namespace platform
