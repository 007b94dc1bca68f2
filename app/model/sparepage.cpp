#include "app/model/sparepage.h"

namespace {

// A spare asked for longer ago than this and still not ready is taken for
// lost (the browser refused it): it is asked for again.
constexpr auto comingWithin = std::chrono::seconds(5);

} // namespace

bool isSparePage(const cdp::TargetInfo& target)
{
    return target.type == "page" && target.url == sparePageAddress && target.openerId.empty();
}

SparePage::SparePage(Changes& changes)
    : changes(changes)
{
}

bool SparePage::ask(cdp::Clock::time_point now)
{
    std::lock_guard lock(mutex);
    if (ready || (askedAt && now < *askedAt + comingWithin))
        return false;
    askedAt = now;
    return true;
}

std::optional<std::string> SparePage::attached(const SpareTarget& newcomer)
{
    std::lock_guard lock(mutex);
    if (target && target->targetId == newcomer.targetId)
        return std::nullopt;
    if (target && ready)
        return newcomer.targetId;
    std::optional<std::string> unwanted = target ? std::optional(target->targetId) : std::nullopt;
    target = newcomer;
    ready = false;
    return unwanted;
}

bool SparePage::sawEvent(const std::string& sessionId, bool blankLoaded)
{
    {
        std::lock_guard lock(mutex);
        if (!target || target->sessionId != sessionId)
            return false;
        if (!blankLoaded || ready)
            return true;
        ready = true;
    }
    changes.announce();
    return true;
}

void SparePage::gone(const std::string& targetId)
{
    {
        std::lock_guard lock(mutex);
        if (!target || target->targetId != targetId)
            return;
        target.reset();
        ready = false;
        askedAt.reset();
    }
    changes.announce();
}

std::optional<cdp::Clock::time_point> SparePage::comingBy()
{
    std::lock_guard lock(mutex);
    if (ready || !askedAt)
        return std::nullopt;
    return *askedAt + comingWithin;
}

std::optional<SpareTarget> SparePage::take()
{
    std::lock_guard lock(mutex);
    if (!ready)
        return std::nullopt;
    std::optional<SpareTarget> taken = std::move(target);
    target.reset();
    ready = false;
    askedAt.reset();
    return taken;
}
