// The MCP server: JSON-RPC 2.0 over standard input and output, one message per
// line, offering the browser tools of the agent tool catalog.
#pragma once

#include "applink/applink.h"
#include "mcp/filepolicy.h"
#include "platform/json.h"

#include <optional>
#include <string>
#include <string_view>

// Answers requests from standard input until it ends; then returns, and the
// process exits with status 0. Throws std::system_error when standard output
// can no longer be written (the client is gone). The agent's calls use files
// only where the policy allows, and their pages open only the origins the
// lists allow.
void runMCPServer(const AppLink& link, const FilePolicy& files, const std::vector<OriginPattern>& allowedOrigins = {}, const std::vector<OriginPattern>& blockedOrigins = {});

// One line of JSON text that answers a request: its text, then the tool list
// built into the tool when it answers tools/list (written from where it lies
// rather than copied), then the rest; the line feed is not part of it.
struct MCPAnswerLine {
    std::string text;
    std::string_view builtIn;
    std::string rest;

    MCPAnswerLine(std::string text, std::string_view builtIn = {}, std::string rest = {})
        : text(std::move(text)), builtIn(builtIn), rest(std::move(rest)) { }
    bool operator==(const MCPAnswerLine&) const = default;
};

// The answer to one line, or nothing for a line that gets no answer.
std::optional<MCPAnswerLine> mcpAnswerLine(const AppLink& link, AgentFiles& files, std::string_view line);

platform::JSON mcpError(const platform::JSON& id, int code, const std::string& message);

// CFBundleShortVersionString of the bundle three levels above the resolved
// executable, or "development".
std::string mcpServerVersion(const std::string& argument0);
