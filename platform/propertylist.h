// A reader for the one thing the tool asks of a property list: the text value
// of a key in its top-level dictionary. It reads both the XML and the binary
// form itself, so that looking up a bundle's version loads no library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The text value of the key in the top-level dictionary of the property list,
// XML ("<?xml", "<plist") or binary ("bplist00"). Nothing when the bytes are
// no well-formed property list, its top is no dictionary, the key is missing
// or its value is not text.
std::optional<std::string> propertyListString(std::string_view bytes, std::string_view key);

} // namespace platform
