#include "app/model/screenshots.h"

#include "app/cdp/page.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int jpegQuality = 80;
// Each new try aims this far under the Base64 limit, as the size of an
// image does not follow its area exactly.
constexpr double sizeMargin = 0.85;
constexpr int largestTries = 4;
constexpr double firstCaptureSeconds = 1.5;
// A whole page of up to this many pixels is under the Base64 limit even when
// no pixel compresses (3 bytes each, 4 in Base64); a larger one is measured
// by a probe of this many pixels first.
constexpr double pixelsThatAlwaysFit = 1'200'000;
constexpr double probePixels = 500'000;
// As much Base64 as holds an image's size: a PNG gives it in its first 24
// bytes, a JPEG in the frame header after its tables, a few kilobytes in.
constexpr size_t headerBase64 = 64 * 1024;

unsigned byteAt(const std::string& bytes, size_t offset)
{
    return static_cast<unsigned char>(bytes[offset]);
}

unsigned bigEndian16(const std::string& bytes, size_t offset)
{
    return byteAt(bytes, offset) << 8 | byteAt(bytes, offset + 1);
}

// A page that the browser does not draw (a tab behind the page it opened)
// may keep a capture waiting for a frame until the next capture comes; so a
// capture that takes long is asked for again, each time given twice as long
// (a long document may take a while to draw), until the deadline.
std::string capturedImage(cdp::Transport& transport, const std::string& session, const cdp::Capture& capture, cdp::Deadline deadline)
{
    for (double seconds = firstCaptureSeconds;; seconds *= 2) {
        cdp::Deadline attempt = std::min(deadline, cdp::after(seconds));
        try {
            return cdp::captureScreenshot(transport, session, capture, attempt);
        } catch (const cdp::Error& error) {
            if (error.failure != cdp::Failure::timedOut || attempt == deadline)
                throw;
        }
    }
}

// The size of a Base64 image, decoding no more of it than holds the size.
ImageSize sizeOfImage(const std::string& data, const PageRecord& page, const std::string& format)
{
    if (data.empty())
        throw ToolError("the browser gave no image of page " + page.pageId);
    std::optional<std::string> header = platform::base64Decode(std::string_view(data).substr(0, headerBase64));
    std::optional<ImageSize> size = header ? imageSize(*header) : std::nullopt;
    if (!size && data.size() > headerBase64) {
        std::optional<std::string> bytes = platform::base64Decode(data);
        size = bytes ? imageSize(*bytes) : std::nullopt;
    }
    if (!size)
        throw ToolError("the browser gave an image of page " + page.pageId + " that is not a " + format);
    return *size;
}

} // namespace

std::optional<ImageSize> imageSize(const std::string& bytes)
{
    if (bytes.size() >= 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && bytes.compare(12, 4, "IHDR") == 0) {
        auto number = [&](size_t offset) { return int(bigEndian16(bytes, offset) << 16 | bigEndian16(bytes, offset + 2)); };
        return ImageSize {number(16), number(20)};
    }
    if (bytes.size() < 4 || byteAt(bytes, 0) != 0xFF || byteAt(bytes, 1) != 0xD8)
        return std::nullopt;
    // JPEG: segments after the start marker until a start of frame (SOF0–SOF15
    // but DHT, JPG and DAC), which holds the height and then the width.
    for (size_t offset = 2; offset + 9 <= bytes.size();) {
        if (byteAt(bytes, offset) != 0xFF)
            return std::nullopt;
        unsigned marker = byteAt(bytes, offset + 1);
        if (marker == 0xFF) {
            ++offset;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return ImageSize {int(bigEndian16(bytes, offset + 7)), int(bigEndian16(bytes, offset + 5))};
        offset += 2 + bigEndian16(bytes, offset + 2);
    }
    return std::nullopt;
}

Screenshot takeScreenshot(Browser& browser, const PageRecord& page, const ScreenshotRequest& request, cdp::Deadline deadline)
{
    cdp::Transport& transport = transportOf(browser);
    std::string session = sessionOf(browser, page.pageId);
    cdp::Capture capture;
    if (request.format == "jpeg") {
        capture.format = "jpeg";
        capture.quality = jpegQuality;
    } else {
        // A quicker encoding, in a larger file: the caller waits for the image.
        capture.optimizeForSpeed = true;
    }
    Screenshot screenshot;
    screenshot.mimeType = "image/" + capture.format;
    auto finished = [&](ImageSize size) {
        screenshot.width = size.width;
        screenshot.height = size.height;
        return std::move(screenshot);
    };

    // The scale of the image that an agent's model accepts, as a part of the
    // full size; the browser is told it with a clip of the area captured.
    double scale = 1;
    if (!request.fullPage) {
        // The part in view is as large as a window: captured as it is, with
        // no question first, and taken again smaller in the rare case that
        // it is too large, measured by its own first image.
        screenshot.data = capturedImage(transport, session, capture, deadline);
        ImageSize size = sizeOfImage(screenshot.data, page, capture.format);
        bool fits = size.width <= agentImageSideLimit && size.height <= agentImageSideLimit && screenshot.data.size() < agentImageBase64Limit;
        if (!request.withinAgentLimits || fits)
            return finished(size);
        scale = std::min({1.0, double(agentImageSideLimit) / size.width, double(agentImageSideLimit) / size.height});
        double predicted = double(screenshot.data.size()) * scale * scale;
        if (predicted > agentImageBase64Limit * sizeMargin)
            scale *= std::sqrt(agentImageBase64Limit * sizeMargin / predicted);
        // The part in view is clipped where it stands in the document.
        cdp::LayoutMetrics metrics = cdp::layoutMetrics(transport, session);
        capture.clip = metrics.viewport;
        capture.clipX = metrics.pageX;
        capture.clipY = metrics.pageY;
    } else {
        cdp::LayoutMetrics metrics = cdp::layoutMetrics(transport, session);
        capture.clip = metrics.content;
        capture.beyondViewport = true;
        // The image's size in pixels at full scale.
        double pixelWidth = metrics.content.width * metrics.deviceScale;
        double pixelHeight = metrics.content.height * metrics.deviceScale;
        if (request.withinAgentLimits && (pixelWidth > agentImageSideLimit || pixelHeight > agentImageSideLimit))
            scale = std::min(agentImageSideLimit / pixelWidth, agentImageSideLimit / pixelHeight);
        // An image of many pixels may be far over the limit, and the browser
        // takes long to encode it (random pixels do not compress): a small
        // probe first tells how many bytes a pixel of this page takes.
        double pixels = pixelWidth * pixelHeight * scale * scale;
        if (request.withinAgentLimits && pixels > pixelsThatAlwaysFit) {
            cdp::Capture probe = capture;
            probe.scale = scale * std::sqrt(probePixels / pixels);
            double probeSize = double(capturedImage(transport, session, probe, deadline).size());
            double predicted = probeSize * (scale * scale) / (probe.scale * probe.scale);
            if (predicted > agentImageBase64Limit * sizeMargin)
                scale *= std::sqrt(agentImageBase64Limit * sizeMargin / predicted);
        }
    }

    for (int attempt = 1;; ++attempt) {
        capture.scale = scale;
        screenshot.data = capturedImage(transport, session, capture, deadline);
        if (!request.withinAgentLimits || screenshot.data.size() < agentImageBase64Limit || attempt == largestTries)
            break;
        scale *= std::sqrt(double(agentImageBase64Limit) / double(screenshot.data.size())) * sizeMargin;
    }
    if (request.withinAgentLimits && screenshot.data.size() >= agentImageBase64Limit)
        throw ToolError("the screenshot of page " + page.pageId + " stays larger than 5 MB even scaled down; take it without fullPage, or as jpeg");
    screenshot.scaled = scale < 1;
    return finished(sizeOfImage(screenshot.data, page, capture.format));
}

std::string printPDF(Browser& browser, const PageRecord& page, cdp::Deadline deadline)
{
    return cdp::printToPDF(transportOf(browser), sessionOf(browser, page.pageId), deadline);
}
