#include "app/cdp/input.h"

namespace cdp {

void clickAt(Transport& transport, const std::string& sessionId, double x, double y)
{
    transport.call({"Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", x}, {"y", y}}, sessionId}, after(commandSeconds));
    transport.call({"Input.dispatchMouseEvent", {{"type", "mousePressed"}, {"x", x}, {"y", y}, {"button", "left"}, {"buttons", 1}, {"clickCount", 1}}, sessionId}, after(commandSeconds));
    transport.call({"Input.dispatchMouseEvent", {{"type", "mouseReleased"}, {"x", x}, {"y", y}, {"button", "left"}, {"buttons", 0}, {"clickCount", 1}}, sessionId}, after(commandSeconds));
}

} // namespace cdp
