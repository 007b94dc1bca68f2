/*
 * Connects agent clients to this tool and answers with JSON that tells what was done.
 * runInstallMCP turns its argument into client names, lets installMCP run each client's own
 * command line through runProcess, and gathers the results into one summary. The registration and
 * runMCPConfig both use resolvedExecutablePath, so a client starts the real file rather than a
 * link. runInstallSkill only writes claudeSkill under a base folder and needs no client.
 */
#include "main/clientsetup.h"

#include "main/builtintexts.h"
#include "main/output.h"

#include <filesystem>
#include <system_error>

namespace {

// The name the MCP server is registered under, with every client.
const std::string serverName = "corvane";

// Clients are started through env, so they are found on the search path the
// tool inherited, like a command typed at the terminal.
constexpr std::string_view clientLauncher = "/usr/bin/env";

platform::JSON okResult(const std::string& client, const std::string& status)
{
    return {{"client", client}, {"ok", true}, {"status", status}};
}

platform::JSON failedResult(const std::string& client, const std::string& error)
{
    return {{"client", client}, {"error", error}};
}

// The path made absolute against the current folder, without "." components
// or doubled and trailing separators. ".." stays: dropping it by hand would be
// wrong when the component before it is a symbolic link.
std::filesystem::path absoluteFilePath(const std::string& text)
{
    std::error_code ignored;
    // A text that is itself absolute replaces the current folder in this join. With /work as the
    // current folder, "./a//b/" becomes /work/./a//b/ here and /work/a/b after the loop.
    std::filesystem::path absolute = std::filesystem::current_path(ignored) / text;
    std::filesystem::path result;
    for (const std::filesystem::path& component : absolute) {
        if (!component.empty() && component != ".")
            result /= component;
    }
    return result;
}

} // namespace

std::string resolvedExecutablePath(std::string_view argument0)
{
    return platform::resolvingSymlinks(platform::executablePath(argument0));
}

platform::ProcessOutput runProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    platform::ProcessOutput result = platform::runCollectingOutput(program, arguments);
    // The text can end up in a JSON answer, whose strings must be UTF-8; the exit status is kept
    // even when the text is dropped.
    if (!platform::isValidUTF8(result.output))
        result.output.clear();
    return result;
}

bool executableExists(const std::string& name)
{
    return runProcess("/usr/bin/which", {name}).status == 0;
}

platform::JSON installMCP(const std::string& client, const std::string& executablePath)
{
    std::vector<std::string> registration;
    // Everything after "--" is the command the client is to start, so its words are not read as
    // the client's own options; the last word, mcp, makes this tool run its server.
    if (client == "codex")
        registration = {"codex", "mcp", "add", serverName, "--", executablePath, "mcp"};
    else if (client == "claude")
        registration = {"claude", "mcp", "add", "--scope", "user", serverName, "--", executablePath, "mcp"};
    else
        return failedResult(client, "supported clients: codex, claude, all");

    if (!executableExists(client))
        return failedResult(client, client + " is not installed");
    // Status 0 is taken to mean that the name is registered, so a second run adds nothing. The
    // path in that entry is not compared.
    if (runProcess(std::string(clientLauncher), {client, "mcp", "get", serverName}).status == 0)
        return okResult(client, "already configured");
    platform::ProcessOutput added = runProcess(std::string(clientLauncher), registration);
    if (added.status != 0)
        return failedResult(client, platform::trimmingWhitespace(added.output));
    return okResult(client, "installed");
}

void runInstallMCP(const Invocation& invocation)
{
    std::string word = invocation.arguments.size() > 2 ? platform::lowercased(invocation.arguments[2]) : "all";
    // "all" is expanded here; another word goes on unchecked, and installMCP answers an unknown
    // one with the supported names.
    std::vector<std::string> clients = word == "all" ? std::vector<std::string> {"codex", "claude"} : std::vector<std::string> {word};
    std::string executablePath = resolvedExecutablePath(invocation.arguments[0]);

    platform::JSON results = platform::JSON::array();
    bool anyOk = false;
    for (const std::string& client : clients) {
        platform::JSON result = installMCP(client, executablePath);
        if (result.contains("ok") && result["ok"] == true)
            anyOk = true;
        results.push_back(std::move(result));
    }
    platform::JSON summary = {{"ok", anyOk}, {"results", std::move(results)}};
    std::string text = platform::writeJSON(summary, platform::JSONLayout::prettySorted);
    // One success is enough: with codex missing and claude installed, the run prints the summary
    // and ends with 0. Without any, the same JSON goes to standard error with status 1.
    if (!anyOk)
        fail(text);
    printLine(text);
}

void runMCPConfig(const Invocation& invocation)
{
    // Built from the inside out: {"mcpServers": {"corvane": {"args": ["mcp"], "command": path}}}.
    platform::JSON server = {{"command", resolvedExecutablePath(invocation.arguments[0])}, {"args", platform::JSON::array({"mcp"})}};
    platform::JSON servers = platform::JSON::object();
    servers[serverName] = std::move(server);
    platform::JSON snippet = platform::JSON::object();
    snippet["mcpServers"] = std::move(servers);
    printResponse(platform::writeJSON(snippet, platform::JSONLayout::prettySorted));
}

void runInstallSkill(const Invocation& invocation)
{
    std::filesystem::path base = absoluteFilePath(invocation.arguments.size() > 2 ? invocation.arguments[2] : platform::homeDirectory());
    std::filesystem::path folder = base / ".claude" / "skills" / "browser";
    std::string file = (folder / "SKILL.md").string();

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error) {
        // create_directories reports through the code and writeFileAtomically by exception; both
        // end in the one message below.
        try {
            platform::writeFileAtomically(file, claudeSkill);
        } catch (const std::system_error& failure) {
            error = failure.code();
        }
    }
    if (error)
        fail("Error: could not write the skill to " + file + ": " + error.message());

    // "ok" sorts before "path", so the sorted writer keeps the order the reader expects.
    platform::JSON answer = {{"ok", true}, {"path", file}};
    printResponse(platform::writeJSON(answer, platform::JSONLayout::prettySorted));
}
