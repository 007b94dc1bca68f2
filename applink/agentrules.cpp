/*
 * Decides whether an address may be opened under an agent's rules, and turns those rules from
 * typed text or JSON into patterns and back. A decision starts in addressRefusal, which finds the
 * scheme and then takes one of two paths: a file address is decoded, resolved through the file
 * system and compared with the allowed folders, while a network address is reduced to scheme, host
 * and port and compared with the patterns. Patterns and addresses go through the same lowering and
 * splitting helpers, so that plain string comparison is enough in the end. The functions keep no
 * changing state between calls.
 */
#include "applink/agentrules.h"

#include "platform/platform.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;
using platform::JSON;

namespace {

std::string lowered(std::string_view text)
{
    std::string result(text);
    // The cast to unsigned char matters here and in the other character tests: the C functions are
    // undefined for negative values, which bytes above 127 have where char is signed.
    for (char& character : result)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return result;
}

std::string withoutTrailingSlash(std::string path)
{
    // A lone "/" is kept, since removing it would turn the root folder into an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Zero also tells callers that the scheme has no network origin here: originOf gives nothing for
// it and parseOriginPattern refuses it.
int defaultPort(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return 0;
}

// "8443" → 8443; nothing for what is not a port.
std::optional<int> portOf(std::string_view text)
{
    // At most five digits reach std::stoi, so it cannot overflow: "99999" passes here and fails
    // the range check below, while "100000" already stops here.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    int port = std::stoi(std::string(text));
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// The browser gives hosts in ASCII (a name in another script as "xn--…"),
// so a pattern must be written so too to match.
bool isHostCharacter(char character)
{
    return std::isalnum(static_cast<unsigned char>(character)) || character == '-' || character == '.' || character == '_';
}

// "[::1]:8080" → host "[::1]" and port "8080".
std::pair<std::string_view, std::string_view> hostAndPort(std::string_view authority)
{
    // In a bracketed address the search starts after "]", so the colons within the brackets are
    // not taken for the port's. If "]" is missing, both searches find nothing and the whole text
    // counts as the host.
    size_t colon = authority.starts_with('[') ? authority.find(':', authority.find(']')) : authority.rfind(':');
    if (colon == std::string_view::npos)
        return {authority, {}};
    return {authority.substr(0, colon), authority.substr(colon + 1)};
}

struct Origin {
    std::string scheme;
    std::string host;
    // originOf fills in the scheme's default when the address names no port, and -1 when the port
    // cannot be read, a value that equals no port a pattern can name.
    int port = 0;
};

// The origin of an address with a host, or nothing for one without
// (data:, about:, javascript:…). A blob: address has the origin it names.
std::optional<Origin> originOf(std::string_view address, const std::string& scheme)
{
    if (scheme == "blob") {
        std::string_view inner = address.substr(address.find(':') + 1);
        std::optional<std::string> innerScheme = schemeOf(inner);
        return innerScheme && *innerScheme != "blob" ? originOf(inner, *innerScheme) : std::nullopt;
    }
    if (!defaultPort(scheme))
        return std::nullopt;
    size_t start = address.find("://");
    if (start == std::string_view::npos)
        return std::nullopt;
    std::string_view authority = address.substr(start + 3);
    // The authority ends at the first of these characters. Browsers read a backslash in web
    // addresses as a slash, so it ends the host too.
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    if (size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    auto [host, port] = hostAndPort(authority);
    // "example.com." is the same host as "example.com".
    if (host.size() > 1 && host.back() == '.')
        host.remove_suffix(1);
    Origin origin {scheme, lowered(host), defaultPort(scheme)};
    if (!port.empty())
        origin.port = portOf(port).value_or(-1);
    return origin;
}

// An empty scheme or a zero port in the pattern skips that comparison; whatever the pattern does
// name must be equal.
bool matches(const OriginPattern& pattern, const Origin& origin)
{
    if (!pattern.scheme.empty() && pattern.scheme != origin.scheme)
        return false;
    if (pattern.port && pattern.port != origin.port)
        return false;
    if (pattern.anyHost)
        return true;
    // The character before the suffix must be a dot. For the pattern host "example.com" (11
    // characters), "a.example.com" (13) has its dot at index 13 - 11 - 1 = 1 and matches, while
    // "badexample.com" has a "d" in that place and does not.
    if (pattern.subdomains)
        return origin.host.size() > pattern.host.size() && origin.host.ends_with(pattern.host) && origin.host[origin.host.size() - pattern.host.size() - 1] == '.';
    return origin.host == pattern.host;
}

std::string listText(const std::vector<OriginPattern>& patterns)
{
    std::string text;
    for (const OriginPattern& pattern : patterns)
        text += (text.empty() ? "" : ";") + originPatternText(pattern);
    return text;
}

} // namespace

std::optional<OriginPattern> parseOriginPattern(std::string_view given)
{
    std::string text = lowered(platform::trimmingWhitespace(given));
    OriginPattern pattern;
    // rest, and the host and port cut from it, are views into text, so text must stay alive and
    // unchanged until the pattern is filled.
    std::string_view rest = text;
    if (size_t separator = rest.find("://"); separator != std::string_view::npos) {
        pattern.scheme = rest.substr(0, separator);
        if (!defaultPort(pattern.scheme))
            return std::nullopt;
        rest.remove_prefix(separator + 3);
    }
    // One closing slash is forgiven, as in an address copied from a browser. A longer path fails
    // below, because "/" is neither a host character nor part of a port.
    if (rest.ends_with('/'))
        rest.remove_suffix(1);
    auto [host, port] = hostAndPort(rest);
    if (!port.empty()) {
        std::optional<int> number = portOf(port);
        if (!number)
            return std::nullopt;
        pattern.port = *number;
    }
    if (host == "*") {
        pattern.anyHost = true;
        return pattern;
    }
    if (host.starts_with("*.")) {
        pattern.subdomains = true;
        // Only the leading "*." is taken off. A further star, as in "*.*.com", is left in the host
        // and fails the character check.
        host.remove_prefix(2);
    }
    // originOf drops the same dot from addresses; both must do so for the hosts to compare equal.
    if (host.size() > 1 && host.back() == '.')
        host.remove_suffix(1);
    // A bracketed host is exempt from the character check because its colons would fail it. More
    // than two characters are required, so "[]" is refused.
    bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    if (host.empty() || (!bracketed && !std::all_of(host.begin(), host.end(), isHostCharacter)))
        return std::nullopt;
    pattern.host = host;
    return pattern;
}

// Writes the form parseOriginPattern reads, which agentRulesJSON and agentRulesFromJSON depend on
// to carry patterns as text.
std::string originPatternText(const OriginPattern& pattern)
{
    std::string text = pattern.scheme.empty() ? "" : pattern.scheme + "://";
    text += pattern.anyHost ? "*" : (pattern.subdomains ? "*." : "") + pattern.host;
    if (pattern.port)
        text += ":" + std::to_string(pattern.port);
    return text;
}

std::vector<OriginPattern> parseOriginList(std::string_view text)
{
    std::vector<OriginPattern> patterns;
    size_t start = 0;
    // start may equal the size after a closing separator: "a;" gives "a" and then an empty item,
    // which is skipped. Empty text likewise gives an empty list and no exception.
    while (start <= text.size()) {
        size_t end = text.find_first_of(";,", start);
        std::string item = platform::trimmingWhitespace(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!item.empty()) {
            std::optional<OriginPattern> pattern = parseOriginPattern(item);
            if (!pattern)
                throw std::invalid_argument("'" + item + "' is not an origin: give a host, with a scheme and a port if need be (example.com, *.example.com, https://example.com:8443), a name in another script in its xn-- form");
            patterns.push_back(*pattern);
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return patterns;
}

JSON agentRulesJSON(const AgentRules& rules)
{
    auto texts = [](const std::vector<OriginPattern>& patterns) {
        JSON list = JSON::array();
        for (const OriginPattern& pattern : patterns)
            list.push_back(originPatternText(pattern));
        return list;
    };
    return {{"places", rules.places}, {"anyFile", rules.anyFile}, {"allowedOrigins", texts(rules.allowedOrigins)}, {"blockedOrigins", texts(rules.blockedOrigins)}};
}

std::optional<AgentRules> agentRulesFromJSON(const JSON& value)
{
    if (!value.is_object())
        return std::nullopt;
    AgentRules rules;
    // Reads a list of strings, passing each to take and stopping at the first one refused. An
    // absent member counts as an empty list; one that is not an array, or holds something other
    // than strings, makes the whole reading fail.
    auto strings = [&](const char* name, auto&& take) {
        auto found = value.find(name);
        if (found == value.end())
            return true;
        if (!found->is_array())
            return false;
        for (const JSON& item : *found) {
            if (!item.is_string() || !take(item.get<std::string>()))
                return false;
        }
        return true;
    };
    auto pattern = [](std::vector<OriginPattern>& list) {
        // The returned function holds a reference to the list, so it must not outlive rules; here
        // it is used within the same expression.
        return [&list](const std::string& text) {
            std::optional<OriginPattern> parsed = parseOriginPattern(text);
            if (parsed)
                list.push_back(*parsed);
            return parsed.has_value();
        };
    };
    bool placesRead = strings("places", [&](const std::string& place) {
        // The place is stored before it is checked, which does no harm: a false result discards
        // the whole of rules below. Places must be absolute, as they are compared with absolute
        // paths.
        rules.places.push_back(place);
        return place.starts_with('/');
    });
    if (!placesRead || !strings("allowedOrigins", pattern(rules.allowedOrigins)) || !strings("blockedOrigins", pattern(rules.blockedOrigins)))
        return std::nullopt;
    auto anyFile = value.find("anyFile");
    if (anyFile != value.end() && !anyFile->is_boolean())
        return std::nullopt;
    // An absent member means false, so files stay limited to the places unless the request says
    // otherwise.
    rules.anyFile = anyFile != value.end() && anyFile->get<bool>();
    return rules;
}

bool limitsOrigins(const AgentRules& rules)
{
    return !rules.allowedOrigins.empty() || !rules.blockedOrigins.empty();
}

std::optional<std::string> schemeOf(std::string_view address)
{
    size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(address[0])))
        return std::nullopt;
    for (size_t index = 0; index < colon; ++index) {
        char character = address[index];
        if (!std::isalnum(static_cast<unsigned char>(character)) && character != '+' && character != '-' && character != '.')
            return std::nullopt;
    }
    std::string scheme = lowered(address.substr(0, colon));
    // "localhost:8080" has the shape of a scheme but is a host and port.
    static const std::vector<std::string> withoutSlashes = {"about", "data", "javascript", "blob", "mailto", "file", "view-source", "chrome"};
    // For "localhost:8080" the three characters from the colon are ":80" and the name is not in
    // the list, so there is no scheme. Listed names such as "data" are accepted without the
    // slashes.
    if (address.substr(colon, 3) != "://" && std::find(withoutSlashes.begin(), withoutSlashes.end(), scheme) == withoutSlashes.end())
        return std::nullopt;
    return scheme;
}

std::optional<std::string> pathOfFileAddress(std::string_view address)
{
    for (std::string_view prefix : {"file://localhost/", "file:///"}) {
        if (address.size() < prefix.size() || lowered(address.substr(0, prefix.size())) != prefix)
            continue;
        std::string_view encoded = address.substr(prefix.size() - 1);
        std::string path;
        for (size_t index = 0; index < encoded.size(); ++index) {
            // Both digits must be there, or the "%" is kept as it stands: "%20" becomes a space,
            // but "%2" at the end and "%zz" are left unchanged.
            if (encoded[index] == '%' && index + 2 < encoded.size() && std::isxdigit(static_cast<unsigned char>(encoded[index + 1])) && std::isxdigit(static_cast<unsigned char>(encoded[index + 2]))) {
                path += static_cast<char>(std::stoi(std::string(encoded.substr(index + 1, 2)), nullptr, 16));
                index += 2;
            } else {
                path += encoded[index];
            }
        }
        return path;
    }
    return std::nullopt;
}

bool isInsideFolder(std::string_view path, std::string_view folder)
{
    // The slash after the prefix keeps "/home/adam" out of "/home/ada". The root needs its own
    // case because its slash is already part of the prefix. The folder must carry no closing
    // slash, or the paths within it would not match.
    return folder == "/" || path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

std::string resolvedPath(const std::string& absolutePath)
{
    fs::path whole(absolutePath);
    std::vector<fs::path> components(whole.begin(), whole.end());
    // Tries the whole path first and then moves one component at a time from prefix to rest until
    // realpath succeeds. If "/a/link" leads to "/b" and "/a/link/new.txt" does not exist, the
    // second try resolves "/a/link" and the result is "/b/new.txt".
    for (size_t existing = components.size(); existing > 0; --existing) {
        fs::path prefix, rest;
        for (size_t index = 0; index < components.size(); ++index)
            (index < existing ? prefix : rest) /= components[index];
        char real[PATH_MAX];
        // When the whole path exists, rest is empty, and joining an empty path adds a closing
        // slash. That slash must go, or a file would not equal its own path in later comparisons.
        if (realpath(prefix.c_str(), real))
            return withoutTrailingSlash((fs::path(real) / rest).lexically_normal().string());
    }
    // Reached when no leading part could be resolved, as with empty text; the path is then tidied
    // by its text alone.
    return withoutTrailingSlash(fs::path(absolutePath).lexically_normal().string());
}

std::string outsidePlacesText(const std::vector<std::string>& places)
{
    std::string text;
    for (const std::string& place : places)
        text += (text.empty() ? "" : ", ") + place;
    return "the places this agent may use (" + text
        + "); the person can allow more with corvctl mcp --allow-files DIR (or --allow-all-files) in the client's registration";
}

// The order decides: the browser's own pages are refused before any rule is read, files are
// settled by anyFile and the places alone, and the origin lists apply only to what remains.
std::optional<std::string> addressRefusal(const AgentRules& rules, std::string_view given)
{
    std::string address = platform::trimmingWhitespace(given);
    std::optional<std::string> scheme = schemeOf(address);
    if (!scheme) { // the app opens such text as a host over https
        address = "https://" + address;
        scheme = "https";
    }
    static const std::vector<std::string> internal = {
        "chrome", "chrome-extension", "chrome-untrusted", "chrome-search", "devtools", "view-source", "filesystem",
    };
    // The whole address must be equal, so "about:blank#x" is refused along with the other about:
    // pages.
    bool blankPage = *scheme == "about" && (address == "about:blank" || address == "about:srcdoc");
    if (std::find(internal.begin(), internal.end(), *scheme) != internal.end() || (*scheme == "about" && !blankPage))
        return "the browser's own pages are not open to agents";
    if (*scheme == "file") {
        if (rules.anyFile)
            return std::nullopt;
        std::optional<std::string> path = pathOfFileAddress(address);
        if (!path)
            return "only files on this computer (file:///…) can be opened, in " + outsidePlacesText(rules.places);
        std::string cut = path->substr(0, path->find_first_of("?#"));
        // realpath reads its argument only up to the first zero byte, which a decoded "%00" can
        // produce, so it would resolve a shorter path than the one given.
        if (cut.find('\0') != std::string::npos)
            return "it is not a path of a file";
        std::string resolved = resolvedPath(cut);
        // One enclosing place is enough. With no places listed the loop finds nothing and the file
        // is refused.
        for (const std::string& place : rules.places) {
            if (isInsideFolder(resolved, place))
                return std::nullopt;
        }
        // The resolved path is named only when it differs from the one asked for, so that a
        // refusal caused by a link or ".." can be understood.
        return (resolved == withoutTrailingSlash(cut) ? "it is outside " : "it leads to " + resolved + ", which is outside ") + outsidePlacesText(rules.places);
    }
    std::optional<Origin> origin = originOf(address, *scheme);
    if (!origin || !limitsOrigins(rules))
        return std::nullopt;
    auto matching = [&](const std::vector<OriginPattern>& patterns) {
        return std::find_if(patterns.begin(), patterns.end(), [&](const OriginPattern& pattern) { return matches(pattern, *origin); });
    };
    // Blocked origins are looked at first, so they win over allowed ones: with "*.example.com"
    // allowed and "ads.example.com" blocked, the latter stays closed. The iterator points to the
    // first pattern that matched, which the message names.
    if (auto blocked = matching(rules.blockedOrigins); blocked != rules.blockedOrigins.end())
        return "its origin is blocked for this agent (--blocked-origins " + originPatternText(*blocked) + ")";
    // An empty allowed list sets no limit; only a list with entries demands a match.
    if (!rules.allowedOrigins.empty() && matching(rules.allowedOrigins) == rules.allowedOrigins.end())
        return "its origin is not among those this agent may open (--allowed-origins " + listText(rules.allowedOrigins) + ")";
    return std::nullopt;
}
