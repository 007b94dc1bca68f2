#include "app/cdp/browserwindow.h"

using platform::JSON;

namespace cdp {

namespace {

JSON windowForTarget(Transport& transport, const std::string& targetId)
{
    return transport.call({"Browser.getWindowForTarget", {{"targetId", targetId}}}, after(commandSeconds));
}

void setWindowState(Transport& transport, const JSON& windowId, const std::string& state)
{
    transport.call({"Browser.setWindowBounds", {{"windowId", windowId}, {"bounds", {{"windowState", state}}}}}, after(commandSeconds));
}

} // namespace

std::optional<WindowBounds> windowBoundsOf(Transport& transport, const std::string& targetId)
{
    JSON bounds = windowForTarget(transport, targetId).value("bounds", JSON::object());
    auto number = [&](const char* name) { return bounds.contains(name) && bounds[name].is_number_integer(); };
    if (!number("left") || !number("top") || !number("width") || !number("height"))
        return std::nullopt;
    return WindowBounds {bounds["left"].get<int>(), bounds["top"].get<int>(), bounds["width"].get<int>(), bounds["height"].get<int>(),
        bounds.value("windowState", "normal")};
}

void restoreWindowOf(Transport& transport, const std::string& targetId)
{
    JSON window = windowForTarget(transport, targetId);
    JSON bounds = window.value("bounds", JSON::object());
    if (bounds.value("windowState", "") == "minimized")
        setWindowState(transport, window["windowId"], "normal");
}

void allowDownloads(Transport& transport, const std::string& folder, const std::string& browserContextId)
{
    platform::JSON params = {{"behavior", "allowAndName"}, {"downloadPath", folder}, {"eventsEnabled", true}};
    if (!browserContextId.empty())
        params["browserContextId"] = browserContextId;
    transport.call({"Browser.setDownloadBehavior", params}, after(commandSeconds));
}

void closeBrowser(Transport& transport, double seconds)
{
    transport.call({"Browser.close"}, after(seconds));
}

} // namespace cdp
