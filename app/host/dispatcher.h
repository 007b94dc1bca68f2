// The request dispatcher: the terminal's requests ("open", "tabs", "js", …,
// and "agent" for tool calls), the verb table, the answer to one request
// line, and its turn in the request workers.
#pragma once

#include "app/host/requestline.h"
#include "app/tools/context.h"
#include "platform/workerpool.h"

#include <functional>
#include <string>

// The answer's bytes for one request (never empty): the result, or an object
// with an "error" member. A tool call's budgets count from its arrival.
std::string answerRequest(AppContext& app, const RequestLine& request, cdp::Clock::time_point arrived = cdp::Clock::now());

// The lane of the request workers that the request waits its turn in
// (platform/workerpool.h), named as the answers name it: a tool call's page
// ("page page-3"); empty for everything else.
std::string requestLane(AppContext& app, const RequestLine& request);

// Queues the request, which arrived just now, in the request workers; its
// answer goes to `answer` (on a worker, or on the pool's watch). A tool call
// waits in its page's lane, counting its budget from now: when the budget
// runs out while it waits, it never starts, and answers at once with how many
// calls were ahead of it. False when the queue is full.
bool queueRequest(WorkerPool& workers, AppContext& app, const RequestLine& request, std::function<void(const std::string& bytes)> answer);
