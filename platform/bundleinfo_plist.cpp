// Bundle information through libplist, where the system has no bundles of its
// own. The tool is linked statically for a fast start and libplist comes only
// as a shared library, so it is loaded when bundle information is first asked
// for (the MCP server's initialize, the app's launcher), not at every start.
// When it cannot be loaded, no bundle information is found.
#include "platform/platform.h"

#include <dlfcn.h>
#include <plist/plist.h>


namespace platform {

namespace {

struct PlistLibrary {
    decltype(&plist_from_memory) fromMemory = nullptr;
    decltype(&plist_get_node_type) nodeType = nullptr;
    decltype(&plist_dict_get_item) dictionaryItem = nullptr;
    decltype(&plist_get_string_ptr) stringPointer = nullptr;
    decltype(&plist_free) free = nullptr;
};

const PlistLibrary* plistLibrary()
{
    static const std::optional<PlistLibrary> library = []() -> std::optional<PlistLibrary> {
        void* handle = dlopen("libplist-2.0.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return std::nullopt;
        PlistLibrary functions {
            reinterpret_cast<decltype(&plist_from_memory)>(dlsym(handle, "plist_from_memory")),
            reinterpret_cast<decltype(&plist_get_node_type)>(dlsym(handle, "plist_get_node_type")),
            reinterpret_cast<decltype(&plist_dict_get_item)>(dlsym(handle, "plist_dict_get_item")),
            reinterpret_cast<decltype(&plist_get_string_ptr)>(dlsym(handle, "plist_get_string_ptr")),
            reinterpret_cast<decltype(&plist_free)>(dlsym(handle, "plist_free")),
        };
        if (!functions.fromMemory || !functions.nodeType || !functions.dictionaryItem || !functions.stringPointer || !functions.free)
            return std::nullopt;
        return functions;
    }();
    return library ? &*library : nullptr;
}

} // namespace

std::optional<std::string> bundleInfoString(const std::string& bundlePath, const std::string& key)
{
    std::optional<std::string> bytes = readFile(bundlePath + "/Contents/Info.plist").bytes;
    if (!bytes)
        return std::nullopt;
    const PlistLibrary* plist = plistLibrary();
    if (!plist)
        return std::nullopt;
    plist_t root = nullptr;
    plist->fromMemory(bytes->data(), static_cast<uint32_t>(bytes->size()), &root);
    if (!root)
        return std::nullopt;
    std::optional<std::string> value;
    plist_t item = plist->nodeType(root) == PLIST_DICT ? plist->dictionaryItem(root, key.c_str()) : nullptr;
    if (item && plist->nodeType(item) == PLIST_STRING) {
        uint64_t length = 0;
        // The text stays owned by the property list, which libplist frees itself.
        if (const char* text = plist->stringPointer(item, &length))
            value = std::string(text, static_cast<size_t>(length));
    }
    plist->free(root);
    return value;
}

} // namespace platform
