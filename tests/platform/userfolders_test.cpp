// The person's folders as the tool and the app both find them.
#include "platform/userfolders.h"

#include <gtest/gtest.h>

#include <utility>

TEST(UserFolders, TheDownloadFolderIsXDGsElseDownloadsInHome)
{
    // A $HOME prefix takes the home passed in, and a backslash before a space is dropped while a
    // trailing slash stays. A relative path, a missing entry and empty text all give Downloads in
    // that home.
    const std::pair<std::string, std::string> cases[] = {
        {"XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n", "/home/ann/Telechargements"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"/data/in\"\n", "/data/in"},
        {"  XDG_DOWNLOAD_DIR=\"$HOME/My\\ Files/\"\n", "/home/ann/My Files/"},
        {"XDG_DOWNLOAD_DIR=\"relative/path\"\n", "/home/ann/Downloads"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/ann/Downloads"},
        {"", "/home/ann/Downloads"},
    };
    for (const auto& [text, folder] : cases)
        EXPECT_EQ(platform::downloadFolderFrom(text, "/home/ann"), folder) << text;
}
