/*
 * Captures a page over the DevTools connection and returns it as Base64 text. takeScreenshot takes
 * a first picture in the requested format and area, reads its pixel size out of the image header,
 * and takes it again at a smaller scale when it exceeds the request's limits. imageSize does that
 * header reading for PNG and JPEG without decoding the picture. An empty answer from the browser
 * becomes a BrowserError, for pictures and PDF alike.
 */
#include "app/model/capture.h"

#include "app/cdp/page.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>

namespace {

// Enough of the Base64 text to hold an image's header.
constexpr size_t headerBase64 = 65536;
// Each try to fit within the Base64 limit scales by a little less than the
// square root of the overshoot, as the text grows with the area.
constexpr int fittingTries = 4;

// Most significant byte first, as PNG and JPEG store numbers: 00 00 05 00 gives 1280. The caller
// makes sure that at + count stays within the bytes.
unsigned bigEndian(std::string_view bytes, size_t at, size_t count)
{
    unsigned value = 0;
    for (size_t index = 0; index < count; ++index)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + index]);
    return value;
}

std::pair<int, int> sizeOfBase64Image(const std::string& data)
{
    std::string_view head(data);
    // 65536 is a multiple of four, so the cut falls between Base64 groups and the head decodes by
    // itself, to 49152 bytes.
    head = head.substr(0, std::min(head.size(), headerBase64));
    std::optional<std::string> bytes = platform::base64Decode(head);
    return bytes ? imageSize(*bytes) : std::pair {0, 0};
}

} // namespace

std::pair<int, int> imageSize(std::string_view bytes)
{
    if (bytes.size() >= 24 && bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n" && bytes.substr(12, 4) == "IHDR")
        return {static_cast<int>(bigEndian(bytes, 16, 4)), static_cast<int>(bigEndian(bytes, 20, 4))};
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xff || static_cast<unsigned char>(bytes[1]) != 0xd8)
        return {0, 0};
    // JPEG: the frame header (SOFn) holds the size; walk the segments to it.
    for (size_t at = 2; at + 9 <= bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) != 0xff)
            return {0, 0};
        unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xff) {
            ++at;
            continue;
        }
        // C4, C8 and CC lie in the same range but start no frame, so their segments are stepped
        // over like the others.
        bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame)
            return {static_cast<int>(bigEndian(bytes, at + 7, 2)), static_cast<int>(bigEndian(bytes, at + 5, 2))};
        // A segment's length counts its own two bytes but not the marker's two: a length of 16
        // moves on by 18.
        at += 2 + bigEndian(bytes, at + 2, 2);
    }
    return {0, 0};
}

Screenshot takeScreenshot(Browser& browser, const PageRecord& page, const ScreenshotRequest& request, cdp::Deadline deadline)
{
    cdp::Transport& transport = transportOf(browser);
    std::string session = sessionOf(browser, page.pageId);
    cdp::LayoutMetrics metrics = cdp::layoutMetrics(transport, session);
    cdp::Capture capture;
    capture.format = request.format;
    cdp::Clip area = request.fullPage ? cdp::Clip {0, 0, metrics.content.width, metrics.content.height}
                                      : cdp::Clip {metrics.scrollX, metrics.scrollY, metrics.viewport.width, metrics.viewport.height};
    if (request.fullPage) {
        capture.clip = area;
        capture.beyondViewport = true;
    }

    Screenshot shot;
    shot.mimeType = request.format == "jpeg" ? "image/jpeg" : "image/png";
    auto take = [&] {
        shot.data = cdp::captureScreenshot(transport, session, capture, deadline);
        if (shot.data.empty())
            throw BrowserError("the browser gave no image of page " + page.pageId);
        std::tie(shot.width, shot.height) = sizeOfBase64Image(shot.data);
    };
    take();
    // Scaled down by the clip's scale, which multiplies every pixel of it.
    auto rescale = [&](double factor) {
        capture.clip = area;
        // Factors multiply up, since each is worked out from the picture last taken: 0.5 and then
        // 0.8 ask for 0.4 of the full size.
        capture.scale *= factor;
        shot.scaled = true;
        take();
    };
    int longest = std::max(shot.width, shot.height);
    if (request.longestSide > 0 && longest > request.longestSide)
        rescale(static_cast<double>(request.longestSide) / longest);
    // Text four times too long gives 0.9 * sqrt(1/4) = 0.45, about a fifth of the area; the 0.9
    // leaves room for a smaller picture that compresses less well.
    for (int tries = 0; request.largestBase64 > 0 && shot.data.size() > request.largestBase64 && tries < fittingTries; ++tries)
        rescale(0.9 * std::sqrt(static_cast<double>(request.largestBase64) / static_cast<double>(shot.data.size())));
    if (request.largestBase64 > 0 && shot.data.size() > request.largestBase64)
        throw BrowserError("the screenshot of page " + page.pageId + " stays too large to send even scaled down; take the viewport instead of the full page");
    return shot;
}

std::string printPage(Browser& browser, const PageRecord& page, cdp::Deadline deadline)
{
    std::string data = cdp::printToPDF(transportOf(browser), sessionOf(browser, page.pageId), deadline);
    if (data.empty())
        throw BrowserError("the browser gave no PDF of page " + page.pageId);
    return data;
}
