// Reading an app bundle's Info.plist.
#pragma once

#include <optional>
#include <string>

// The text value of the key in BUNDLE/Contents/Info.plist, or nothing when the
// file, the key or a text value is missing.
std::optional<std::string> bundleInfoString(const std::string& bundlePath, const std::string& key);
