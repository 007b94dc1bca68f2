// The model's one signal: every model object announces here when its state
// changes (a page loaded, a dialog opened, a page closed), and whoever waits
// for a condition wakes on the announcement and asks the model again. So
// waits end when the browser's event arrives, with no polling, and a wait
// may look at several model objects without holding their locks.
#pragma once

#include "app/cdp/transport.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

struct Changes {
    // Wakes every waiter.
    void announce();
    // From now on runs after every announcement, on the thread that made it,
    // with none of this object's locks held: the tests' fake browser acts
    // there, at the moment a change is done. The app watches nothing.
    void watch(std::function<void()> watcher);
    // Makes every wait end at once: the app is stopping.
    void stop();
    bool stopping();

    // Waits until the condition holds, the deadline passes or the app stops;
    // whether the condition holds. The condition takes the model's own locks,
    // so it is asked with none of this object's held.
    bool waitUntil(const std::function<bool()>& condition, cdp::Deadline deadline);

    // For a wait that must look at the browser itself between announcements:
    // the count of announcements so far, and a wait for one after it.
    std::uint64_t announcements();
    // False when the deadline passed or the app stops first.
    bool waitPast(std::uint64_t seen, cdp::Deadline deadline);

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t generation = 0;
    bool stopped = false;
    std::function<void()> watcher;
};
