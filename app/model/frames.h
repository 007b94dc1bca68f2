// Frames: the last image the browser drew of each page whose screenshots an
// agent takes. A capture makes the browser draw the page anew and encode the
// image, which takes tens of milliseconds; a page that has not been drawn
// since the last request that may have changed it looks as its last frame
// shows, so that frame is the screenshot.
//
// Once a page's screenshot has been taken, the browser streams its frames
// (Page.startScreencast); each carries the time its drawing began, on the
// monotonic clock that cdp::Clock reads too. Only a page that the browser
// says it draws (its stream's visibility) is answered from its frames: one
// that is not drawn changes without new frames. A page drawn so often that the
// stream costs more than it saves (an animation) is not followed for a while,
// nor one whose screenshots nobody has asked for lately. While a request that
// may change pages runs, no page is streamed: the browser would encode frames
// beside the request's own work, and the screenshot after it captures anew.
#pragma once

#include "app/cdp/transport.h"

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

struct Frame {
    std::string data; // Base64 PNG of the part of the page in view
    cdp::Deadline drawnAt {};
    FrameSize size; // of the image, in pixels
    bool operator==(const Frame&) const = default;
};

class Frames {
public:
    // A screenshot of the part in view was captured at this size. True when
    // the page's frames should now be streamed: it was not followed yet and
    // has not lately been found too busy.
    bool captured(const std::string& pageId, FrameSize size);
    // A frame of a followed page, the Base64 PNG and when its drawing began;
    // false when the stream is to stop: the page is not followed, is drawn so
    // often that following it costs more than it saves, has had no screenshot
    // asked for a while, or its frames carry no time that this clock reads.
    bool arrived(const std::string& pageId, std::string data, std::optional<cdp::Deadline> drawnAt);
    // The browser now draws the page, or no longer does. Either way the last
    // frame may no longer show it.
    void visibilityChanged(const std::string& pageId, bool visible);
    // The page closed, or its stream ended with its session or its renderer.
    void forget(const std::string& pageId);
    // A request that may change what pages show begins: every stream is to
    // stop (a frame encoded meanwhile would only slow the request, and the
    // next screenshot captures anew); the pages whose streams ran.
    std::vector<std::string> stopAll();
    // A request that may have changed what a page shows has ended.
    void touched();
    // The page's last frame when it was drawn after every change a request
    // made, at the size of the last capture; nothing when a capture is needed.
    std::optional<Frame> current(const std::string& pageId);

private:
    struct Followed {
        bool streaming = false;
        bool visible = false;
        std::optional<Frame> last;
        cdp::Deadline lastAsked {}; // for a screenshot
        FrameSize size;
        std::deque<cdp::Deadline> recent; // when the last frames arrived
        cdp::Deadline busyUntil {};
    };
    std::mutex mutex;
    std::map<std::string, Followed> pages;
    cdp::Deadline lastTouch {};
};

// The time a frame's drawing began, from the seconds on the monotonic clock
// the browser gives; nothing for a time that this clock has not reached.
std::optional<cdp::Deadline> frameTime(double monotonicSeconds);
