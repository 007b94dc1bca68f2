#include "mcp/server.h"

#include "mcp/bridge.h"
#include "mcp/toolslist.h"
#include "platform/heap.h"
#include "platform/platform.h"
#include "platform/standardinput.h"

#include <unistd.h>


using platform::JSON;

namespace {

constexpr int methodNotFound = -32601;
constexpr int invalidParams = -32602;

JSON initializeResult(const AppLink& link)
{
    return {
        {"protocolVersion", "2025-06-18"},
        {"capabilities", {{"tools", {{"listChanged", false}}}}},
        {"serverInfo", {{"name", "corvane"}, {"version", mcpServerVersion(link.launch.argument0)}}},
        {"instructions", "Controls the user's real WebKit browser. Start with list_pages or take_snapshot. Background pages have stable IDs; do not act on a personal page unless the user asked you to."},
    };
}

JSON response(const JSON& id, JSON result)
{
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

} // namespace

JSON mcpError(const JSON& id, int code, const std::string& message)
{
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

std::string mcpServerVersion(const std::string& argument0)
{
    std::string bundle = enclosingBundle(platform::executablePath(argument0));
    return platform::bundleInfoString(bundle, "CFBundleShortVersionString").value_or("development");
}

namespace {

JSON callTool(const AppLink& link, const JSON& id, const JSON& message)
{
    auto params = message.find("params");
    if (params == message.end() || !params->is_object())
        return mcpError(id, invalidParams, "tools/call requires a tool name");
    auto tool = params->find("name");
    if (tool == params->end() || !tool->is_string())
        return mcpError(id, invalidParams, "tools/call requires a tool name");
    auto arguments = params->find("arguments");
    JSON given = arguments != params->end() && arguments->is_object() ? *arguments : JSON::object();
    return response(id, mcpCallTool(link, tool->get<std::string>(), given));
}

} // namespace

std::optional<std::string> mcpAnswerLine(const AppLink& link, std::string_view line)
{
    std::optional<JSON> message = platform::readJSON(line);
    if (!message || !message->is_object())
        return std::nullopt;
    auto method = message->find("method");
    auto id = message->find("id");
    if (method == message->end() || !method->is_string() || id == message->end())
        return std::nullopt;

    const std::string& name = method->get_ref<const std::string&>();
    if (name == "initialize")
        return platform::writeJSON(response(*id, initializeResult(link)));
    if (name == "ping")
        return platform::writeJSON(response(*id, JSON::object()));
    if (name == "tools/list") { // the text the writer would give, with the list written by the build
        std::string start = "{\"id\":" + platform::writeJSON(*id) + ",\"jsonrpc\":\"2.0\",\"result\":{\"tools\":";
        std::string answer;
        answer.reserve(start.size() + builtInMCPToolsText.size() + 3); // copied once, with room for the line feed
        answer.append(start).append(builtInMCPToolsText).append("}}");
        return answer;
    }
    if (name == "tools/call")
        return platform::writeJSON(callTool(link, *id, *message));
    return platform::writeJSON(mcpError(*id, methodNotFound, "Method not found: " + name));
}

void runMCPServer(const AppLink& link)
{
    platform::keepFreedMemory();
    std::string line;
    while (platform::readStandardInputLine(line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::optional<std::string> answer = mcpAnswerLine(link, line);
        if (!answer)
            continue;
        // Written at once and whole, so that the client sees each answer as soon as it is complete.
        std::string text = std::move(*answer) + "\n";
        for (std::string_view rest = text; !rest.empty();) {
            ssize_t written = write(STDOUT_FILENO, rest.data(), rest.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            rest.remove_prefix(static_cast<size_t>(written));
        }
    }
}
