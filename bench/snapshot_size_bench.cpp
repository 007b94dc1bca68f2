// Snapshot size: the characters an agent reads from one snapshot of each of
// three fixture pages (a form, an article, 150 controls), ours against the
// peer Playwright MCP server's browser_snapshot, in the same run. The goal is
// at most 0.8 times the peer's characters while listing every interactive
// element that the peer lists; both are checked here and printed per page.
//
// Ours is the snapshot script run in the app's browser through `corvctl js`,
// put in the answer the tool gives ({"ok","pageId","url","title","snapshot"})
// and rendered as the MCP bridge renders answers for the agent. The peer's is
// the text of its tool result. Needs `npm ci --prefix bench/peers`.
#include "app/model/navigation.h"
#include "app/scripts/agentscripts.h"
#include "mcp/bridge.h"
#include "tests/app/appsession.h"

#include "platform/json.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using platform::JSON;

namespace {

struct Interactive {
    std::string role, name;
};

const std::vector<std::string> interactiveRoles = {
    "button", "link", "checkbox", "radio", "switch", "textbox", "searchbox", "combobox", "listbox", "option",
    "slider", "spinbutton", "tab", "menuitem", "menuitemcheckbox", "menuitemradio", "treeitem"};

std::string collapsed(const std::string& text)
{
    std::string out;
    for (char c : text) {
        bool space = c == ' ' || c == '\n' || c == '\t';
        if (space && (out.empty() || out.back() == ' '))
            continue;
        out += space ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string unescaped(const std::string& quoted)
{
    std::string out;
    for (size_t i = 0; i < quoted.size(); ++i)
        out += quoted[i] == '\\' && i + 1 < quoted.size() ? quoted[++i] : quoted[i];
    return out;
}

// The peer's lines with a ref whose role is interactive or whose cursor is a
// pointer: `- role "name" [attribute]... [ref=e5]...:` with text after the
// colon or lines under it.
std::vector<Interactive> peerInteractive(const std::string& snapshot)
{
    static const std::regex line(R"re(^\s*- '?([a-z]+)(?: "((?:[^"\\]|\\.)*)")?((?: \[[^\]]*\])*)'?(?::(?: (.*))?)?$)re");
    std::vector<Interactive> found;
    std::istringstream lines(snapshot);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        if (!std::regex_match(text, match, line))
            continue;
        std::string role = match[1], attributes = match[3];
        bool interactive = std::find(interactiveRoles.begin(), interactiveRoles.end(), role) != interactiveRoles.end()
            || attributes.find("[cursor=pointer]") != std::string::npos;
        if (!interactive || attributes.find("[ref=") == std::string::npos)
            continue;
        std::string name = match[2].matched ? unescaped(match[2]) : role == "generic" ? std::string(match[4]) : "";
        found.push_back({role, collapsed(name)});
    }
    return found;
}

// Our lines with an ID: `role name [sub-N] states: value`.
std::vector<Interactive> ourInteractive(const std::string& snapshot)
{
    static const std::regex line(R"(^\s*(\S+)(?: (.*?))? \[sub-\d+\].*$)");
    std::vector<Interactive> found;
    std::istringstream lines(snapshot);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        if (std::regex_match(text, match, line))
            found.push_back({match[1], collapsed(match[2])});
    }
    return found;
}

// Characters, not bytes: UTF-8 continuation bytes are not counted.
size_t characters(const std::string& text)
{
    return std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// Names we cut end in "…" and must begin the peer's name.
bool sameName(const std::string& ours, const std::string& peers)
{
    const std::string ellipsis = "\u2026";
    if (ours.ends_with(ellipsis))
        return peers.starts_with(ours.substr(0, ours.size() - ellipsis.size()));
    return ours == peers;
}

// The peer's interactive elements that none of ours matches by name and role
// (the peer's "generic" matches any role).
std::vector<Interactive> unmatched(const std::vector<Interactive>& peers, std::vector<Interactive> ours)
{
    std::vector<Interactive> missing;
    for (const Interactive& wanted : peers) {
        auto found = std::find_if(ours.begin(), ours.end(), [&](const Interactive& item) {
            return sameName(item.name, wanted.name) && (item.role == wanted.role || wanted.role == "generic");
        });
        if (found == ours.end())
            missing.push_back(wanted);
        else
            ours.erase(found);
    }
    return missing;
}

} // namespace

int main()
{
    const fs::path pages = PAGES_DIRECTORY;
    const std::vector<std::string> names = {"form.html", "article.html", "controls-150.html"};

    std::vector<std::string> arguments = {"node", PEER_SCRIPT};
    for (const std::string& name : names)
        arguments.push_back(fileAddress(pages / name));
    ToolRun peer = runTool("/usr/bin/env", arguments);
    std::optional<JSON> peerSnapshots = platform::readJSON(peer.standardOutput);
    if (peer.status != 0 || !peerSnapshots || !peerSnapshots->is_object()) {
        std::fprintf(stderr, "the peer gave no snapshots: %s\n", peer.standardError.c_str());
        return 1;
    }

    AppSession app(CORVCTL_PATH);
    bool goalMet = true;
    std::printf("%-18s %11s %11s %6s %14s %13s %11s\n", "page", "peer chars", "our chars", "ratio", "peer controls", "ours listed", "our outline");
    for (const std::string& name : names) {
        std::string address = fileAddress(pages / name);
        if (app.run({"open", address}).status != 0 || app.run({"wait", "10"}).status != 0) {
            std::fprintf(stderr, "the app could not load %s\n", address.c_str());
            return 1;
        }
        ToolRun run = app.run({"js", snapshotScript()});
        ToolRun title = app.run({"js", "document.title"});
        std::optional<JSON> result = platform::readJSON(run.standardOutput);
        std::optional<JSON> titleResult = platform::readJSON(title.standardOutput);
        if (run.status != 0 || !result || !titleResult) {
            std::fprintf(stderr, "the snapshot failed on %s: %s\n", name.c_str(), run.standardError.c_str());
            return 1;
        }
        std::string outline = (*result)["result"].value("snapshot", "");
        JSON answer = {{"ok", true}, {"pageId", "page-1"}, {"url", address}, {"title", (*titleResult)["result"]}, {"snapshot", outline}};
        std::string ours = mcpJSONString(answer);
        std::string peers = peerSnapshots->value(address, "");

        std::vector<Interactive> wanted = peerInteractive(peers);
        std::vector<Interactive> missing = unmatched(wanted, ourInteractive(outline));
        double ratio = double(characters(ours)) / double(characters(peers));
        goalMet = goalMet && ratio <= 0.8 && missing.empty();
        std::printf("%-18s %11zu %11zu %6.2f %14zu %13zu %11zu\n", name.c_str(), characters(peers), characters(ours), ratio,
            wanted.size(), wanted.size() - missing.size(), characters(outline));
        for (const Interactive& item : missing)
            std::printf("  not listed by us: %s \"%s\"\n", item.role.c_str(), item.name.c_str());
    }
    std::printf("goal (at most 0.8x the peer's characters, every control the peer lists): %s\n", goalMet ? "met" : "missed");
    return 0;
}
