// No folder notifications: every wait lasts its full time.
#include "applink/wakeup.h"

#include <unistd.h>

#include <algorithm>

DirectoryWatch watchDirectory(const std::string&)
{
    return {};
}

void waitForChange(DirectoryWatch&, double seconds)
{
    usleep(static_cast<useconds_t>(std::max(seconds, 0.0) * 1e6));
}
