// Copying a PNG to the desktop's clipboard through wl-copy (Wayland) or
// xclip (X11), whichever fits the session and is installed.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The command that copies PNG bytes from its standard input, or nothing when
// the session has no clipboard tool.
std::optional<std::vector<std::string>> clipboardCommand();

// Runs the command with the bytes on its standard input; throws
// std::runtime_error when it cannot run or fails.
void copyToClipboard(const std::vector<std::string>& command, const std::string& bytes);
