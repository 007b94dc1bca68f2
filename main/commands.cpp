/*
 * Turns terminal words into requests to the app and prints the answers. A typical handler checks
 * its words, builds a request text, sends it with requestResponse and hands the answer to
 * printResponse; plain clicks, typing and snapshots instead run a script in the page through
 * runJS. runMCP differs: it builds a file policy and origin lists and hands them to the server.
 * The handlers share no changing state, and wrong use or a failed link ends the process through
 * fail, so the code after a check can rely on it.
 */
#include "main/commands.h"

#include "main/output.h"
#include "main/pagescripts.h"
#include "mcp/server.h"
#include "platform/json.h"
#include "platform/platform.h"
#include "platform/userfolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr double defaultTimeout = 15;

std::string commandWord(const Invocation& invocation)
{
    return platform::lowercased(invocation.arguments[1]);
}

std::optional<std::string> argument(const Invocation& invocation, size_t index)
{
    if (index < invocation.arguments.size())
        return invocation.arguments[index];
    return std::nullopt;
}

// Writes the bytes over the file at the path, or says why it could not. Only a
// regular file is written: opening a FIFO that nobody reads would block for
// ever, and a device is no place for a picture.
std::optional<std::string> writeOutputFile(const std::string& path, std::string_view bytes)
{
    const std::string notRegular = "not a regular file";
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return notRegular;
    // Non-blocking, in case a FIFO appeared since: it then fails with ENXIO.
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (file < 0)
        return errno == ENXIO ? notRegular : std::strerror(errno);
    std::optional<std::string> problem;
    // Checks the opened file itself, since the path may have changed after stat. Truncating only
    // now, instead of with O_TRUNC in open, leaves anything but a regular file untouched.
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode))
        problem = notRegular;
    else if (ftruncate(file, 0) != 0)
        problem = std::strerror(errno);
    for (std::string_view rest = bytes; !problem && !rest.empty();) {
        ssize_t written = write(file, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A return of 0 counts as an I/O error, as trying again might never end.
        if (written <= 0)
            problem = std::strerror(written < 0 ? errno : EIO);
        else
            rest.remove_prefix(static_cast<size_t>(written));
    }
    // close can still report a failed write; an earlier problem takes precedence.
    if (close(file) != 0 && !problem)
        problem = std::strerror(errno);
    return problem;
}

} // namespace

std::vector<std::string> Invocation::rest() const
{
    if (arguments.size() <= 2)
        return {};
    return {arguments.begin() + 2, arguments.end()};
}

bool removeFlag(std::vector<std::string>& words, std::string_view flag)
{
    for (auto word = words.begin(); word != words.end(); ++word) {
        if (*word == flag) {
            // erase invalidates the iterator, so the search stops here and a repeated flag stays
            // among the words.
            words.erase(word);
            return true;
        }
    }
    return false;
}

std::string joined(const std::vector<std::string>& words, size_t first)
{
    std::string text;
    for (size_t index = first; index < words.size(); ++index) {
        if (index > first)
            text += ' ';
        text += words[index];
    }
    return text;
}

void runHelp(const Invocation&)
{
    printUsage();
}

void runMCP(const Invocation& invocation)
{
    const std::string usage = "Usage: corvctl mcp [--allow-files DIR]... [--allow-all-files] [--allowed-origins LIST] [--blocked-origins LIST]";
    std::vector<std::string> rest = invocation.rest();
    std::vector<std::string> extraPlaces;
    std::vector<OriginPattern> allowedOrigins, blockedOrigins;
    bool anyPlace = false;
    for (size_t index = 0; index < rest.size(); ++index) {
        // A reference into rest, so it still names the option after ++index has moved on to its
        // value; the messages below depend on that.
        const std::string& option = rest[index];
        if (option == "--allow-all-files") {
            anyPlace = true;
        } else if (option == "--allow-files") {
            if (index + 1 == rest.size() || rest[index + 1].empty())
                fail("Error: --allow-files needs a folder\n" + usage);
            extraPlaces.push_back(rest[++index]);
        } else if (option == "--allowed-origins" || option == "--blocked-origins") {
            if (index + 1 == rest.size() || platform::trimmingWhitespace(rest[index + 1]).empty())
                fail("Error: " + option + " needs a list of origins, such as \"example.com;*.example.org\"\n" + usage);
            std::vector<OriginPattern>& list = option == "--allowed-origins" ? allowedOrigins : blockedOrigins;
            try {
                std::vector<OriginPattern> given = parseOriginList(rest[++index]);
                list.insert(list.end(), given.begin(), given.end());
            } catch (const std::invalid_argument& error) {
                fail("Error: " + option + ": " + error.what() + "\n" + usage);
            }
        } else {
            fail("Error: unknown option '" + rest[index] + "' for mcp\n" + usage);
        }
    }
    std::error_code error;
    std::string workingDirectory = std::filesystem::current_path(error).string();
    if (error)
        fail("Error: could not find the working folder: " + error.message());
    FilePolicy policy = makeFilePolicy(workingDirectory, platform::userDownloadFolder(platform::homeDirectory()), platform::temporaryDirectory(), extraPlaces, anyPlace);
    runMCPServer(invocation.link, policy, allowedOrigins, blockedOrigins);
}

void runOpen(const Invocation& invocation)
{
    std::vector<std::string> rest = invocation.rest();
    // The flag may stand before or after the address: `open URL --new` is sent as "open --new
    // URL".
    bool inNewTab = removeFlag(rest, "--new");
    if (rest.empty())
        fail("Usage: corvctl open [--new] <url>");
    printResponse(requestResponse(invocation.link, std::string("open") + (inNewTab ? " --new" : "") + " " + rest[0], defaultTimeout));
}

void runSearch(const Invocation& invocation)
{
    std::vector<std::string> rest = invocation.rest();
    if (rest.empty())
        fail("Usage: corvctl search <query>");
    printResponse(requestResponse(invocation.link, "search " + joined(rest), defaultTimeout));
}

void runNotify(const Invocation& invocation)
{
    std::vector<std::string> rest = invocation.rest();
    if (rest.empty())
        fail("Usage: corvctl notify <message>");
    printResponse(requestResponse(invocation.link, "notify " + joined(rest), defaultTimeout));
}

void runSimple(const Invocation& invocation)
{
    printResponse(requestResponse(invocation.link, commandWord(invocation), defaultTimeout));
}

void runSwitch(const Invocation& invocation)
{
    std::optional<std::string> index = argument(invocation, 2);
    // Only the form is checked: the text must read as an integer, but whether such a tab exists is
    // not decided here.
    if (!index || !platform::signedInteger64(*index))
        fail("Usage: corvctl switch <index>   (1-based, see `corvctl tabs`)");
    printResponse(requestResponse(invocation.link, "switch " + *index, defaultTimeout));
}

double waitSeconds(const std::optional<std::string>& argument)
{
    constexpr double defaultSeconds = 15;
    // strtod would skip leading white space, so " 5" is turned away here first.
    if (!argument || argument->empty() || platform::startsWithWhitespace(*argument))
        return defaultSeconds;
    // The tool never changes its locale, so strtod reads the C locale's decimal point.
    const char* start = argument->c_str();
    char* end = nullptr;
    double seconds = std::strtod(start, &end);
    // The number must fill the whole argument: "2.5" gives 2.5, "5s" stops at the s and gives 15,
    // and "1e309" overflows to infinity, which runWait refuses.
    if (end != start + argument->size())
        return defaultSeconds;
    return seconds;
}

// The shortest decimal that reads back to the same value, always with a
// fractional part: plain digits for the magnitudes people type (15.0,
// 100000.0, 0.0001), the exponent form only where plain digits would run
// long (1.0e+16, 1.0e-07).
std::string decimalSeconds(double seconds)
{
    double magnitude = std::fabs(seconds);
    bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude <= 1e15);
    // Large enough for either form, because very large and very small magnitudes take the exponent
    // form; error therefore needs no check.
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds, plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, end);
    if (!std::isfinite(seconds))
        return text;
    // The fraction goes before the exponent, or at the end without one: "1e+16" becomes "1.0e+16"
    // and "15" becomes "15.0".
    size_t exponent = std::min(text.find('e'), text.size());
    if (text.find('.') == std::string::npos)
        text.insert(exponent, ".0");
    return text;
}

void runWait(const Invocation& invocation)
{
    double seconds = waitSeconds(argument(invocation, 2));
    if (!std::isfinite(seconds)) // "inf", "nan", "1e309": a wait without end
        fail("Usage: corvctl wait [seconds]   (a finite number)");
    // The reply limit is five seconds longer than the wait, which leaves the app time to answer
    // when the wait runs out: `wait 2.5` sends "wait 2.5" and allows 7.5 seconds.
    printResponse(requestResponse(invocation.link, "wait " + decimalSeconds(seconds), seconds + 5));
}

void runGet(const Invocation& invocation)
{
    printResponse(requestResponse(invocation.link, "get " + argument(invocation, 2).value_or("current"), 20));
}

void runJSCommand(const Invocation& invocation)
{
    std::vector<std::string> rest = invocation.rest();
    if (rest.empty())
        fail("Usage: corvctl js <code>");
    // Base64 keeps line feeds, spaces and quotes in the code out of the request text.
    printResponse(requestResponse(invocation.link, "js " + b64(joined(rest)), defaultTimeout));
}

void runClick(const Invocation& invocation)
{
    std::vector<std::string> rest = invocation.rest();
    bool real = removeFlag(rest, "--real");
    if (rest.empty())
        fail("Usage: corvctl click [--real] <css-selector>");
    std::string selector = joined(rest);
    if (real) {
        // A real click is a request of its own with the bare selector, and the app's answer is
        // printed; a plain click runs the clickJS script in the page.
        printResponse(requestResponse(invocation.link, "realclick " + b64(selector), defaultTimeout));
        return;
    }
    runJS(invocation.link, clickJS(selector));
    // Reached only on success, since runJS ends the process when the answer holds an error.
    printLine("{\"ok\":true}");
}

void runType(const Invocation& invocation)
{
    std::vector<std::string> rest = invocation.rest();
    // The selector is a single word and must be quoted if it holds spaces; `type '#q' red shoes`
    // types "red shoes".
    if (rest.size() < 2)
        fail("Usage: corvctl type <css-selector> <text...>");
    runJS(invocation.link, typeJS(rest[0], joined(rest, 1)));
    printLine("{\"ok\":true}");
}

void runSnapshot(const Invocation& invocation)
{
    platform::JSON answer = runJS(invocation.link, std::string(snapshotJS));
    // A missing or non-string result prints as an empty line. A string is printed as plain text,
    // without JSON quotes.
    const platform::JSON* result = answer.contains("result") ? &answer["result"] : nullptr;
    printLine(result && result->is_string() ? result->get_ref<const std::string&>() : std::string());
}

void runScreenshot(const Invocation& invocation)
{
    std::vector<std::string> rest = invocation.rest();
    std::string suffix;
    // This list sets the order in which flags are sent, whatever order was typed: `--shared a.png
    // --full-page` sends "screenshot --full-page --shared" and leaves a.png as the path.
    for (std::string_view flag : {"--full-page", "--clipboard", "--shared"}) {
        if (removeFlag(rest, flag))
            suffix += " " + std::string(flag);
    }
    std::string path = rest.empty() ? "screenshot.png" : rest[0];

    std::string answer = requestResponse(invocation.link, "screenshot" + suffix, 30);
    // Success is the raw image, known by the start of the PNG signature; any other answer is
    // treated as a message. Checking before the file is opened keeps an existing picture when the
    // request fails.
    if (!answer.starts_with("\x89PNG"))
        fail(answer);

    if (std::optional<std::string> problem = writeOutputFile(path, answer))
        fail("Error: could not write " + path + ": " + *problem);
    std::error_code ignored;
    printLine("{\"ok\":true,\"path\":" + platform::jsonLiteral(std::filesystem::absolute(path, ignored).string()) + "}");
}
