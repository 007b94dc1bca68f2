// Downloads: the files the browser saves for pages. They land in the
// person's download folder (XDG's, else ~/Downloads) under the server's
// suggested name made safe, never over an existing file. The browser writes
// each one under a name of its own in a staging folder; the app takes the
// final name in the download folder when the download begins (so it can be
// told at once) and moves the file there when it completes. That file work
// runs on a queue of its own, in the order the events came, so that the
// thread that reads the browser's events never waits on a disk: a download
// is known at once, and has its path, or its final state, once the work is
// done (each a change of the model).
#pragma once

#include "platform/workerpool.h"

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

class Model;

// The downloads' file work: the folders, and a queue of its own for making
// and moving files. What is known of each download (its record) is the
// model's (model.h), changed as the events and the file work go.
class Downloads {
public:
    explicit Downloads(Model& model);

    // Where the browser writes and where the files land; set before the browser starts.
    void setFolders(const std::string& stagingFolder, const std::string& downloadFolder);
    std::string stagingFolder();

    // The browser's events. began reserves the final name (an empty file,
    // made so that no other download or program takes it); a download that
    // ends has the staged file moved onto it, or both removed when it stopped.
    void began(const std::string& guid, const std::string& frameId, const std::string& url, const std::string& suggestedName);
    void progressed(const std::string& guid, double receivedBytes, double totalBytes, DownloadState state);

private:
    Model& model;
    std::mutex mutex; // guards the folders
    std::string staging;
    std::string folder;
    WorkerPool fileWork {1, SIZE_MAX}; // last: its jobs use the members above
};

// What the model knows of the downloads: each by the browser's guid, numbered
// in the order they began.
struct DownloadTable {
    std::map<std::string, Download> downloads;
    std::set<std::string> finishing; // ended, their files being moved or removed
    uint64_t lastNumber = 0;
};
