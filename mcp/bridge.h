// The bridge from one MCP tool call to one "agent" request to the app, and
// from the app's answer back to an MCP tool result. Every failure becomes an
// answer object with an "error" member: a call never fails as a whole.
#pragma once

#include "applink/applink.h"
#include "mcp/filepolicy.h"
#include "platform/json.h"

#include <string>

// The paths of upload_file, save_pdf and save_screenshot are checked against
// the files' policy first; a refused one is answered without the app.
platform::JSON mcpCallTool(const AppLink& link, AgentFiles& files, const std::string& name, const platform::JSON& arguments);

// Adds the camelCase name beside each of the nine snake_case argument names
// that the app reads in camelCase, at the top level only.
platform::JSON mcpNormaliseArguments(const platform::JSON& arguments);

// One "agent" request; the confinement, when given, goes with it as the
// request's "confinement" member, for the app to apply to the agent's pages.
platform::JSON mcpAppRequest(const AppLink& link, const std::string& name, const platform::JSON& arguments, double timeoutSeconds, const platform::JSON& confinement = {});

// Writes the answer's Base64 "data" to the checked file (atomically) and reports it.
platform::JSON mcpWriteBase64Result(const platform::JSON& answer, const CheckedFile& file);

// The text an MCP text item shows for a value.
std::string mcpJSONString(const platform::JSON& value);
