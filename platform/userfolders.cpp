/*
 * Works out the download folder from the text of XDG's user-dirs.dirs, and the temporary folder
 * from the environment. The parser gets the text and the home folder as arguments and reads no
 * file or variable itself; a second function finds the file and hands its text over.
 */
#include "platform/userfolders.h"

#include "platform/platform.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace platform {

std::string downloadFolderFrom(const std::string& userDirsText, const std::string& home)
{
    std::istringstream lines(userDirsText);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        size_t start = line.find_first_not_of(" \t");
        // 17 is the length of the key with its "=". A line commented out with "#" does not match.
        if (start == std::string::npos || line.compare(start, 17, "XDG_DOWNLOAD_DIR=") != 0)
            continue;
        std::string value = line.substr(start + 17);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        std::string unescaped;
        for (size_t index = 0; index < value.size(); ++index) {
            if (value[index] == '\\' && index + 1 < value.size())
                ++index;
            unescaped += value[index];
        }
        // With home "/home/a", "$HOME/Load" loses its first 5 characters and becomes
        // "/home/a/Load". Any other relative value is passed over and leaves an earlier find in
        // place; the last usable line wins.
        if (unescaped == "$HOME" || unescaped.starts_with("$HOME/"))
            found = home + unescaped.substr(5);
        else if (unescaped.starts_with("/"))
            found = unescaped;
    }
    if (!found.empty())
        return fs::path(found).lexically_normal().string();
    return (fs::path(home) / "Downloads").string();
}

std::string userDownloadFolder(const std::string& home)
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is treated like an unset one.
    fs::path config = configHome && *configHome == '/' ? fs::path(configHome) : fs::path(home) / ".config";
    platform::FileContents file = readFile((config / "user-dirs.dirs").string());
    // Without bytes from the file the text is empty, which leads to home's Downloads folder.
    return downloadFolderFrom(file.bytes.value_or(""), home);
}

std::string temporaryDirectory()
{
    if (const char* folder = std::getenv("TMPDIR"); folder && *folder == '/')
        return folder;
    return "/tmp";
}

} // namespace platform
