// Lines of standard input through read(2), with the bytes read past a line
// kept for the next call.
#include "platform/standardinput.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

bool readStandardInputLine(std::string& line)
{
    static std::string pending; // read, from pendingStart on not yet returned
    static size_t pendingStart = 0;
    static bool ended = false;
    for (;;) {
        size_t end = pending.find('\n', pendingStart);
        if (end != std::string::npos) {
            line.assign(pending, pendingStart, end - pendingStart);
            pendingStart = end + 1;
            return true;
        }
        if (ended) {
            if (pendingStart == pending.size())
                return false;
            line.assign(pending, pendingStart);
            pendingStart = pending.size();
            return true;
        }
        pending.erase(0, pendingStart);
        pendingStart = 0;
        char buffer[4096]; // small, so that reading touches no stack pages of its own
        ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            ended = true;
        else
            pending.append(buffer, static_cast<size_t>(count));
    }
}

} // namespace platform
