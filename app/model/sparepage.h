// The blank page the app keeps ready when headless, so that a page opened
// with an address starts to load at once: a new target, with the window of
// its own that a headless page needs and a renderer to start, takes a few
// hundred milliseconds, which the app spends between calls instead.
//
// The app asks the browser for it without waiting (a target at the address
// below), and knows it by that address when the browser tells of it. Until
// the app takes it for a new page it is no page of the model: agents never
// see it, and its events are left out. It is ready once its blank page has
// loaded, so that its page events are on before a load of the agent's, and
// that load always comes after the blank page in its history.
#pragma once

#include "app/cdp/target.h"
#include "app/model/changes.h"

#include <mutex>
#include <optional>
#include <string>

inline const std::string sparePageAddress = "about:blank#corvane-spare";

// Whether the target that appeared is a spare page the app asked for (not
// one a page opened).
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
    // The browser made a spare and the app's session is attached to it. One
    // spare is kept: the target that is not wanted, when there are two (the
    // newcomer, unless the one held has not loaded its blank page).
    std::optional<std::string> attached(const SpareTarget& target);
    // An event of the session has come: when it is the spare's, its blank
    // page has loaded if the event says so. Whether the session is the spare's.
    bool sawEvent(const std::string& sessionId, bool blankLoaded);
    void gone(const std::string& targetId);

    // Until when a spare asked for may still come (ready or not), to be waited
    // for rather than asked for again; nothing when none is on its way.
    std::optional<cdp::Clock::time_point> comingBy();
    // The ready spare, which is from now on the caller's; nothing when none is ready.
    std::optional<SpareTarget> take();

private:
    Changes& changes;
    std::mutex mutex;
    std::optional<SpareTarget> target;
    bool ready = false;
    std::optional<cdp::Clock::time_point> askedAt;
};
