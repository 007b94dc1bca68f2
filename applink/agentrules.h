// What an agent's pages may open: the rules the person gave `corvctl mcp`,
// carried to the app with each of the agent's requests (the request's
// "confinement" member) so that the app applies them where the pages
// navigate and load. A page an agent reads may try to lead it to the
// person's files or to sites the person forbids; these rules decide.
#pragma once

#include "platform/json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "https://*.example.com:8443", "example.com", "*": a host with an optional
// scheme and port. "*." before a host stands for its subdomains (at any
// depth, not the host itself); "*" alone for every host.
struct OriginPattern {
    std::string scheme;   // empty: any
    std::string host;     // lower case, without "*."; empty with anyHost
    bool subdomains = false;
    bool anyHost = false;
    int port = 0;         // 0: any
    bool operator==(const OriginPattern&) const = default;
};

// The pattern, or nothing when the text is not one.
std::optional<OriginPattern> parseOriginPattern(std::string_view text);
std::string originPatternText(const OriginPattern& pattern);

// A list as the person writes it: patterns separated by ";" or ",". Throws
// std::invalid_argument naming the first that is not a pattern.
std::vector<OriginPattern> parseOriginList(std::string_view text);

struct AgentRules {
    std::vector<std::string> places; // folders (resolved) whose files the pages may open
    bool anyFile = false;            // every file may be opened
    std::vector<OriginPattern> allowedOrigins; // empty: every origin not blocked
    std::vector<OriginPattern> blockedOrigins;
    bool operator==(const AgentRules&) const = default;
};

platform::JSON agentRulesJSON(const AgentRules& rules);
// The rules of a request's member, or nothing when it has not their shape.
std::optional<AgentRules> agentRulesFromJSON(const platform::JSON& value);

// Whether the rules name origins, so that every request of a page must be
// looked at, and not only its files.
bool limitsOrigins(const AgentRules& rules);

// Why the rules keep a page from opening the address, or nothing when it may:
// "the browser's own pages are not open to agents", "it is outside the places
// this agent may use (…); …", "its origin is blocked for this agent (…)".
// Files are looked at where their symbolic links lead.
std::optional<std::string> addressRefusal(const AgentRules& rules, std::string_view address);

// The scheme of an address (lower case), or nothing for text such as
// "localhost:8080" or "example.com/a" that names a host.
std::optional<std::string> schemeOf(std::string_view address);

// The path of a file: address ("file:///home/ada/My%20work" →
// "/home/ada/My work"), or nothing.
std::optional<std::string> pathOfFileAddress(std::string_view address);

// Whether the path is the folder or inside it (both resolved).
bool isInsideFolder(std::string_view path, std::string_view folder);

// The absolute path with its deepest existing ancestor's symbolic links and
// ".." resolved, and the rest of it made plain: where a file made at the path
// would be.
std::string resolvedPath(const std::string& absolutePath);

// "the places this agent may use (A, B); the person can allow more …": the
// end of every refusal of a file.
std::string outsidePlacesText(const std::vector<std::string>& places);
