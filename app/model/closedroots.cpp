#include "app/model/closedroots.h"

#include "app/cdp/dom.h"
#include "app/cdp/runtime.h"

#include <atomic>

using platform::JSON;

namespace {

// A closed root inside a closed root inside a closed root: deeper ones are left out.
constexpr int deepestClosedRoot = 4;

std::string newClosedRootObjectGroup()
{
    static std::atomic<unsigned long> counter {0};
    return "corvane-closed-roots-" + std::to_string(++counter);
}

// Gives the frame's element world the closed roots of the custom elements
// that its last reading script left pending; how many it gave.
int openClosedRoots(Browser& browser, const PageRecord& page, const ScriptFrame& frame, cdp::Deadline deadline)
{
    cdp::Transport& transport = transportOf(browser);
    std::string group = newClosedRootObjectGroup();
    int given = 0;
    try {
        JSON pending = evaluateObjectInFrame(browser, page, frame, appWorld, "(window.__corvaneClosedRoots || {pending: []}).pending", group, deadline);
        std::string pendingId = pending.value("objectId", "");
        int context = pendingId.empty() ? 0 : worldContextOf(browser, page, frame, appWorld);
        for (const std::string& host : pendingId.empty() ? std::vector<std::string> {} : cdp::arrayElements(transport, frame.sessionId, pendingId, deadline)) {
            for (int64_t root : cdp::closedShadowRoots(transport, frame.sessionId, host)) {
                std::string rootId = cdp::resolveNode(transport, frame.sessionId, root, context, group);
                if (rootId.empty())
                    continue;
                cdp::callFunctionOn(transport, frame.sessionId, host, "function (root) { window.__corvaneClosedRoots.roots.set(this, root); }", {rootId}, deadline);
                ++given;
            }
        }
    } catch (const cdp::Error&) {
        // The document changed meanwhile: the script's next run sees it as it is.
    }
    try {
        cdp::releaseObjectGroup(transport, frame.sessionId, group);
    } catch (const cdp::Error&) {
    }
    return given;
}

} // namespace

JSON readThroughClosedRoots(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const PageScript& script, cdp::Deadline deadline)
{
    JSON read = runScriptInFrame(browser, page, frame, script, deadline);
    for (int round = 0; round < deepestClosedRoot && read.value("closedHosts", 0) > 0; ++round) {
        if (openClosedRoots(browser, page, frame, deadline) == 0)
            break;
        read = runScriptInFrame(browser, page, frame, script, deadline);
    }
    read.erase("closedHosts");
    return read;
}
