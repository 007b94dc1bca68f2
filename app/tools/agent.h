// The "agent" request: a tool call that corvctl's MCP bridge packed as Base64
// of {"tool","arguments"}. The tool is looked up in the catalog, its arguments
// are cleaned of the bridge's snake_case twins and checked against the tool's
// input schema, and the registry's handler (registry.h) answers it.
#pragma once

#include "app/tools/context.h"

#include <string>

// The answer's bytes for the request's argument (the Base64 text).
std::string answerAgent(AppContext& app, const std::string& argument);

// The page a tool call acts in, as a lane of the request workers
// (host/workerpool.h): calls in one page run in turn, and wait without
// holding a worker. Empty for a call that acts in no page, and for a request
// that is not one tool call.
std::string toolCallLane(AppContext& app, const std::string& argument);

// The answer to one tool call, made under the agent's rules when it has
// any: the page it acts on and the pages it opens keep to them, and a call
// whose pages the rules kept from opening an address answers with why.
platform::JSON answerToolCall(AppContext& app, const std::string& tool, const platform::JSON& arguments, const std::optional<AgentRules>& rules = std::nullopt);

// The arguments without each snake_case name that the bridge adds beside its
// camelCase twin ("page_id" beside "pageId"); a snake_case name alone is
// taken as its camelCase twin.
platform::JSON withoutBridgeTwins(const platform::JSON& arguments);
