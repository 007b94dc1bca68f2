// Pictures of a page: a screenshot of its viewport or of its whole document,
// and the page printed to PDF. take_screenshot keeps its image within what an
// agent's model accepts, scaled down when larger; save_screenshot keeps the
// full resolution, which only the browser limits. Neither brings the page
// forward.
#pragma once

#include "app/model/browser.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

struct ScreenshotRequest {
    bool fullPage = false;
    std::string format = "png"; // or "jpeg"
    int longestSide = 0;        // scaled down to fit, unless 0
    size_t largestBase64 = 0;   // scaled down until the Base64 text fits, unless 0
};

struct Screenshot {
    std::string data; // Base64
    std::string mimeType;
    int width = 0; // pixels
    int height = 0;
    bool scaled = false;
};

Screenshot takeScreenshot(Browser& browser, const PageRecord& page, const ScreenshotRequest& request, cdp::Deadline deadline);

// Base64 of the page printed to PDF, backgrounds included.
std::string printPage(Browser& browser, const PageRecord& page, cdp::Deadline deadline);

// The width and height of a PNG or JPEG image from its first bytes; {0, 0}
// when they say neither.
std::pair<int, int> imageSize(std::string_view bytes);
