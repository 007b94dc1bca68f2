// The blank page the app keeps ready when headless, so that a page opened
// with an address starts to load at once: a new target, with the window of
// its own that a headless page needs and a renderer to start, takes a few
// hundred milliseconds, which the app spends between calls instead.
//
// Every page that an address is loaded in next is made at the address
// below, the spare too: the browser runs it in the page's first, empty
// document and commits nothing, so the load that follows replaces that
// document in the page's history, as in a fresh tab. Its scripts see
// history.length 1 from the first, and a page that closes itself as it loads
// may. (A page made at about:blank keeps the blank page before the address,
// and the browser refuses such a page's window.close().) The browser tells
// the address of a page in that state as "".
//
// The app asks the browser for the spare without waiting, and knows it when
// the browser tells of it: headless, the app makes no other page at that
// address in the browser's own context, and a page that a page opens has an
// opener. Until the app takes it for a new page it is no page of the model:
// agents never see it, and its events are left out. It is ready once the
// app's session is attached to it and has turned its page events on, which
// come before any load of the agent's.
#pragma once

#include "app/cdp/target.h"
#include "app/model/changes.h"

#include <mutex>
#include <optional>
#include <string>

inline const std::string firstDocumentAddress = "javascript:void 0";

// Whether the target that appeared has the shape of a spare page: a page on
// its first document, opened by no page.
bool isSparePage(const cdp::TargetInfo& target);

struct SpareTarget {
    std::string targetId;
    std::string sessionId;
    std::string browserContextId;
};

class SparePage {
public:
    explicit SparePage(Changes& changes);

    // Notes that the app asks the browser for a spare now; false when one is
    // ready, or asked for and still to come (nothing is to be asked then).
    bool ask(cdp::Clock::time_point now);
    // The browser made a spare and the app's session is attached to it: it
    // is ready. One spare is kept: the target that is not wanted when there
    // are two (the newcomer).
    std::optional<std::string> attached(const SpareTarget& target);
    void gone(const std::string& targetId);

    // Until when a spare asked for may still come, to be waited for rather
    // than asked for again; nothing when one is ready or none is on its way.
    std::optional<cdp::Clock::time_point> comingBy();
    // The ready spare, which is from now on the caller's; nothing when none is ready.
    std::optional<SpareTarget> take();

private:
    Changes& changes;
    std::mutex mutex;
    std::optional<SpareTarget> target; // ready when held
    std::optional<cdp::Clock::time_point> askedAt;
};
