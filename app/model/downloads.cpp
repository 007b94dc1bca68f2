/*
 * Follows a download from its start to a finished file. began reserves a free name in the download
 * folder as an empty file; progressed, once the model says that the download has ended, moves the
 * staged file onto that name or removes both. The disk work of both is queued on fileWork,
 * reservation first, and its outcome is reported to the model. The mutex guards the two folder
 * paths, which are copied out so that it is not held during disk work.
 */
#include "app/model/downloads.h"

#include "app/model/model.h"

#include "platform/log.h"
#include "platform/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A file name is at most this many bytes on the usual Linux file systems.
constexpr size_t longestFileName = 255;

// "name.ext" as "name" and ".ext"; a name that starts with its only dot has no extension.
std::pair<std::string, std::string> stemAndExtension(const std::string& name)
{
    // The last dot counts: "archive.tar.gz" splits into "archive.tar" and ".gz", so its first
    // numbered name is "archive.tar (1).gz".
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

// Cut to at most the bytes, never inside a UTF-8 sequence.
std::string cutUTF8(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    size_t end = bytes;
    // text[end] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut
    // would split a character, so it moves back: "aé" has three bytes, and cut to two it becomes
    // "a".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The name, or with " (number)" before its extension.
std::string numberedName(const std::string& name, int number)
{
    if (number == 0)
        return name;
    auto [stem, extension] = stemAndExtension(name);
    return stem + " (" + std::to_string(number) + ")" + extension;
}

bool isTaken(const fs::path& path)
{
    std::error_code error;
    // Looks at a link itself and not at its target, so a dangling link's name counts as taken.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

const char* stateName(DownloadState state)
{
    switch (state) {
    case DownloadState::inProgress: return "in progress";
    case DownloadState::completed: return "completed";
    case DownloadState::canceled: return "canceled";
    }
    return "";
}

} // namespace

// Reduces the suggestion to a bare file name without leading dots: "../../.bashrc" becomes
// ".bashrc" and then "bashrc", while ".." leaves nothing and becomes "download".
std::string safeFileName(const std::string& suggested)
{
    std::string name = suggested;
    if (size_t separator = name.find_last_of("/\\"); separator != std::string::npos)
        name = name.substr(separator + 1);
    std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    size_t start = name.find_first_not_of(". ");
    name = start == std::string::npos ? "" : name.substr(start);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    if (name.empty())
        return "download";
    // Room for " (99)" and the extension within the file system's limit.
    constexpr size_t longest = longestFileName - 8;
    // The limit is 255 - 8 = 247 bytes. A stem of 300 bytes with ".pdf" is cut to 243, so that the
    // extension survives.
    if (name.size() > longest) {
        auto [stem, extension] = stemAndExtension(name);
        // An ending this long is cut along with the rest of the name, as keeping it whole could
        // use up the room for the stem.
        if (extension.size() > 16)
            return cutUTF8(name, longest);
        name = cutUTF8(stem, longest - extension.size()) + extension;
    }
    return name;
}

// The name is free only at the moment of the look, as nothing is created here; reserveName is what
// takes a name.
std::string freeFileName(const std::string& folder, const std::string& name)
{
    for (int number = 0;; ++number) {
        std::string candidate = numberedName(name, number);
        if (!isTaken(fs::path(folder) / candidate))
            return candidate;
    }
}

std::string mediaTypeFor(const std::string& fileName)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 26> types = {{
        {".pdf", "application/pdf"},
        {".zip", "application/zip"},
        {".gz", "application/gzip"},
        {".tar", "application/x-tar"},
        {".json", "application/json"},
        {".xml", "application/xml"},
        {".js", "text/javascript"},
        {".sh", "application/x-sh"},
        {".txt", "text/plain"},
        {".md", "text/markdown"},
        {".csv", "text/csv"},
        {".html", "text/html"},
        {".htm", "text/html"},
        {".css", "text/css"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".svg", "image/svg+xml"},
        {".mp3", "audio/mpeg"},
        {".mp4", "video/mp4"},
        {".webm", "video/webm"},
        {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".ics", "text/calendar"},
    }};
    std::string extension = stemAndExtension(fileName).second;
    // The table's suffixes are in lower case, so "REPORT.PDF" is found only once its extension is
    // lowered too.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [suffix, type] : types) {
        if (extension == suffix)
            return std::string(type);
    }
    return "application/octet-stream";
}

Downloads::Downloads(Model& model)
    : model(model)
{
}

void Downloads::setFolders(const std::string& stagingFolder, const std::string& downloadFolder)
{
    std::lock_guard lock(mutex);
    staging = stagingFolder;
    folder = downloadFolder;
}

std::string Downloads::stagingFolder()
{
    std::lock_guard lock(mutex);
    return staging;
}

namespace {

// Takes the final name by making the file, so that nothing else takes it
// meanwhile; its path, or why there is none.
std::pair<std::string, std::string> reserveName(const std::string& folder, const std::string& suggestedName)
{
    std::string name = safeFileName(suggestedName);
    std::error_code error;
    // The error is not looked at: when the folder cannot be made, opening a file in it fails below
    // and errno gives the reason.
    fs::create_directories(folder, error);
    for (int number = 0; number < 10000; ++number) {
        fs::path candidate = fs::path(folder) / numberedName(name, number);
        // O_EXCL makes the check and the creation one step, so two takers cannot both get a name.
        // The loser sees EEXIST and tries the next number; any other error ends the search.
        int descriptor = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor >= 0) {
            close(descriptor);
            return {candidate.string(), ""};
        }
        if (errno != EEXIST)
            return {"", "could not save it in " + folder + ": " + std::strerror(errno)};
    }
    return {"", "could not save it in " + folder + ": every name like " + name + " is taken"};
}

// Moves the staged file onto its reserved name, or removes both when the
// download did not complete; the download's final state and why.
std::pair<DownloadState, std::string> finishFiles(const std::string& staging, const Download& download)
{
    fs::path staged = fs::path(staging) / download.guid;
    std::error_code error;
    DownloadState state = download.state;
    std::string failure = download.failure;
    // An empty path means that no name was reserved. The data then has nowhere to go, so the
    // download counts as canceled, with the reservation's own reason kept if there is one.
    if (state == DownloadState::completed && download.path.empty()) {
        state = DownloadState::canceled;
        failure = failure.empty() ? "it had no place to go" : failure;
    }
    if (state == DownloadState::completed) {
        // On one file system this replaces the empty reserved file in a single step. A rename
        // cannot cross file systems, so there the data is copied over the reserved file instead.
        fs::rename(staged, download.path, error);
        if (error == std::errc::cross_device_link) {
            error.clear();
            fs::copy_file(staged, download.path, fs::copy_options::overwrite_existing, error);
            if (!error)
                fs::remove(staged, error);
        }
        if (!error)
            return {state, failure};
        state = DownloadState::canceled;
        failure = "could not move it to " + download.path + ": " + error.message();
    }
    logMessage("the download of " + download.url + " " + stateName(state) + (failure.empty() ? "" : ": " + failure));
    // Reached when the download was canceled or could not be moved. The reserved file must go as
    // well, or an empty file would stay behind under the download's name.
    fs::remove(staged, error);
    if (!download.path.empty())
        fs::remove(download.path, error);
    return {state, failure};
}

} // namespace

void Downloads::began(const std::string& guid, const std::string& frameId, const std::string& url, const std::string& suggestedName)
{
    if (!model.downloadBegan({guid, 0, frameId, url, suggestedName}))
        return;
    std::string downloadFolder;
    {
        std::lock_guard lock(mutex);
        // Read now and handed to the task, so a later setFolders does not redirect a download that
        // has already begun.
        downloadFolder = folder;
    }
    fileWork.submit([this, guid, downloadFolder, suggestedName] {
        auto [path, failure] = reserveName(downloadFolder, suggestedName);
        model.downloadPlaced(guid, path, failure);
    });
}

void Downloads::progressed(const std::string& guid, double receivedBytes, double totalBytes, DownloadState state)
{
    std::optional<Download> ended = model.downloadProgressed(guid, receivedBytes, totalBytes, state);
    if (!ended)
        return;
    // Queued after the name's reservation, so the path is known when this runs.
    fileWork.submit([this, guid, state] {
        Download download = model.download(guid).value();
        // Set on this copy, as finishFiles may still turn completed into canceled; the model is
        // told the final state only after the files have been dealt with.
        download.state = state;
        std::string stagingFolder;
        {
            std::lock_guard lock(mutex);
            stagingFolder = staging;
        }
        auto [finalState, failure] = finishFiles(stagingFolder, download);
        model.downloadFinished(guid, finalState, failure);
    });
}
