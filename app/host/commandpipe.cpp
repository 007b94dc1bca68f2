/*
 * Creates the FIFO, opens both its ends, takes it down again, and cuts what is read from it into
 * lines. The caller keeps one LineBuffer across reads, so that a line split between two of them is
 * joined.
 */
#include "app/host/commandpipe.h"

#include "platform/systemerror.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

using platform::throwSystemError;

CommandPipe openCommandPipe(const std::string& path)
{
    // Only one app runs at a time (it holds the lock), so anything here is stale.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        throwSystemError("unlink " + path);
    if (mkfifo(path.c_str(), 0600) != 0)
        throwSystemError("mkfifo " + path);
    // The umask can take bits away from the mode given to mkfifo; chmod sets exactly 0600.
    if (chmod(path.c_str(), 0600) != 0)
        throwSystemError("chmod " + path);
    CommandPipe pipe;
    pipe.path = path;
    pipe.reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipe.reader < 0)
        throwSystemError("open " + path);
    // The reader must be open first: a non-blocking open for writing fails with ENXIO while a FIFO
    // has no reader.
    pipe.keepOpen = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipe.keepOpen < 0) {
        // close may overwrite errno, so the open's error is saved first.
        int error = errno;
        close(pipe.reader);
        throwSystemError("open " + path, error);
    }
    return pipe;
}

void removeCommandPipe(CommandPipe& pipe)
{
    // Remove the name first: a corvctl that comes after must find no pipe and launch anew.
    if (!pipe.path.empty())
        unlink(pipe.path.c_str());
    if (pipe.reader >= 0)
        close(pipe.reader);
    if (pipe.keepOpen >= 0)
        close(pipe.keepOpen);
    // The defaults (-1, empty path) make a second call do nothing.
    pipe = {};
}

std::vector<std::string> takeLines(LineBuffer& buffer, std::string_view bytes)
{
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        std::string_view piece = bytes.substr(0, end);
        if (!buffer.discarding) {
            buffer.pending.append(piece);
            if (buffer.pending.size() > longestLine) {
                buffer.pending.clear();
                buffer.discarding = true;
            }
        }
        // No line feed is left, so the piece waits in pending: "a\nb" returns "a" and keeps "b",
        // and a following "c\n" returns "bc".
        if (end == std::string_view::npos)
            break;
        if (!buffer.discarding)
            lines.push_back(std::move(buffer.pending));
        buffer.pending.clear();
        // The line feed ends a dropped line too; the next one is collected afresh.
        buffer.discarding = false;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}
