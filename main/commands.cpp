#include "main/commands.h"

#include "main/output.h"
#include "main/pagescripts.h"
#include "mcp/server.h"
#include "platform/json.h"
#include "platform/platform.h"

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
    runMCPServer(invocation.link);
}

void runOpen(const Invocation& invocation)
{
    std::vector<std::string> rest = invocation.rest();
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

bool isSignedInteger64(const std::string& text)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-'))
        digits.remove_prefix(1);
    if (digits.empty())
        return false;
    for (char character : digits) {
        if (character < '0' || character > '9')
            return false;
    }
    std::string_view number = text[0] == '+' ? std::string_view(text).substr(1) : std::string_view(text);
    int64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return error == std::errc() && end == number.data() + number.size();
}

void runSwitch(const Invocation& invocation)
{
    std::optional<std::string> index = argument(invocation, 2);
    if (!index || !isSignedInteger64(*index))
        fail("Usage: corvctl switch <index>   (1-based, see `corvctl tabs`)");
    printResponse(requestResponse(invocation.link, "switch " + *index, defaultTimeout));
}

double waitSeconds(const std::optional<std::string>& argument)
{
    constexpr double defaultSeconds = 15;
    if (!argument || argument->empty() || std::isspace(static_cast<unsigned char>((*argument)[0])))
        return defaultSeconds;
    // The tool never changes its locale, so strtod reads the C locale's decimal point.
    const char* start = argument->c_str();
    char* end = nullptr;
    double seconds = std::strtod(start, &end);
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
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds, plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, end);
    if (!std::isfinite(seconds))
        return text;
    size_t exponent = std::min(text.find('e'), text.size());
    if (text.find('.') == std::string::npos)
        text.insert(exponent, ".0");
    return text;
}

void runWait(const Invocation& invocation)
{
    double seconds = waitSeconds(argument(invocation, 2));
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
        printResponse(requestResponse(invocation.link, "realclick " + b64(selector), defaultTimeout));
        return;
    }
    runJS(invocation.link, clickJS(selector));
    printLine("{\"ok\":true}");
}

void runType(const Invocation& invocation)
{
    std::vector<std::string> rest = invocation.rest();
    if (rest.size() < 2)
        fail("Usage: corvctl type <css-selector> <text...>");
    runJS(invocation.link, typeJS(rest[0], joined(rest, 1)));
    printLine("{\"ok\":true}");
}

void runSnapshot(const Invocation& invocation)
{
    platform::JSON answer = runJS(invocation.link, std::string(snapshotJS));
    const platform::JSON* result = answer.contains("result") ? &answer["result"] : nullptr;
    printLine(result && result->is_string() ? result->get_ref<const std::string&>() : std::string());
}

void runScreenshot(const Invocation& invocation)
{
    std::vector<std::string> rest = invocation.rest();
    std::string suffix;
    for (std::string_view flag : {"--full-page", "--clipboard", "--shared"}) {
        if (removeFlag(rest, flag))
            suffix += " " + std::string(flag);
    }
    std::string path = rest.empty() ? "screenshot.png" : rest[0];

    std::string answer = requestResponse(invocation.link, "screenshot" + suffix, 30);
    if (!answer.starts_with("\x89PNG"))
        fail(answer);

    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file && std::fwrite(answer.data(), 1, answer.size(), file) == answer.size();
    if (file && std::fclose(file) != 0)
        written = false;
    if (!written)
        fail("Error: could not write " + path + ": " + std::strerror(errno));
    std::error_code ignored;
    printLine("{\"ok\":true,\"path\":" + platform::jsonLiteral(std::filesystem::absolute(path, ignored).string()) + "}");
}
