/*
 * Wraps Page commands, each for one session, and turns their answers into plain values. Functions
 * that use call wait for the browser: navigation, screenshots and PDF up to the caller's deadline,
 * the others up to commandSeconds. Those that post return at once and report nothing back. Answers
 * are read with a default for each field, so a missing one shows up as an empty string, zero or
 * false, and callers must treat these as "not given".
 */
#include "app/cdp/page.h"

using platform::JSON;

namespace cdp {

void enablePageEvents(Transport& transport, const std::string& sessionId)
{
    // The browser sends a session's Page events only once this is on, so it has to go out before
    // the navigation whose events are wanted.
    transport.post({"Page.enable", JSON::object(), sessionId});
}

Navigation navigate(Transport& transport, const std::string& sessionId, const std::string& url, Deadline deadline)
{
    // The answer comes when the navigation has been started or has failed, not when the page has
    // loaded. A failure is told in errorText, and loaderId is empty when the navigation stays
    // within the same document.
    JSON navigation = transport.call({"Page.navigate", {{"url", url}}, sessionId}, deadline);
    return {navigation.value("loaderId", ""), navigation.value("errorText", ""), navigation.value("isDownload", false)};
}

void reload(Transport& transport, const std::string& sessionId)
{
    transport.call({"Page.reload", JSON::object(), sessionId}, after(commandSeconds));
}

void stopLoading(Transport& transport, const std::string& sessionId)
{
    transport.call({"Page.stopLoading", JSON::object(), sessionId}, after(commandSeconds));
}

NavigationHistory navigationHistory(Transport& transport, const std::string& sessionId)
{
    JSON history = transport.call({"Page.getNavigationHistory", JSON::object(), sessionId}, after(commandSeconds));
    NavigationHistory result;
    // This is a position in entries, whereas navigateToHistoryEntry takes an entry's id. To go
    // back one step, pass the id of the entry at currentIndex - 1, after checking that
    // currentIndex is above 0.
    result.currentIndex = history.value("currentIndex", 0);
    for (const JSON& entry : history.value("entries", JSON::array()))
        result.entries.push_back({entry.value("id", 0), entry.value("url", ""), entry.value("title", "")});
    return result;
}

void navigateToHistoryEntry(Transport& transport, const std::string& sessionId, int entryId)
{
    transport.call({"Page.navigateToHistoryEntry", {{"entryId", entryId}}, sessionId}, after(commandSeconds));
}

void bringToFront(Transport& transport, const std::string& sessionId)
{
    transport.call({"Page.bringToFront", JSON::object(), sessionId}, after(commandSeconds));
}

namespace {

// A frame comes before its children, depth first: a root A with children B and D, where B holds C,
// gives A, B, C, D.
void collectFrameIds(const JSON& tree, std::vector<std::string>& ids)
{
    ids.push_back(tree.value("frame", JSON::object()).value("id", std::string()));
    for (const JSON& child : tree.value("childFrames", JSON::array()))
        collectFrameIds(child, ids);
}

} // namespace

std::vector<std::string> frameIds(Transport& transport, const std::string& sessionId)
{
    JSON result = transport.call({"Page.getFrameTree", JSON::object(), sessionId}, after(commandSeconds));
    std::vector<std::string> ids;
    // The root frame is always the first ID. An answer without a tree still gives one entry, an
    // empty string, so the list is never empty.
    collectFrameIds(result.value("frameTree", JSON::object()), ids);
    return ids;
}

void handleJavaScriptDialog(Transport& transport, const std::string& sessionId, bool accept, const std::optional<std::string>& promptText)
{
    JSON params = {{"accept", accept}};
    // An empty prompt text is still sent, as an answer of its own; only an absent one is left out.
    if (promptText)
        params["promptText"] = *promptText;
    transport.call({"Page.handleJavaScriptDialog", params, sessionId}, after(commandSeconds));
}

void postHandleJavaScriptDialog(Transport& transport, const std::string& sessionId, bool accept)
{
    transport.post({"Page.handleJavaScriptDialog", {{"accept", accept}}, sessionId});
}

void interceptFileChoosers(Transport& transport, const std::string& sessionId)
{
    transport.call({"Page.setInterceptFileChooserDialog", {{"enabled", true}}, sessionId}, after(commandSeconds));
}

void postStopInterceptingFileChoosers(Transport& transport, const std::string& sessionId)
{
    transport.post({"Page.setInterceptFileChooserDialog", {{"enabled", false}}, sessionId});
}

int createIsolatedWorld(Transport& transport, const std::string& sessionId, const std::string& frameId, const std::string& worldName)
{
    JSON world = transport.call({"Page.createIsolatedWorld", {{"frameId", frameId}, {"worldName", worldName}}, sessionId}, after(commandSeconds));
    // Zero stands for an answer that named no context.
    return world.value("executionContextId", 0);
}

LayoutMetrics layoutMetrics(Transport& transport, const std::string& sessionId)
{
    JSON metrics = transport.call({"Page.getLayoutMetrics", JSON::object(), sessionId}, after(commandSeconds));
    JSON content = metrics.value("cssContentSize", JSON::object());
    JSON visual = metrics.value("cssVisualViewport", JSON::object());
    // contentSize is in device pixels, unlike the css fields, which is what makes the scale below
    // possible.
    JSON deviceContent = metrics.value("contentSize", JSON::object());
    LayoutMetrics result;
    result.content = {content.value("width", 0.0), content.value("height", 0.0)};
    // The client sizes leave out the scrollbars.
    result.viewport = {visual.value("clientWidth", 0.0), visual.value("clientHeight", 0.0)};
    result.pageX = visual.value("pageX", 0.0);
    result.pageY = visual.value("pageY", 0.0);
    double deviceWidth = deviceContent.value("width", 0.0);
    // A content width of 1280 CSS pixels and 2560 device pixels gives a scale of 2. If either
    // width is zero, as for an empty page, nothing is divided and deviceScale keeps its initial
    // value.
    if (result.content.width > 0 && deviceWidth > 0)
        result.deviceScale = deviceWidth / result.content.width;
    return result;
}

std::string captureScreenshot(Transport& transport, const std::string& sessionId, const Capture& capture, Deadline deadline)
{
    JSON params = {{"format", capture.format}};
    if (capture.quality)
        params["quality"] = *capture.quality;
    // The scale travels inside the clip, so it has no effect on a capture without one.
    if (capture.clip)
        params["clip"] = {{"x", capture.clipX}, {"y", capture.clipY}, {"width", capture.clip->width}, {"height", capture.clip->height}, {"scale", capture.scale}};
    if (capture.beyondViewport)
        params["captureBeyondViewport"] = true;
    if (capture.optimizeForSpeed)
        params["optimizeForSpeed"] = true;
    JSON image = transport.call({"Page.captureScreenshot", params, sessionId}, deadline);
    // The image is passed on as the Base64 text the browser sent; decoding is left to the caller.
    return image.value("data", "");
}

std::string printToPDF(Transport& transport, const std::string& sessionId, Deadline deadline)
{
    // Chrome leaves background colours and images out of a PDF unless asked for them.
    JSON document = transport.call({"Page.printToPDF", {{"printBackground", true}}, sessionId}, deadline);
    return document.value("data", "");
}

} // namespace cdp
