// Waking up as soon as a folder changes, so that an answer written by the app
// is read at once instead of at the next poll. Each system has its own source.
#pragma once

#include <string>

struct DirectoryWatch {
    int descriptor = -1; // the notification handle, -1 when none
    int directory = -1;  // the watched folder, where the system needs it open
    DirectoryWatch() = default;
    DirectoryWatch(DirectoryWatch&& other) noexcept;
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;
    ~DirectoryWatch();
};

// Starts watching the folder; a watch that cannot be set up just never wakes early.
DirectoryWatch watchDirectory(const std::string& path);

// Returns when the folder has changed or after the seconds, whichever comes first.
void waitForChange(DirectoryWatch& watch, double seconds);
