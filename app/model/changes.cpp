/*
 * Lets threads sleep until the model changes, by counting announcements. announce and stop move
 * the count on under the mutex and wake the sleepers; a waiter compares it with the count it saw
 * earlier, so an announcement made between its look and its sleep is not lost.
 */
#include "app/model/changes.h"

void Changes::announce()
{
    std::function<void()> watching;
    {
        std::lock_guard lock(mutex);
        ++generation;
        changed.notify_all();
        // Copied so that it can run after the lock is released: a watcher that calls back into
        // this object would otherwise deadlock.
        watching = watcher;
    }
    if (watching)
        watching();
}

void Changes::watch(std::function<void()> watching)
{
    std::lock_guard lock(mutex);
    watcher = std::move(watching);
}

void Changes::stop()
{
    std::lock_guard lock(mutex);
    stopped = true;
    // Without this the waiters' predicate would stay false and they would sleep on.
    ++generation;
    changed.notify_all();
}

bool Changes::stopping()
{
    std::lock_guard lock(mutex);
    return stopped;
}

bool Changes::waitUntil(const std::function<bool()>& condition, cdp::Deadline deadline)
{
    for (;;) {
        std::uint64_t seen;
        {
            std::lock_guard lock(mutex);
            if (stopped)
                return false;
            seen = generation;
        }
        // Asked after taking the generation: a change made while it is asked
        // moves the generation on, and the wait below then returns at once.
        if (condition())
            return true;
        std::unique_lock lock(mutex);
        if (!changed.wait_until(lock, deadline, [&] { return generation != seen; }))
            return false;
    }
}

std::uint64_t Changes::announcements()
{
    std::lock_guard lock(mutex);
    return generation;
}

bool Changes::waitPast(std::uint64_t seen, cdp::Deadline deadline)
{
    std::unique_lock lock(mutex);
    return changed.wait_until(lock, deadline, [&] { return generation != seen; }) && !stopped;
}
