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
// An image of up to this many pixels is under the Base64 limit even when no
// pixel compresses (3 bytes each, 4 in Base64); a larger one is measured by
// a probe of this many pixels first.
constexpr double pixelsThatAlwaysFit = 1'200'000;
constexpr double probePixels = 500'000;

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
    // The part in view as a PNG for an agent: the page's last frame serves
    // when nothing may have changed the page since it was drawn.
    bool inView = request.withinAgentLimits && !request.fullPage && request.format != "jpeg";
    if (inView) {
        std::optional<Frame> frame = browser.frames.current(page.pageId);
        if (frame && frame->data.size() < agentImageBase64Limit)
            return {std::move(frame->data), "image/png", frame->size.width, frame->size.height};
    }
    cdp::Transport& transport = transportOf(browser);
    std::string session = sessionOf(browser, page.pageId);
    cdp::LayoutMetrics metrics = cdp::layoutMetrics(transport, session);

    cdp::Capture capture;
    capture.format = request.format == "jpeg" ? "jpeg" : "png";
    if (capture.format == "jpeg")
        capture.quality = jpegQuality;
    // An agent waits for the image, and its model counts pixels, not bytes.
    capture.optimizeForSpeed = request.withinAgentLimits;
    cdp::ContentSize area = metrics.viewport;
    if (request.fullPage) {
        area = metrics.content;
        capture.clip = area;
        capture.beyondViewport = true;
    }
    // The image's size in pixels at full scale.
    double pixelWidth = area.width * metrics.deviceScale;
    double pixelHeight = area.height * metrics.deviceScale;
    double scale = 1;
    if (request.withinAgentLimits && (pixelWidth > agentImageSideLimit || pixelHeight > agentImageSideLimit))
        scale = std::min(agentImageSideLimit / pixelWidth, agentImageSideLimit / pixelHeight);

    // A smaller image needs a clip to carry the scale; the part in view is
    // clipped where it stands in the document.
    auto scaledTo = [&](double factor) {
        cdp::Capture scaled = capture;
        if (factor < 1) {
            if (!scaled.clip) {
                scaled.clip = area;
                scaled.clipX = metrics.pageX;
                scaled.clipY = metrics.pageY;
            }
            scaled.scale = factor;
        }
        return scaled;
    };
    // An image of many pixels may be far over the limit, and the browser
    // takes long to encode it (random pixels do not compress): a small probe
    // first tells how many bytes a pixel of this page takes.
    double pixels = pixelWidth * pixelHeight * scale * scale;
    bool probed = request.withinAgentLimits && pixels > pixelsThatAlwaysFit;
    if (probed) {
        double probeScale = scale * std::sqrt(probePixels / pixels);
        std::string probe = capturedImage(transport, session, scaledTo(probeScale), deadline);
        double predicted = double(probe.size()) * (scale * scale) / (probeScale * probeScale);
        if (predicted > agentImageBase64Limit * sizeMargin)
            scale *= std::sqrt(agentImageBase64Limit * sizeMargin / predicted);
    }

    Screenshot screenshot;
    screenshot.mimeType = "image/" + capture.format;
    for (int attempt = 1;; ++attempt) {
        screenshot.data = capturedImage(transport, session, scaledTo(scale), deadline);
        screenshot.scaled = scale < 1;
        if (!request.withinAgentLimits || screenshot.data.size() < agentImageBase64Limit || attempt == largestTries)
            break;
        scale *= std::sqrt(double(agentImageBase64Limit) / double(screenshot.data.size())) * sizeMargin;
    }
    if (screenshot.data.empty())
        throw ToolError("the browser gave no image of page " + page.pageId);
    if (request.withinAgentLimits && screenshot.data.size() >= agentImageBase64Limit)
        throw ToolError("the screenshot of page " + page.pageId + " stays larger than 5 MB even scaled down; take it without fullPage, or as jpeg");
    std::optional<std::string> bytes = platform::base64Decode(screenshot.data);
    std::optional<ImageSize> size = bytes ? imageSize(*bytes) : std::nullopt;
    if (!size)
        throw ToolError("the browser gave an image of page " + page.pageId + " that is not a " + capture.format);
    screenshot.width = size->width;
    screenshot.height = size->height;
    bool plainView = inView && !screenshot.scaled && !capture.clip && !probed;
    if (plainView && browser.frames.captured(page.pageId, {size->width, size->height}))
        cdp::postStartScreencast(transport, session, agentImageSideLimit);
    // A capture of a clip or of the whole page moves and resizes the view
    // for a moment: the frames drawn meanwhile do not show the page as it is.
    if (!plainView)
        browser.frames.touched();
    return screenshot;
}

PagesMayChange::PagesMayChange(Browser& browser, bool changes)
    : browser(browser)
    , changes(changes)
{
    if (!changes)
        return;
    for (const std::string& pageId : browser.frames.stopAll()) {
        std::optional<PageRecord> page = browser.model.page(pageId);
        cdp::Transport* transport = browser.transport.load();
        if (!page || page->sessionId.empty() || !transport)
            continue;
        try {
            cdp::postStopScreencast(*transport, page->sessionId);
        } catch (const cdp::Error&) {
            // The browser has gone, and the stream with it.
        }
    }
}

PagesMayChange::~PagesMayChange()
{
    if (changes)
        browser.frames.touched();
}
