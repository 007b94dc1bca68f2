#include "mcp/server.h"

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
// full. False when nothing more can be written.
bool writeWhole(std::initializer_list<std::string_view> parts)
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
        if (written <= 0)
            return false;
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
    return true;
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

std::optional<MCPAnswerLine> mcpAnswerLine(const AppLink& link, std::string_view line)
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
    if (name == "tools/list") // the text the writer would give, with the list written by the build
        return MCPAnswerLine("{\"id\":" + platform::writeJSON(*id) + ",\"jsonrpc\":\"2.0\",\"result\":{\"tools\":", builtInMCPToolsText, "}}");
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
        std::optional<MCPAnswerLine> answer = mcpAnswerLine(link, line);
        if (!answer)
            continue;
        answer->rest += '\n';
        // Written at once and whole, so that the client sees each answer as soon as it is complete.
        if (!writeWhole({answer->text, answer->builtIn, answer->rest}))
            return;
    }
}
