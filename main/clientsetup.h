// Connecting AI agent clients to the browser without touching the app: the
// tool's own MCP server registered with the Codex and Claude Code command-line
// clients through their `mcp add` commands, a configuration snippet for any
// other client, and the Claude Code skill file.
#pragma once

#include "main/invocation.h"
#include "platform/json.h"
#include "platform/platform.h"
#include "platform/process.h"

#include <string>
#include <string_view>
#include <vector>

// The real file of the running tool, with symbolic links resolved: the path
// agent clients are to start, even when the tool was run through a link.
std::string resolvedExecutablePath(std::string_view argument0);

// Runs the program at the absolute path and collects its standard output and
// error as one text (empty when it is not UTF-8). A program that cannot start
// gives status 127 and the error's description.
platform::ProcessOutput runProcess(const std::string& program, const std::vector<std::string>& arguments);

// Whether the name is found on the search path.
bool executableExists(const std::string& name);

// Registers `<executablePath> mcp` with one client ("codex" or "claude") and
// returns its result: {"client", "ok": true, "status"} or {"client", "error"}.
platform::JSON installMCP(const std::string& client, const std::string& executablePath);

void runInstallMCP(const Invocation&);
void runMCPConfig(const Invocation&);
void runInstallSkill(const Invocation&);
