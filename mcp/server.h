// The MCP server: JSON-RPC 2.0 over standard input and output, one message per
// line, offering the browser tools of the agent tool catalog.
#pragma once

#include "applink/applink.h"
#include "platform/json.h"

#include <string>

// Answers requests from standard input until it ends; then returns, and the
// process exits with status 0. Throws std::system_error when standard output
// can no longer be written (the client is gone).
void runMCPServer(const AppLink& link);

// The answer to one line as one line of JSON text, or nothing for a line that
// gets no answer.
std::optional<std::string> mcpAnswerLine(const AppLink& link, std::string_view line);

platform::JSON mcpError(const platform::JSON& id, int code, const std::string& message);

// CFBundleShortVersionString of the bundle three levels above the resolved
// executable, or "development".
std::string mcpServerVersion(const std::string& argument0);
