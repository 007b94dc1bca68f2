// The reading tools' own logic against the fake browser: the element
// numbering that the app carries from one page script to the next, how a
// screenshot is sized to what an agent's model accepts, and the terminal's
// screenshot through the same capture. The scripts themselves, and real
// images, are tested in the real browser (tests/app/scripts,
// tests/mcp/sdkclient/app_test.mjs).
#include "tests/app/fakebrowser.h"

#include "app/model/screenshots.h"
#include "app/host/dispatcher.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::JSON;

namespace {

// The page script's value as the browser hands it back.
JSON evaluated(const JSON& value)
{
    return {{"result", {{"type", "object"}, {"value", value}}}};
}

std::string bigEndian32(uint32_t number)
{
    return {char(number >> 24), char(number >> 16 & 0xFF), char(number >> 8 & 0xFF), char(number & 0xFF)};
}

// Base64 of a PNG's header for an image of that size, padded to the bytes
// an image of that size would take.
std::string pngData(int width, int height, double bytesPerPixel)
{
    std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian32(13) + "IHDR" + bigEndian32(width) + bigEndian32(height);
    bytes.resize(std::max(bytes.size(), size_t(bytesPerPixel * width * height)), '\0');
    return platform::base64Encode(bytes);
}

TEST(PageScripts, CarryTheElementNumberingFromOneScriptToTheNextAndKeepItOutOfTheAnswer)
{
    FakeBrowser fake;
    fake.respondTo("Runtime.evaluate", [](const cdp::Command& command) {
        std::string expression = command.params.value("expression", "");
        bool second = expression.find("\"firstElementNumber\":8") != std::string::npos;
        return evaluated({{"snapshot", second ? "button Go [sub-7]\nlink More [sub-8]" : "button Go [sub-7]"}, {"nextElementNumber", second ? 9 : 8}});
    });
    EXPECT_EQ(fake.call("take_snapshot"), (JSON {{"ok", true}, {"pageId", "page-1"}, {"url", "about:blank"}, {"title", ""}, {"snapshot", "button Go [sub-7]"}}));
    EXPECT_EQ(fake.call("take_snapshot").value("snapshot", ""), "button Go [sub-7]\nlink More [sub-8]");
    EXPECT_EQ(fake.browser.model.page("page-1")->nextElementNumber, 9);

    // Every script that gives out IDs starts where the page's numbering is.
    fake.respondTo("Runtime.evaluate", [](const cdp::Command& command) {
        EXPECT_NE(command.params.value("expression", "").find("\"firstElementNumber\":9"), std::string::npos);
        return evaluated({{"matches", JSON::array()}, {"total", 0}, {"nextElementNumber", 9}});
    });
    EXPECT_EQ(fake.call("search_dom", {{"query", "nothing"}}), (JSON {{"ok", true}, {"matches", JSON::array()}, {"total", 0}}));
}

// The outline script counts the custom elements it has not looked into; the
// app finds their closed shadow roots through the DOM domain, gives each to
// the script's world under its host, and outlines again. A page without
// such elements costs the one script call.
TEST(PageScripts, ClosedShadowRootsAreGivenToTheWorldAndTheOutlineTakenAgain)
{
    FakeBrowser fake;
    int outlines = 0;
    bool hostsLeft = true;
    fake.respondTo("Runtime.evaluate", [&](const cdp::Command& command) {
        if (command.params.value("expression", "").find(".pending") != std::string::npos)
            return JSON {{"result", {{"type", "object"}, {"subtype", "array"}, {"objectId", "pending"}}}};
        bool first = ++outlines == 1 && hostsLeft;
        JSON value = {{"snapshot", first ? "h1 Settings" : "h1 Settings\nbutton Secret [sub-1]"}, {"nextElementNumber", first ? 1 : 2}};
        if (first)
            value["closedHosts"] = 2;
        return evaluated(value);
    });
    fake.respondTo("Runtime.getProperties", [](const cdp::Command&) {
        return JSON::parse(R"({"result": [{"name": "0", "value": {"objectId": "open-host"}}, {"name": "1", "value": {"objectId": "closed-host"}},
            {"name": "length", "value": {"type": "number", "value": 2}}]})");
    });
    fake.respondTo("DOM.describeNode", [](const cdp::Command& command) {
        if (command.params.value("objectId", "") != "closed-host")
            return JSON::parse(R"({"node": {"nodeName": "OPEN-HOST", "shadowRoots": [{"shadowRootType": "open", "backendNodeId": 5}]}})");
        return JSON::parse(R"({"node": {"nodeName": "CLOSED-HOST", "shadowRoots": [{"shadowRootType": "closed", "backendNodeId": 7}]}})");
    });
    fake.respondTo("DOM.resolveNode", [](const cdp::Command& command) {
        return JSON {{"object", {{"objectId", "root-" + std::to_string(command.params.value("backendNodeId", 0))}}}};
    });

    EXPECT_EQ(fake.call("take_snapshot").value("snapshot", ""), "h1 Settings\nbutton Secret [sub-1]");
    EXPECT_EQ(outlines, 2);
    std::vector<cdp::Command> resolved = fake.sentWith("DOM.resolveNode");
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(resolved[0].params.value("backendNodeId", 0), 7);
    // The root is made an object of the app's world, the one the scripts run in.
    EXPECT_EQ(resolved[0].params.value("executionContextId", -1), fake.sentWith("Runtime.evaluate").back().params.value("contextId", -2));
    std::vector<cdp::Command> given = fake.sentWith("Runtime.callFunctionOn");
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].params.value("objectId", ""), "closed-host");
    EXPECT_EQ(given[0].params["arguments"], JSON::parse(R"([{"objectId": "root-7"}])"));

    hostsLeft = false;
    fake.takeSent();
    EXPECT_EQ(fake.call("take_snapshot").value("snapshot", ""), "h1 Settings\nbutton Secret [sub-1]");
    EXPECT_EQ(fake.sentWith("Runtime.evaluate").size(), 1u);
    EXPECT_TRUE(fake.sentWith("DOM.describeNode").empty());
}

TEST(PageScripts, AnswerWhatTheScriptSaysOrThatThePageDidNotAnswer)
{
    FakeBrowser fake;
    struct Case {
        std::string tool;
        JSON value;
        JSON answer;
    };
    for (const Case& row : std::vector<Case> {
             {"get_dom", {{"html", "<p>cut</p>"}, {"truncated", true}}, {{"ok", true}, {"html", "<p>cut</p>"}, {"truncated", true}}},
             {"get_page_content", {{"content", "# cut"}, {"truncated", true}}, {{"ok", true}, {"url", "about:blank"}, {"title", ""}, {"truncated", true}, {"content", "# cut"}}},
             {"get_dom", {{"error", "no element matches selector: #gone"}}, {{"error", "no element matches selector: #gone"}}},
             {"get_page_links", nullptr, {{"error", "the page script gave no answer; the page may be changing, try again"}}},
         }) {
        fake.respondTo("Runtime.evaluate", [&](const cdp::Command&) { return evaluated(row.value); });
        EXPECT_EQ(fake.call(row.tool), row.answer) << row.tool << " " << row.value;
    }
    fake.respondTo("Runtime.evaluate", [](const cdp::Command& command) -> JSON {
        throw cdp::Error(cdp::Failure::timedOut, "the browser did not answer Runtime.evaluate in time", command.sessionId);
    });
    EXPECT_EQ(fake.call("take_snapshot"), (JSON {{"error", "page page-1 did not answer within 1 seconds; a script of its own may keep it busy; try again, or reload it with navigate_page"}}));
}

// A page of that size, scrolled that far, whose images take that many bytes
// a pixel; each capture is kept, and the first ones may time out.
struct PageToCapture {
    double contentWidth = 1280;
    double contentHeight = 713;
    double viewWidth = 1280;
    double viewHeight = 713;
    double scrolledTo = 0;
    double bytesPerPixel = 0.1;
    int timeouts = 0;
    std::vector<JSON> captures;
    size_t largestImage = 0; // in Base64 characters
    int measured = 0;        // layout questions asked

    void serve(FakeBrowser& fake)
    {
        fake.respondTo("Page.getLayoutMetrics", [this](const cdp::Command&) {
            ++measured;
            return JSON {
                {"cssContentSize", {{"x", 0}, {"y", 0}, {"width", contentWidth}, {"height", contentHeight}}},
                {"contentSize", {{"x", 0}, {"y", 0}, {"width", contentWidth}, {"height", contentHeight}}},
                {"cssVisualViewport", {{"pageX", 0}, {"pageY", scrolledTo}, {"clientWidth", viewWidth}, {"clientHeight", viewHeight}}},
            };
        });
        fake.respondTo("Page.captureScreenshot", [this](const cdp::Command& command) {
            captures.push_back(command.params);
            if (timeouts > 0) {
                --timeouts;
                throw cdp::Error(cdp::Failure::timedOut, "the browser did not answer Page.captureScreenshot in time", command.sessionId);
            }
            JSON clip = command.params.value("clip", JSON {{"width", viewWidth}, {"height", viewHeight}, {"scale", 1}});
            double scale = clip.value("scale", 1.0);
            std::string data = pngData(int(std::lround(clip.value("width", 0.0) * scale)), int(std::lround(clip.value("height", 0.0) * scale)), bytesPerPixel);
            largestImage = std::max(largestImage, data.size());
            return JSON {{"data", data}};
        });
    }
};

// The view is captured with nothing asked first, and taken again smaller only
// when its image is too large; a whole page is measured first, and probed when
// it has many pixels, so that the browser never makes an image far too large.
TEST(Screenshots, AreKeptWithinWhatAnAgentsModelAccepts)
{
    struct Case {
        std::string what;
        PageToCapture page;
        JSON arguments;
        int width, height;
        bool scaled;
        size_t captures;
        int measured;
    };
    for (Case row : std::vector<Case> {
             {"the view", {}, JSON::object(), 1280, 713, false, 1, 0},
             {"the view as jpeg", {}, {{"format", "jpeg"}}, 1280, 713, false, 1, 0},
             {"a view wider than 8000 pixels", {.viewWidth = 9000, .scrolledTo = 400}, JSON::object(), 8000, 634, true, 2, 1},
             {"a view of random pixels", {.viewWidth = 1600, .viewHeight = 1200, .scrolledTo = 400, .bytesPerPixel = 3}, JSON::object(), 1190, 893, true, 2, 1},
             {"a whole short page", {.contentHeight = 900}, {{"fullPage", true}}, 1280, 900, false, 1, 1},
             {"a long page that compresses well", {.contentHeight = 5000, .bytesPerPixel = 0.05}, {{"fullPage", true}}, 1280, 5000, false, 2, 1},
             {"a page far over 8000 pixels", {.contentHeight = 32000, .bytesPerPixel = 0.05}, {{"fullPage", true}}, 320, 8000, true, 2, 1},
             {"random pixels", {.contentWidth = 3000, .contentHeight = 3000, .bytesPerPixel = 3}, {{"fullPage", true}, {"format", "jpeg"}}, 1031, 1031, true, 2, 1},
         }) {
        FakeBrowser fake;
        row.page.serve(fake);
        JSON answer = fake.call("take_screenshot", row.arguments);
        ASSERT_TRUE(answer.value("ok", false)) << row.what << ": " << answer.dump().substr(0, 300);
        EXPECT_EQ(answer.value("width", 0), row.width) << row.what;
        EXPECT_EQ(answer.value("height", 0), row.height) << row.what;
        EXPECT_EQ(answer.value("scaled", false), row.scaled) << row.what;
        EXPECT_LT(answer.value("data", "").size(), agentImageBase64Limit) << row.what;
        EXPECT_EQ(answer.value("mimeType", ""), row.arguments.value("format", "png") == "jpeg" ? "image/jpeg" : "image/png") << row.what;
        EXPECT_EQ(row.page.captures.size(), row.captures) << row.what;
        EXPECT_EQ(row.page.measured, row.measured) << row.what;
        bool fullPage = row.arguments.value("fullPage", false);
        if (fullPage)
            EXPECT_LT(row.page.largestImage, agentImageBase64Limit) << row.what;
        // The whole page is captured beyond the view; a smaller view where it
        // stands in the document.
        const JSON& last = row.page.captures.back();
        EXPECT_EQ(last.value("captureBeyondViewport", false), fullPage) << row.what;
        EXPECT_EQ(last.value("clip", JSON::object()).value("y", 0.0), fullPage || !row.scaled ? 0 : row.page.scrolledTo) << row.what;
        // In the format asked for, a PNG encoded for speed.
        bool jpeg = row.arguments.value("format", "png") == "jpeg";
        EXPECT_EQ(last.value("format", ""), jpeg ? "jpeg" : "png") << row.what;
        EXPECT_EQ(last.value("optimizeForSpeed", false), !jpeg) << row.what;
        EXPECT_EQ(last.contains("quality"), jpeg) << row.what;
    }
}

// The terminal's verb takes the same capture at full resolution: the bytes of
// the PNG, never scaled, a whole page however long it is.
TEST(Screenshots, OfTheTerminalAreTheSameCaptureAtFullResolution)
{
    struct Case {
        std::string argument;
        ImageSize size;
        int measured;
    };
    for (const Case& row : std::vector<Case> {
             {"", {1280, 713}, 0},
             {"--full-page", {1280, 32000}, 1},
         }) {
        FakeBrowser fake;
        PageToCapture page {.contentHeight = 32000, .bytesPerPixel = 0.05};
        page.serve(fake);
        std::string answer = answerRequest(fake.app, {"screenshot", row.argument, "response"});
        EXPECT_EQ(imageSize(answer), row.size) << row.argument << ": " << answer.substr(0, 300);
        ASSERT_EQ(page.captures.size(), 1u) << row.argument;
        EXPECT_EQ(page.measured, row.measured) << row.argument;
        EXPECT_EQ(page.captures[0].value("captureBeyondViewport", false), row.argument == "--full-page") << row.argument;
        EXPECT_EQ(page.captures[0].value("optimizeForSpeed", false), true) << row.argument;
    }
}

TEST(Screenshots, AskAgainWhenACaptureTakesLong)
{
    FakeBrowser fake;
    fake.app.budgets.load = 25; // the capture's time comes out of the load budget
    PageToCapture page {.timeouts = 2};
    page.serve(fake);
    JSON answer = fake.call("take_screenshot");
    EXPECT_EQ(answer.value("width", 0), 1280);
    EXPECT_EQ(page.captures.size(), 3u);
}

TEST(Screenshots, ReadTheImageSizeFromPNGAndJPEGHeaders)
{
    std::string jpeg = std::string("\xFF\xD8", 2) + std::string("\xFF\xE0\x00\x04\x00\x00", 6) // an APP0 segment to skip
        + std::string("\xFF\xC0\x00\x11\x08\x02\x58\x03\x20", 9) + std::string(8, '\0');       // 800 x 600
    EXPECT_EQ(imageSize(*platform::base64Decode(pngData(1280, 713, 0))), (ImageSize {1280, 713}));
    EXPECT_EQ(imageSize(jpeg), (ImageSize {800, 600}));
    EXPECT_EQ(imageSize("GIF89a"), std::nullopt);
    EXPECT_EQ(imageSize(std::string("\xFF\xD8\xFF\xC4", 4)), std::nullopt); // cut short
}

} // namespace
