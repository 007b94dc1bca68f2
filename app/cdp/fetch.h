// The Fetch domain: a page's requests held by the browser until the app
// lets each go on or fails it, as the agent's rules say.
#pragma once

#include "app/cdp/transport.h"

#include <string>
#include <vector>

namespace cdp {

// Holds the session's requests whose addresses match one of the patterns
// ("*" and "?" wildcards) before they are sent; Fetch.requestPaused tells
// each. Posted: commands of one session are carried out in order, so a
// navigation sent after it is held.
void postInterceptRequests(Transport& transport, const std::string& sessionId, const std::vector<std::string>& patterns);
void postStopIntercepting(Transport& transport, const std::string& sessionId);

void postContinueRequest(Transport& transport, const std::string& sessionId, const std::string& requestId);
// Fails the request with the network error the reason names ("Aborted",
// "BlockedByClient"): nothing is sent.
void postFailRequest(Transport& transport, const std::string& sessionId, const std::string& requestId, const std::string& reason);

} // namespace cdp
