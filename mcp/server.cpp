// The MCP server's loop. Nothing that happens while one line is handled ends
// the server: a failure inside a tool call becomes an error result, and any
// other failure drops that line's answer, as a response that cannot be
// written is dropped.
#include "mcp/server.h"

#include "applink/transporterror.h"
#include "mcp/bridge.h"
#include "mcp/toolslist.h"
#include "platform/heap.h"
#include "platform/platform.h"
#include "platform/standardinput.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <initializer_list>
#include <system_error>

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

// Writes the parts to standard output as one, in one call unless the pipe is
// full. Throws std::system_error when nothing more can be written.
void writeWhole(std::initializer_list<std::string_view> parts)
{
    std::array<iovec, 3> vectors {};
    size_t count = 0;
    for (std::string_view part : parts) {
        if (!part.empty())
            vectors[count++] = {const_cast<char*>(part.data()), part.size()};
    }
    for (iovec* next = vectors.data(); count > 0;) {
        ssize_t written = writev(STDOUT_FILENO, next, static_cast<int>(count));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) // no client to answer any more
            throw std::system_error(written < 0 ? errno : EIO, std::generic_category(), "could not write to standard output");
        for (auto done = static_cast<size_t>(written); done > 0;) {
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

JSON response(const JSON& id, JSON result)
{
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

// The id as the client wrote it: a number keeps its digits (a 30-digit id is
// not turned into 1.2345678901234568e+29); anything else is written anew.
std::string idText(std::string_view line, const JSON& id)
{
    if (id.is_number()) {
        if (std::optional<std::string_view> text = platform::memberText(line, "id"))
            return std::string(*text);
    }
    return platform::writeJSON(id);
}

// The response as one line of JSON, its "id" member written as the client wrote it.
std::string responseLine(JSON message, const std::string& id)
{
    message.erase("id");
    return "{\"id\":" + id + "," + platform::writeJSON(message).substr(1);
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

JSON callTool(const AppLink& link, AgentFiles& files, const JSON& id, const JSON& message)
{
    auto params = message.find("params");
    if (params == message.end() || !params->is_object())
        return mcpError(id, invalidParams, "tools/call requires a tool name");
    auto tool = params->find("name");
    if (tool == params->end() || !tool->is_string())
        return mcpError(id, invalidParams, "tools/call requires a tool name");
    auto arguments = params->find("arguments");
    JSON given = arguments != params->end() && arguments->is_object() ? *arguments : JSON::object();
    JSON result;
    try {
        result = mcpCallTool(link, files, tool->get<std::string>(), given);
    } catch (...) {
        JSON failure = {{"error", errorDescription(std::current_exception())}};
        result = {{"content", JSON::array({{{"type", "text"}, {"text", mcpJSONString(failure)}}})}, {"isError", true}};
    }
    return response(id, std::move(result));
}

// The server asks a client that offers its roots for them (roots/list)
// once it is ready, and again whenever they change; the answers carry the
// asking IDs, which begin so.
constexpr std::string_view rootsRequestPrefix = "corvane-roots-";

std::string rootsRequest(AgentFiles& files)
{
    JSON request = {{"jsonrpc", "2.0"}, {"id", std::string(rootsRequestPrefix) + std::to_string(++files.rootsAsked)}, {"method", "roots/list"}};
    return platform::writeJSON(request);
}

// A client's answer to the server's roots/list: its roots become the
// agent's workspace.
void takeRoots(AgentFiles& files, const JSON& message)
{
    auto id = message.find("id");
    if (id == message.end() || !id->is_string() || !id->get_ref<const std::string&>().starts_with(rootsRequestPrefix))
        return;
    auto result = message.find("result");
    if (result == message.end() || !result->is_object() || !result->value("roots", JSON()).is_array())
        return;
    const JSON& roots = (*result)["roots"];
    std::vector<std::string> addresses;
    for (const JSON& root : roots) {
        if (root.is_object() && root.value("uri", JSON()).is_string())
            addresses.push_back(root["uri"].get<std::string>());
    }
    useClientRoots(files.policy, addresses);
    files.policyChanged();
}

} // namespace

std::optional<MCPAnswerLine> mcpAnswerLine(const AppLink& link, AgentFiles& files, std::string_view line)
{
    std::optional<JSON> message = platform::readJSON(line);
    if (!message || !message->is_object())
        return std::nullopt;
    auto method = message->find("method");
    auto id = message->find("id");
    if (method == message->end() || !method->is_string()) {
        takeRoots(files, *message);
        return std::nullopt;
    }
    const std::string& name = method->get_ref<const std::string&>();
    if (id == message->end()) {
        // The client is ready, or its roots changed: ask for them.
        if (files.clientOffersRoots && (name == "notifications/initialized" || name == "notifications/roots/list_changed"))
            return rootsRequest(files);
        return std::nullopt;
    }

    std::string idAsSent = idText(line, *id);
    if (name == "initialize") {
        JSON roots;
        if (auto params = message->find("params"); params != message->end() && params->is_object()) {
            if (auto capabilities = params->find("capabilities"); capabilities != params->end() && capabilities->is_object())
                roots = capabilities->value("roots", JSON());
        }
        files.clientOffersRoots = roots.is_object();
        return responseLine(response(*id, initializeResult(link)), idAsSent);
    }
    if (name == "ping")
        return responseLine(response(*id, JSON::object()), idAsSent);
    if (name == "tools/list") // the text the writer would give, with the list written by the build
        return MCPAnswerLine("{\"id\":" + idAsSent + ",\"jsonrpc\":\"2.0\",\"result\":{\"tools\":", builtInMCPToolsText, "}}");
    if (name == "tools/call")
        return responseLine(callTool(link, files, *id, *message), idAsSent);
    return responseLine(mcpError(*id, methodNotFound, "Method not found: " + name), idAsSent);
}

void runMCPServer(const AppLink& link, const FilePolicy& policy, const std::vector<OriginPattern>& allowedOrigins, const std::vector<OriginPattern>& blockedOrigins)
{
    platform::keepFreedMemory();
    AgentFiles files(policy, allowedOrigins, blockedOrigins);
    std::string line;
    while (platform::readStandardInputLine(line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::optional<MCPAnswerLine> answer;
        try {
            answer = mcpAnswerLine(link, files, line);
        } catch (...) {
            continue;
        }
        if (!answer)
            continue;
        answer->rest += '\n';
        // Written at once and whole, so that the client sees each answer as soon as it is complete.
        writeWhole({answer->text, answer->builtIn, answer->rest});
    }
}
