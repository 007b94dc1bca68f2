// The floor for the MCP benchmark: a server that does nothing but answer
// initialize and tools/list with fixed replies (the tools/list reply is the
// same text corvctl sends), linked like the tool. No MCP server can start and
// answer faster than this on the same machine.
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string_view>

extern const std::string_view builtInMCPToolsText;

namespace {

constexpr std::string_view initializeReply =
    "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"capabilities\":{\"tools\":{\"listChanged\":false}},"
    "\"instructions\":\"Controls the user's real WebKit browser. Start with list_pages or take_snapshot. "
    "Background pages have stable IDs; do not act on a personal page unless the user asked you to.\","
    "\"protocolVersion\":\"2025-06-18\",\"serverInfo\":{\"name\":\"corvane\",\"version\":\"development\"}}}\n";
constexpr std::string_view listReplyStart = "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{\"tools\":";
constexpr std::string_view listReplyEnd = "}}\n";

// Writes the parts as one reply, in one system call unless the pipe is full.
void writeReply(std::initializer_list<std::string_view> parts)
{
    iovec vectors[4];
    int count = 0;
    for (std::string_view part : parts)
        vectors[count++] = {const_cast<char*>(part.data()), part.size()};
    for (iovec* next = vectors; count > 0;) {
        ssize_t written = writev(STDOUT_FILENO, next, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return;
        for (size_t done = static_cast<size_t>(written); count > 0 && done > 0;) {
            size_t step = std::min(done, next->iov_len);
            next->iov_base = static_cast<char*>(next->iov_base) + step;
            next->iov_len -= step;
            done -= step;
            if (next->iov_len == 0) {
                ++next;
                --count;
            }
        }
    }
}

void answer(std::string_view line)
{
    if (line.find("\"id\"") == std::string_view::npos)
        return;
    if (line.find("\"initialize\"") != std::string_view::npos)
        writeReply({initializeReply});
    else if (line.find("\"tools/list\"") != std::string_view::npos)
        writeReply({listReplyStart, builtInMCPToolsText, listReplyEnd});
}

} // namespace

int main()
{
    char buffer[65536];
    size_t filled = 0;
    for (;;) {
        ssize_t count = read(STDIN_FILENO, buffer + filled, sizeof buffer - filled);
        if (count <= 0)
            return 0;
        filled += static_cast<size_t>(count);
        size_t start = 0;
        for (const char* end; (end = static_cast<const char*>(std::memchr(buffer + start, '\n', filled - start)));) {
            size_t length = static_cast<size_t>(end - buffer) - start;
            answer(std::string_view(buffer + start, length));
            start += length + 1;
        }
        std::memmove(buffer, buffer + start, filled - start);
        filled -= start;
        if (filled == sizeof buffer) // a line longer than the buffer gets no answer
            filled = 0;
    }
}
