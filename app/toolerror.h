// The one failure of a request that the app answers as {"error": text}: what
// was asked cannot be carried out, and the text says why (and, where it can,
// what to do instead). The model, the store and the tools throw it; a request
// is answered from one catch (tools/agent.cpp, tools/verbs.cpp), which gives
// the text to the caller as it is.
#pragma once

#include <stdexcept>

struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
