#include "app/model/frames.h"

#include "app/model/screenshots.h"
#include "platform/platform.h"

#include <chrono>

namespace {

// A frame begun this soon after a request ended may still show the page as it
// was: the browser draws what the page gave it a frame or two before.
constexpr auto settleTime = std::chrono::milliseconds(100);
// More frames than this within the window: an animation, not worth streaming.
constexpr size_t busyFrames = 8;
constexpr auto busyWindow = std::chrono::seconds(2);
constexpr auto busyPause = std::chrono::seconds(30);
// A page whose screenshots nobody asks for is not worth a stream.
constexpr auto idleLimit = std::chrono::seconds(30);

// The size of a Base64 PNG from its first bytes alone.
std::optional<ImageSize> pngSize(const std::string& base64)
{
    std::optional<std::string> header = platform::base64Decode(base64.substr(0, 32));
    return header ? imageSize(*header) : std::nullopt;
}

} // namespace

std::optional<cdp::Deadline> frameTime(double monotonicSeconds)
{
    if (!(monotonicSeconds > 0))
        return std::nullopt;
    auto time = cdp::Deadline(std::chrono::duration_cast<cdp::Clock::duration>(std::chrono::duration<double>(monotonicSeconds)));
    if (time > cdp::Clock::now() + std::chrono::seconds(1))
        return std::nullopt;
    return time;
}

bool Frames::captured(const std::string& pageId, FrameSize size)
{
    std::lock_guard lock(mutex);
    Followed& page = pages[pageId];
    cdp::Deadline now = cdp::Clock::now();
    page.size = size;
    page.lastAsked = now;
    if (page.streaming || now < page.busyUntil)
        return false;
    page.streaming = true;
    page.visible = false; // until the stream says
    page.last.reset();
    page.recent.clear();
    return true;
}

bool Frames::arrived(const std::string& pageId, std::string data, std::optional<cdp::Deadline> drawnAt)
{
    std::lock_guard lock(mutex);
    auto page = pages.find(pageId);
    if (page == pages.end() || !page->second.streaming)
        return false;
    Followed& followed = page->second;
    cdp::Deadline now = cdp::Clock::now();
    followed.recent.push_back(now);
    while (followed.recent.front() < now - busyWindow)
        followed.recent.pop_front();
    bool busy = followed.recent.size() > busyFrames;
    if (!drawnAt || busy || now - followed.lastAsked > idleLimit) {
        followed.streaming = false;
        followed.last.reset();
        if (busy)
            followed.busyUntil = now + busyPause;
        if (!drawnAt)
            followed.busyUntil = cdp::Deadline::max();
        return false;
    }
    Frame frame {std::move(data), *drawnAt};
    if (std::optional<ImageSize> size = pngSize(frame.data))
        frame.size = {size->width, size->height};
    followed.last = std::move(frame);
    return true;
}

void Frames::visibilityChanged(const std::string& pageId, bool visible)
{
    std::lock_guard lock(mutex);
    auto page = pages.find(pageId);
    if (page == pages.end())
        return;
    page->second.visible = visible;
    page->second.last.reset();
}

void Frames::forget(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    pages.erase(pageId);
}

std::vector<std::string> Frames::stopAll()
{
    std::lock_guard lock(mutex);
    std::vector<std::string> stopped;
    for (auto& [pageId, page] : pages) {
        if (!page.streaming)
            continue;
        page.streaming = false;
        page.last.reset();
        stopped.push_back(pageId);
    }
    return stopped;
}

void Frames::touched()
{
    std::lock_guard lock(mutex);
    lastTouch = cdp::Clock::now();
}

std::optional<Frame> Frames::current(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    auto page = pages.find(pageId);
    if (page == pages.end())
        return std::nullopt;
    page->second.lastAsked = cdp::Clock::now();
    if (!page->second.streaming || !page->second.visible || !page->second.last)
        return std::nullopt;
    const Frame& frame = *page->second.last;
    if (frame.drawnAt <= lastTouch + settleTime || frame.size != page->second.size)
        return std::nullopt;
    return frame;
}
