/*
 * Prints results and turns failures into an exit with status 1. printLine flushes at once so that
 * a lost write shows up there, and printResponse chooses between printLine and fail by looking for
 * an "error" member. The two request functions turn exceptions from the link into fail.
 */
#include "main/output.h"

#include "platform/json.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void failWriting(int error)
{
    std::fprintf(stderr, "Error: could not write to standard output: %s\n", std::strerror(error != 0 ? error : EIO));
    // Not exit(): it would try to flush the broken stream once more.
    std::_Exit(1);
}

} // namespace

void fail(std::string_view message)
{
    // Earlier output goes out before the message.
    std::fflush(stdout);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::exit(1);
}

void printLine(std::string_view text)
{
    // Cleared so that failWriting reports EIO rather than a stale code when the library sets none.
    errno = 0;
    // An empty view may hold no pointer at all, which fwrite must not be given.
    bool written = text.empty() || std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (!written || std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0)
        failWriting(errno);
}

void closeStandardOutput()
{
    errno = 0;
    if (std::fclose(stdout) != 0)
        failWriting(errno);
}

void printResponse(std::string_view bytes)
{
    std::optional<platform::JSON> answer = platform::readJSON(bytes);
    if (answer && answer->is_object() && answer->contains("error"))
        fail(bytes);
    // An answer that is not JSON still passes; one that is not UTF-8 prints as an empty line.
    printLine(platform::isValidUTF8(bytes) ? bytes : std::string_view());
}

void printUsage()
{
    printLine(usageText);
}

std::string b64(std::string_view text)
{
    return platform::base64Encode(text);
}

std::string requestResponse(const AppLink& link, const std::string& command, double timeoutSeconds)
{
    try {
        return requestResponseThrowing(link, command, timeoutSeconds);
    } catch (...) {
        fail("Error: " + errorDescription(std::current_exception()));
    }
}

void sendCommand(const AppLink& link, const std::string& line)
{
    try {
        sendCommandThrowing(link, line);
    } catch (...) {
        fail("Error: " + errorDescription(std::current_exception()));
    }
}
