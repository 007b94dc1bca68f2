// The operating-system layer: everything the tool needs from the system that
// differs between macOS and Linux, behind one set of plain functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// The current user's home folder: HOME, else the password database.
std::string homeDirectory();

// The running executable's path as the system reports it, or arguments[0]
// (made absolute against the current directory) when it reports none.
std::string executablePath(std::string_view argument0);

// The path with every symbolic link resolved; the path made absolute and
// standardised when it cannot be resolved (for example, it does not exist).
std::string resolvingSymlinks(std::string_view path);

// The path made absolute against the current directory, with "." and ".."
// removed lexically; symbolic links are left as they are.
std::string standardizedPath(std::string_view path);

// A new random UUID in upper-case canonical form (8-4-4-4-12).
std::string randomUUID();

// Standard Base64 with "=" padding and no line breaks.
std::string base64Encode(std::string_view bytes);
// Strict decoding: only the standard alphabet, correct padding, no blanks.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace platform

namespace platform {

// Whether the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool isValidUTF8(std::string_view bytes);

} // namespace platform

namespace platform {

// The text with every letter in lower case (full Unicode mapping per scalar).
std::string lowercased(std::string_view text);

} // namespace platform

namespace platform {

// The text without white space and line breaks (any Unicode separator) at
// either end.
std::string trimmingWhitespace(std::string_view text);

// Whether the text begins with white space or a line break, as above.
bool startsWithWhitespace(std::string_view text);

// The number, when the text is exactly a signed 64-bit decimal integer: an
// optional "+" or "-", then digits only, within range; no blanks.
std::optional<int64_t> signedInteger64(std::string_view text);

} // namespace platform

namespace platform {

// Replaces the file at the path in one step: the bytes go to a new file in the
// same folder, which is then renamed over the old one, so a reader sees the
// old file or the whole new one, never a part. Throws std::system_error naming
// the call that failed.
void writeFileAtomically(const std::string& path, std::string_view bytes);

// A whole file's bytes, or why it could not be read: the system's error, so
// that a caller can tell a file that is not there (no_such_file_or_directory)
// from one it may not read (permission_denied).
struct FileContents {
    std::optional<std::string> bytes;
    std::error_code error; // set when there are no bytes
    bool operator==(const FileContents&) const = default;
};
FileContents readFile(const std::string& path);

// Makes the folder and whichever of its parents are missing, each new one
// open to its owner only (0700); folders that exist are left as they are.
// Throws std::system_error naming the folder that could not be made.
void createPrivateDirectories(const std::string& path);

} // namespace platform

namespace platform {

// The text value of the key in the information property list of the
// application bundle at bundlePath (Contents/Info.plist), or nothing when the
// folder is no bundle, the key is missing or its value is not text.
std::optional<std::string> bundleInfoString(const std::string& bundlePath, const std::string& key);

} // namespace platform
