// The Target domain: the browser's pages (targets), the sessions attached to
// them, and browser contexts (an incognito page lives in a context of its own).
#pragma once

#include "app/cdp/transport.h"

#include <string>
#include <vector>

namespace cdp {

// How long an ordinary command may take before the app gives up on it.
constexpr double commandSeconds = 10;

struct TargetInfo {
    std::string targetId;
    std::string type; // "page" for a tab
    std::string url;
    std::string title; // the document's title, empty when it has none
    std::string openerId;
    std::string browserContextId;
    std::string subtype; // "prerender" for a page the browser loads ahead
    bool operator==(const TargetInfo&) const = default;
};

// The "targetInfo" member of a Target event.
TargetInfo targetInfoFrom(const platform::JSON& params);

// The browser's targets as it sees them now, with their current titles:
// the browser tells a title change by no event of its own.
std::vector<TargetInfo> targets(Transport& transport, Deadline deadline);

// Target events for every page from now on (targetCreated for the existing
// ones come before this returns).
void discoverTargets(Transport& transport);

// Attaches a session to every page, present and future; a new page waits
// for runIfWaitingForDebugger (cdp/runtime.h), so that its first events are
// not missed. The attachments arrive as Target.attachedToTarget events.
void attachToEveryPage(Transport& transport);

// Attaches a session to every frame inside the session's page or frame that
// runs in a process of its own (site isolation), present and future; each
// waits to run until Runtime.runIfWaitingForDebugger on its session.
void attachToFrames(Transport& transport, const std::string& sessionId);

struct NewTarget {
    std::string url = "about:blank";
    bool background = false;
    bool newWindow = false;
    bool minimized = false; // with newWindow: a window kept out of the person's way
    std::string browserContextId; // empty: the default context
};

// The new target's identifier.
std::string createTarget(Transport& transport, const NewTarget& target);
// The same without waiting: the target is known by its events.
void postCreateTarget(Transport& transport, const NewTarget& target);
void closeTarget(Transport& transport, const std::string& targetId);
void postCloseTarget(Transport& transport, const std::string& targetId);
void activateTarget(Transport& transport, const std::string& targetId);

// A fresh browser context that keeps everything in memory.
std::string createBrowserContext(Transport& transport);
// Disposes of it without waiting; its pages close with it.
void disposeBrowserContext(Transport& transport, const std::string& browserContextId);

// Lets go of a session without waiting.
void detachFromTarget(Transport& transport, const std::string& sessionId);

} // namespace cdp
