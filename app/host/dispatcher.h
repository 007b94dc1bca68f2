// The request dispatcher: the terminal's requests ("open", "tabs", "js", …,
// and "agent" for tool calls), the verb table and the answer to one request
// line.
#pragma once

#include "app/host/requestline.h"
#include "app/tools/context.h"

#include <string>

// The answer's bytes for one request (never empty): the result, or an object
// with an "error" member.
std::string answerRequest(AppContext& app, const RequestLine& request);

// The lane of the request workers that the request waits its turn in
// (host/workerpool.h): a tool call's page; empty for everything else.
std::string requestLane(AppContext& app, const RequestLine& request);
