/*
 * Builds the Fetch commands and posts them without waiting for answers, so a caller here learns
 * nothing of a refused command. The requestId given to continue or fail is the one that named the
 * held request.
 */
#include "app/cdp/fetch.h"

using platform::JSON;

namespace cdp {

void postInterceptRequests(Transport& transport, const std::string& sessionId, const std::vector<std::string>& patterns)
{
    JSON list = JSON::array();
    // Holding at the Request stage means the pause comes before sending, not at the response.
    for (const std::string& pattern : patterns)
        list.push_back({{"urlPattern", pattern}, {"requestStage", "Request"}});
    transport.post({"Fetch.enable", {{"patterns", list}}, sessionId});
}

void postStopIntercepting(Transport& transport, const std::string& sessionId)
{
    transport.post({"Fetch.disable", JSON::object(), sessionId});
}

void postContinueRequest(Transport& transport, const std::string& sessionId, const std::string& requestId)
{
    transport.post({"Fetch.continueRequest", {{"requestId", requestId}}, sessionId});
}

void postFailRequest(Transport& transport, const std::string& sessionId, const std::string& requestId, const std::string& reason)
{
    transport.post({"Fetch.failRequest", {{"requestId", requestId}, {"errorReason", reason}}, sessionId});
}

} // namespace cdp
