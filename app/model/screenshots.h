// Screenshots of a page: the one capture path of the agent's tools and the
// terminal's verb. Each is taken through the page's own session, so that a
// page in the background or hidden is captured where it is, never brought
// forward, and each is a new capture: an agent screenshots after it acted.
//
// The capture is kept cheap: a PNG is encoded for speed over size, and the
// part in view is one Page.captureScreenshot with nothing asked beforehand.
// For an agent the image must be one its model accepts: at most 8000 pixels
// on a side and under 5 MB of Base64, so a larger one is taken again at a
// smaller scale. A whole page is measured first, and a long one probed, so
// that the browser is never asked to draw and encode a far too large image.
#pragma once

#include "app/model/browser.h"

#include <cstddef>
#include <optional>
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

// A whole-page capture enlarges the view for its moment; the browser puts the
// view back as it was, in size and in scroll position, before it answers.
Screenshot takeScreenshot(Browser& browser, const PageRecord& page, const ScreenshotRequest& request, cdp::Deadline deadline);

// The page printed as a PDF, Base64.
std::string printPDF(Browser& browser, const PageRecord& page, cdp::Deadline deadline);

struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The size that a PNG or JPEG file's header gives, or nothing for other bytes.
std::optional<ImageSize> imageSize(const std::string& bytes);
