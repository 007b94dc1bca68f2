// Where the running executable lives, as macOS reports it.
#include "platform/platform.h"

#include <mach-o/dyld.h>

#include <vector>

namespace platform {

std::string executablePath(std::string_view argument0)
{
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> path(size + 1, '\0');
    if (size > 0 && _NSGetExecutablePath(path.data(), &size) == 0)
        return std::string(path.data());
    return standardizedPath(argument0);
}

} // namespace platform
