// Screenshots of a page, taken through its own session, so that a page in
// the background or hidden is captured where it is, never brought forward.
// For an agent the image must be one its model accepts: at most 8000 pixels
// on a side and under 5 MB of Base64, so a larger one is taken again at a
// smaller scale.
#pragma once

#include "app/model/browser.h"

#include <cstddef>
#include <string>

struct ScreenshotRequest {
    bool fullPage = false;        // the whole document, not only the part in view
    std::string format = "png";   // or "jpeg"
    bool withinAgentLimits = true; // false: full resolution, only the browser's own limits
};

struct Screenshot {
    std::string data; // Base64
    std::string mimeType;
    int width = 0; // of the image, in pixels
    int height = 0;
    bool scaled = false; // taken smaller than the page's own size
    bool operator==(const Screenshot&) const = default;
};

constexpr int agentImageSideLimit = 8000;
constexpr size_t agentImageBase64Limit = 5'000'000;

Screenshot takeScreenshot(Browser& browser, const PageRecord& page, const ScreenshotRequest& request, cdp::Deadline deadline);

struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The size that a PNG or JPEG file's header gives, or nothing for other bytes.
std::optional<ImageSize> imageSize(const std::string& bytes);

// Lives as long as a request that may change what pages show: the pages'
// streams of frames stop while it runs, and when it goes the frames drawn
// before it are out of date (model/frames.h). A request that only reads
// leaves changes false.
struct PagesMayChange {
    PagesMayChange(Browser& browser, bool changes);
    PagesMayChange(const PagesMayChange&) = delete;
    PagesMayChange& operator=(const PagesMayChange&) = delete;
    ~PagesMayChange();
    Browser& browser;
    bool changes;
};
