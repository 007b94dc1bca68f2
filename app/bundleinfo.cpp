/*
 * Loads a bundle's property list whole and lets libplist parse it, then copies out one text value.
 */
#include "app/bundleinfo.h"

#include <plist/plist.h>

#include <fstream>
#include <iterator>

std::optional<std::string> bundleInfoString(const std::string& bundlePath, const std::string& key)
{
    std::ifstream file(bundlePath + "/Contents/Info.plist", std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    // root starts as null, so a failed parse shows here.
    if (!root)
        return std::nullopt;
    std::optional<std::string> value;
    if (plist_get_node_type(root) == PLIST_DICT) {
        plist_t item = plist_dict_get_item(root, key.c_str());
        if (item && plist_get_node_type(item) == PLIST_STRING) {
            char* text = nullptr;
            plist_get_string_val(item, &text);
            // libplist allocates the text for the caller, so it is copied into value and then
            // freed.
            if (text) {
                value = text;
                free(text);
            }
        }
    }
    // Frees the whole tree, item included.
    plist_free(root);
    return value;
}
