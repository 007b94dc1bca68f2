// Bundle information where the system has no bundles of its own: the
// bundle's Contents/Info.plist, XML or binary, read by the tool's own reader.
// The tool is linked statically for a fast start; reading the version for
// the MCP server's initialize must not load a shared library.
#include "platform/platform.h"
#include "platform/propertylist.h"

namespace platform {

std::optional<std::string> bundleInfoString(const std::string& bundlePath, const std::string& key)
{
    std::optional<std::string> bytes = readFile(bundlePath + "/Contents/Info.plist").bytes;
    if (!bytes)
        return std::nullopt;
    return propertyListString(*bytes, key);
}

} // namespace platform
