// The size every tool result keeps to, so that a client always takes it:
// clients refuse or choke on messages of many megabytes, and the result of
// a text answer carries it twice (as text and as structured content).
#pragma once

#include "platform/json.h"

#include <cstddef>
#include <functional>

// One MCP message of a tool's result: at most about this many bytes.
constexpr size_t mcpResultByteLimit = 1'000'000;

// The answer itself when its result fits in limit bytes, as resultBytes
// measures it; else the answer with its longest texts cut (ending in "…")
// and its longest lists shortened, as little as will fit, and
// "truncated": true.
platform::JSON mcpFittedAnswer(const platform::JSON& answer, size_t limit, const std::function<size_t(const platform::JSON&)>& resultBytes);
