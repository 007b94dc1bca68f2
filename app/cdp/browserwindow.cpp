#include "app/cdp/browserwindow.h"

using platform::JSON;

namespace cdp {

void restoreWindowOf(Transport& transport, const std::string& targetId)
{
    JSON window = transport.call({"Browser.getWindowForTarget", {{"targetId", targetId}}}, after(commandSeconds));
    JSON bounds = window.value("bounds", JSON::object());
    if (bounds.value("windowState", "") == "minimized")
        transport.call({"Browser.setWindowBounds", {{"windowId", window["windowId"]}, {"bounds", {{"windowState", "normal"}}}}}, after(commandSeconds));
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
