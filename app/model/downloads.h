// Downloads: the files the browser saves for pages. They land in the
// person's download folder (XDG's, else ~/Downloads) under the server's
// suggested name made safe, never over an existing file. The browser writes
// each one under a name of its own in a staging folder; the app takes the
// final name in the download folder when the download begins (so it can be
// told at once) and moves the file there when it completes. That file work
// runs on a queue of its own, in the order the events came, so that the
// thread that reads the browser's events never waits on a disk: a download
// is known at once, and has its path, or its final state, once the work is
// done (each announced as a change).
#pragma once

#include "platform/workerpool.h"
#include "app/model/changes.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The suggested name as a plain file name: its last path part, without
// control characters or leading dots and spaces; "download" when nothing is
// left.
std::string safeFileName(const std::string& suggested);

// The name itself when the folder has no such file, else the first free
// "name (1).ext", "name (2).ext", …
std::string freeFileName(const std::string& folder, const std::string& name);

// The download folder that XDG's user-dirs.dirs text names (its
// XDG_DOWNLOAD_DIR, "$HOME/…" or absolute), else home's Downloads folder.
std::string downloadFolderFrom(const std::string& userDirsText, const std::string& home);
// The same from the files: $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs.
std::string userDownloadFolder(const std::string& home);

// A media type for the file name's extension; application/octet-stream when unknown.
std::string mediaTypeFor(const std::string& fileName);

enum class DownloadState {
    inProgress,
    completed,
    canceled,
};

struct Download {
    std::string guid; // the browser's name for it
    uint64_t number = 0; // in the order they began
    std::string frameId; // the frame it began in
    std::string url;
    std::string suggestedName;
    std::string path; // where it lands
    DownloadState state = DownloadState::inProgress;
    double receivedBytes = 0;
    double totalBytes = 0;
    std::string failure; // why it did not complete, when it did not
    bool operator==(const Download&) const = default;
};

class Downloads {
public:
    explicit Downloads(Changes& changes);

    // Where the browser writes and where the files land; set before the browser starts.
    void setFolders(const std::string& stagingFolder, const std::string& downloadFolder);
    std::string stagingFolder();

    // The browser's events. began reserves the final name (an empty file,
    // made so that no other download or program takes it); finished moves
    // the staged file onto it, or removes both when the download stopped.
    void began(const std::string& guid, const std::string& frameId, const std::string& url, const std::string& suggestedName);
    void progressed(const std::string& guid, double receivedBytes, double totalBytes, DownloadState state);

    // The number the next download will get.
    uint64_t nextNumber();
    std::optional<Download> find(const std::string& guid);
    // The downloads that began with a number of at least from, oldest first.
    std::vector<Download> since(uint64_t from);

private:
    Changes& changes;
    std::mutex mutex;
    std::string staging;
    std::string folder;
    std::map<std::string, Download> downloads; // by guid
    std::set<std::string> finishing;           // ended, their files being moved or removed
    uint64_t lastNumber = 0;
    WorkerPool fileWork {1, SIZE_MAX}; // last: its jobs use the members above
};
