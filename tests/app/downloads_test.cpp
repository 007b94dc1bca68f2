// Where downloads land: safe names, never over an existing file, in the
// folder XDG names; and the downloads model moving a finished file there.
#include "app/model/downloads.h"
#include "app/model/model.h"
#include "platform/platform.h"
#include "tests/support/toolrun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

// Each pair holds a suggested name and the one expected on disk. Only the part after the last
// slash or backslash counts, then dots and spaces at its ends and control characters go, and a
// name with nothing left becomes "download".
TEST(Downloads, SuggestedNamesAreMadeSafe)
{
    // "folder/" ends in a slash, so its last part is empty and the fallback applies; " . hidden "
    // loses both the spaces and the dot. Letters outside ASCII stay as they are.
    const std::pair<std::string, std::string> cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../x.sh", "x.sh"},
        {"..\\..\\evil.bat", "evil.bat"},
        {"/etc/passwd", "passwd"},
        {".bashrc", "bashrc"},
        {"...", "download"},
        {"folder/", "download"},
        {"", "download"},
        {" . hidden ", "hidden"},
        {"tab\there\n.txt", "tabhere.txt"},
        {"Übersicht 2024.csv", "Übersicht 2024.csv"},
    };
    for (const auto& [suggested, safe] : cases)
        EXPECT_EQ(safeFileName(suggested), safe) << suggested;

    // A long name keeps its extension and stays within a file name's 255 bytes.
    std::string longName = safeFileName(std::string(300, 'a') + ".tar");
    // At most 250 bytes may be used, which leaves five for a number such as " (99)" that
    // freeFileName may still put in.
    EXPECT_LE(longName.size() + 5, 255U);
    EXPECT_TRUE(longName.ends_with("aaa.tar"));
    std::string accents;
    for (int count = 0; count < 60; ++count)
        accents += "é";
    // 150 one-byte letters, 60 two-byte ones and the extension make 274 bytes, so a cut near the
    // limit falls among the two-byte letters, where it could split one.
    std::string longUnicode = safeFileName(std::string(150, 'x') + accents + ".txt");
    EXPECT_TRUE(longUnicode.ends_with(".txt"));
    // Parsing the name as a JSON string doubles as the UTF-8 check: half a letter would give
    // nullopt.
    EXPECT_NE(platform::readJSON("\"" + longUnicode + "\""), std::nullopt) << "cut inside a UTF-8 sequence";
}

// The name depends on what is on disk at the call, so each file has to be written before the next
// expectation.
TEST(Downloads, TakenNamesGetANumberBeforeTheExtension)
{
    TemporaryDirectory folder;
    std::string path = folder.path.string();
    EXPECT_EQ(freeFileName(path, "x.sh"), "x.sh");
    platform::writeFileAtomically(path + "/x.sh", "1");
    EXPECT_EQ(freeFileName(path, "x.sh"), "x (1).sh");
    platform::writeFileAtomically(path + "/x (1).sh", "2");
    EXPECT_EQ(freeFileName(path, "x.sh"), "x (2).sh");
    platform::writeFileAtomically(path + "/README", "3");
    // Without an extension the number goes at the end.
    EXPECT_EQ(freeFileName(path, "README"), "README (1)");
    EXPECT_EQ(freeFileName(path, "archive.tar.gz"), "archive.tar.gz");
}

TEST(Downloads, AFinishedDownloadMovesOntoItsReservedName)
{
    TemporaryDirectory home;
    std::string staging = home.path.string() + "/staging";
    std::string folder = home.path.string() + "/Downloads";
    fs::create_directories(staging);
    Changes changes;
    Model model(changes);
    Downloads downloads(model);
    downloads.setFolders(staging, folder);

    // The name is taken as the download begins, so a second one with the same name gets another.
    downloads.began("guid-1", "frame", "http://127.0.0.1/a", "../../x.sh");
    downloads.began("guid-2", "frame", "http://127.0.0.1/b", "x.sh");
    // The file work happens off the event's thread; each step is announced.
    auto settled = [&](const std::string& guid, auto condition) {
        // value() throws when the model has no such download, so began must have recorded it
        // before returning; only the path may come later.
        return changes.waitUntil([&] { return condition(model.download(guid).value()); }, cdp::after(10));
    };
    // Waiting for the second path alone is enough only because the names are reserved in the order
    // the downloads began.
    ASSERT_TRUE(settled("guid-2", [](const Download& download) { return !download.path.empty(); }));
    ASSERT_EQ(model.download("guid-1")->path, folder + "/x.sh");
    ASSERT_EQ(model.download("guid-2")->path, folder + "/x (1).sh");
    // The reservation is a real file, there before the download has finished.
    EXPECT_TRUE(fs::exists(folder + "/x.sh"));

    // The browser's file is named by the GUID in the staging folder; its 8 bytes match the counts
    // reported below.
    platform::writeFileAtomically(staging + "/guid-1", "echo hi\n");
    downloads.progressed("guid-1", 8, 8, DownloadState::completed);
    // Waiting for the end of inProgress, not for completed, lets a failed move show at once in the
    // next check instead of running into the deadline.
    ASSERT_TRUE(settled("guid-1", [](const Download& download) { return download.state != DownloadState::inProgress; }));
    EXPECT_EQ(model.download("guid-1")->state, DownloadState::completed);
    EXPECT_EQ(platform::readFile(folder + "/x.sh").bytes, "echo hi\n");
    EXPECT_FALSE(fs::exists(staging + "/guid-1"));

    // A canceled download leaves nothing behind.
    platform::writeFileAtomically(staging + "/guid-2", "ec");
    downloads.progressed("guid-2", 2, 8, DownloadState::canceled);
    ASSERT_TRUE(settled("guid-2", [](const Download& download) { return download.state == DownloadState::canceled; }));
    // Checked as soon as the state shows, so the files must be gone before the model says
    // canceled.
    EXPECT_FALSE(fs::exists(folder + "/x (1).sh"));
    EXPECT_FALSE(fs::exists(staging + "/guid-2"));

    // Numbers start at 1 and the bound is inclusive: of downloads 1 and 2, only the second is
    // returned, though it was canceled.
    EXPECT_EQ(model.downloadsSince(2).size(), 1U);
    EXPECT_EQ(model.nextDownloadNumber(), 3U);
}

TEST(Downloads, MediaTypesFromTheExtension)
{
    // The extension is matched whatever its case.
    EXPECT_EQ(mediaTypeFor("a.PDF"), "application/pdf");
    EXPECT_EQ(mediaTypeFor("x.sh"), "application/x-sh");
    EXPECT_EQ(mediaTypeFor("README"), "application/octet-stream");
}
