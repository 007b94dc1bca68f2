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
    page.size = size;
    if (page.streaming || cdp::Clock::now() < page.busyUntil)
        return false;
    page.streaming = true;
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
    if (!drawnAt || followed.recent.size() > busyFrames) {
        followed.streaming = false;
        followed.last.reset();
        followed.busyUntil = drawnAt ? now + busyPause : cdp::Deadline::max();
        return false;
    }
    Frame frame {std::move(data), *drawnAt};
    if (std::optional<ImageSize> size = pngSize(frame.data))
        frame.size = {size->width, size->height};
    followed.last = std::move(frame);
    return true;
}

void Frames::forget(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    pages.erase(pageId);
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
    if (page == pages.end() || !page->second.streaming || !page->second.last)
        return std::nullopt;
    const Frame& frame = *page->second.last;
    if (frame.drawnAt <= lastTouch + settleTime || frame.size != page->second.size)
        return std::nullopt;
    return frame;
}
