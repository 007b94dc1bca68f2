/*
 * Sends window and shutdown commands to the browser through the transport, each with a deadline.
 */
#include "app/cdp/browserwindow.h"

using platform::JSON;

namespace cdp {

void restoreWindowOf(Transport& transport, const std::string& targetId)
{
    JSON window = transport.call({"Browser.getWindowForTarget", {{"targetId", targetId}}}, after(commandSeconds));
    JSON bounds = window.value("bounds", JSON::object());
    // Other window states, such as maximized, are left as they are; the window's identifier comes
    // from the first answer.
    if (bounds.value("windowState", "") == "minimized")
        transport.call({"Browser.setWindowBounds", {{"windowId", window["windowId"]}, {"bounds", {{"windowState", "normal"}}}}}, after(commandSeconds));
}

void closeBrowser(Transport& transport, double seconds)
{
    transport.call({"Browser.close"}, after(seconds));
}

} // namespace cdp
