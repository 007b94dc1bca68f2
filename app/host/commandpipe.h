// The app's end of the command pipe: the FIFO that every corvctl writes its
// request lines into, and the splitting of what is read into lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CommandPipe {
    std::string path;
    int reader = -1;   // non-blocking
    int keepOpen = -1; // a write end of our own, so the reader never sees an end
};

// Creates the FIFO with mode 0600 (replacing whatever stale entry is at the
// path) and opens it; throws std::system_error naming the failed call.
CommandPipe openCommandPipe(const std::string& path);

// Closes both ends and removes the FIFO.
void removeCommandPipe(CommandPipe& pipe);

// Bytes read so far that do not end a line yet. A writer holds a lock while it
// writes a line, but the line may still come in several reads.
struct LineBuffer {
    std::string pending;
    bool discarding = false; // inside a line that grew past the limit
};

constexpr size_t longestLine = 64 * 1024 * 1024;

// Appends the bytes and returns every line they complete, without its line
// feed. A line longer than longestLine is dropped whole.
std::vector<std::string> takeLines(LineBuffer& buffer, std::string_view bytes);
