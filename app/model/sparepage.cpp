/*
 * Follows a single spare from asked for, to ready, to taken or gone, with both fields under one
 * mutex. Changes are announced after the lock is released, since a waiter's condition may call
 * comingBy, which locks it again.
 */
#include "app/model/sparepage.h"

namespace {

// A spare asked for longer ago than this and still not ready is taken for
// lost (the browser refused it): it is asked for again.
constexpr auto comingWithin = std::chrono::seconds(5);

} // namespace

bool isSparePage(const cdp::TargetInfo& target)
{
    return target.type == "page" && target.url.empty() && target.openerId.empty();
}

SparePage::SparePage(Changes& changes)
    : changes(changes)
{
}

bool SparePage::ask(cdp::Clock::time_point now)
{
    std::lock_guard lock(mutex);
    // Asked at 0 s, a call at 3 s gets false and one at 5 s may ask again.
    if (target || (askedAt && now < *askedAt + comingWithin))
        return false;
    askedAt = now;
    return true;
}

std::optional<std::string> SparePage::attached(const SpareTarget& newcomer)
{
    {
        std::lock_guard lock(mutex);
        // The same target reported twice is no surplus; a different one is handed back by its ID
        // and the first stays.
        if (target)
            return target->targetId == newcomer.targetId ? std::nullopt : std::optional(newcomer.targetId);
        target = newcomer;
        askedAt.reset();
    }
    changes.announce();
    return std::nullopt;
}

void SparePage::gone(const std::string& targetId)
{
    {
        std::lock_guard lock(mutex);
        if (!target || target->targetId != targetId)
            return;
        target.reset();
        askedAt.reset();
    }
    changes.announce();
}

std::optional<cdp::Clock::time_point> SparePage::comingBy()
{
    std::lock_guard lock(mutex);
    if (target || !askedAt)
        return std::nullopt;
    return *askedAt + comingWithin;
}

std::optional<SpareTarget> SparePage::take()
{
    std::lock_guard lock(mutex);
    std::optional<SpareTarget> taken = std::move(target);
    // Moving out of an optional leaves it engaged, so without this reset ask would still see a
    // spare.
    target.reset();
    askedAt.reset();
    return taken;
}
