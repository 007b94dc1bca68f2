// Bundle information through CoreFoundation.
#include "platform/platform.h"

#include <CoreFoundation/CoreFoundation.h>

namespace platform {

std::optional<std::string> bundleInfoString(const std::string& bundlePath, const std::string& key)
{
    // The final true marks the path as a directory.
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(bundlePath.data()), static_cast<CFIndex>(bundlePath.size()), true);
    if (!url)
        return std::nullopt;
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    // The bundle does not depend on this reference, so it can go before the null check, which
    // covers both outcomes.
    CFRelease(url);
    if (!bundle)
        return std::nullopt;
    std::optional<std::string> value;
    CFStringRef name = CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8);
    // A Get call lends its result: item belongs to the bundle and is not released here, and its
    // text must be copied out before the bundle is released below.
    CFTypeRef item = name ? CFBundleGetValueForInfoDictionaryKey(bundle, name) : nullptr;
    if (item && CFGetTypeID(item) == CFStringGetTypeID()) {
        CFStringRef text = static_cast<CFStringRef>(item);
        // The maximum leaves out the terminating NUL, hence the + 1: at three bytes per UTF-16
        // unit, "1.2.3" gets 5 * 3 + 1 = 16.
        CFIndex capacity = CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
        std::string buffer(static_cast<size_t>(capacity), '\0');
        // Going through c_str() ends the value at the NUL and drops the unused tail of the buffer.
        if (CFStringGetCString(text, buffer.data(), capacity, kCFStringEncodingUTF8))
            value = buffer.c_str();
    }
    if (name)
        CFRelease(name);
    CFRelease(bundle);
    return value;
}

} // namespace platform
