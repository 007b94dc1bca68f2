// A generous bound for a test of something that must not block: should the
// tool block after all, the watchdog unblocks it after a long while, so that
// the test fails on what the tool then does instead of hanging.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct Watchdog {
    explicit Watchdog(std::function<void()> rescue, std::chrono::seconds after = std::chrono::seconds(30))
        : thread([this, rescue = std::move(rescue), after] {
            std::unique_lock lock(mutex);
            if (!changed.wait_for(lock, after, [this] { return dismissed; }))
                rescue();
        })
    {
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex);
            dismissed = true;
        }
        changed.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool dismissed = false;
    std::thread thread;
};
