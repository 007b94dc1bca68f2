// The person's folders that the tool and the app agree on: where downloads
// land and where temporary files go. Both compute them the same way, from
// the same files and variables, so that the MCP server lets an agent use the
// folder the app downloads into.
#pragma once

#include <string>

namespace platform {

// The download folder that XDG's user-dirs.dirs text names (its
// XDG_DOWNLOAD_DIR, "$HOME/…" or absolute), else home's Downloads folder.
std::string downloadFolderFrom(const std::string& userDirsText, const std::string& home);
// The same from the files: $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs.
std::string userDownloadFolder(const std::string& home);

// The system's folder for temporary files: TMPDIR when it is an absolute
// path, else /tmp.
std::string temporaryDirectory();

} // namespace platform
