// Bundle information through libplist, where the system has no bundles of its own.
#include "platform/platform.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace platform {

std::optional<std::string> bundleInfoString(const std::string& bundlePath, const std::string& key)
{
    std::ifstream file(bundlePath + "/Contents/Info.plist", std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    std::optional<std::string> value;
    plist_t item = plist_get_node_type(root) == PLIST_DICT ? plist_dict_get_item(root, key.c_str()) : nullptr;
    if (item && plist_get_node_type(item) == PLIST_STRING) {
        char* text = nullptr;
        plist_get_string_val(item, &text);
        if (text)
            value = text;
        std::free(text);
    }
    plist_free(root);
    return value;
}

} // namespace platform
