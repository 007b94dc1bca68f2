/*
 * Turns pointer, wheel, key, text and drag actions into browser commands for one session. Most
 * functions wait for the answer to each event before sending the next, so a press cannot overtake
 * the move before it; typeText waits just for its last event, and emulateFocus does not wait. No
 * button or key state is kept between calls: the caller pairs a press with its release and says on
 * each move whether the button is held.
 */
#include "app/cdp/input.h"

using platform::JSON;

namespace cdp {

namespace {

// The type and the coordinates are written last, so they win over the same names in extra.
void mouseEvent(Transport& transport, const std::string& sessionId, const char* type, Point point, JSON extra = JSON::object())
{
    extra["type"] = type;
    extra["x"] = point.x;
    extra["y"] = point.y;
    transport.call({"Input.dispatchMouseEvent", extra, sessionId}, after(commandSeconds));
}

JSON keyEvent(const char* type, const Key& key, int modifiers)
{
    JSON event = {{"type", type}, {"modifiers", modifiers}, {"key", key.key}, {"windowsVirtualKeyCode", key.keyCode}, {"nativeVirtualKeyCode", key.keyCode}};
    // An empty code and a zero location are left out of the event, not sent as empty values.
    if (!key.code.empty())
        event["code"] = key.code;
    if (key.location != 0)
        event["location"] = key.location;
    return event;
}

} // namespace

void movePointer(Transport& transport, const std::string& sessionId, Point point, bool pressed)
{
    // buttons is the mask of buttons held, 1 for the left one. Without it the page sees a plain
    // hover, and a drag would not go on.
    mouseEvent(transport, sessionId, "mouseMoved", point, pressed ? JSON {{"button", "left"}, {"buttons", 1}} : JSON::object());
}

void pressPointer(Transport& transport, const std::string& sessionId, Point point)
{
    mouseEvent(transport, sessionId, "mousePressed", point, {{"button", "left"}, {"buttons", 1}, {"clickCount", 1}});
}

void releasePointer(Transport& transport, const std::string& sessionId, Point point)
{
    // button names the one that changed, while buttons tells what is still held afterwards:
    // nothing.
    mouseEvent(transport, sessionId, "mouseReleased", point, {{"button", "left"}, {"buttons", 0}, {"clickCount", 1}});
}

void clickAt(Transport& transport, const std::string& sessionId, double x, double y)
{
    movePointer(transport, sessionId, {x, y});
    pressPointer(transport, sessionId, {x, y});
    releasePointer(transport, sessionId, {x, y});
}

void turnWheel(Transport& transport, const std::string& sessionId, Point point, double deltaX, double deltaY)
{
    mouseEvent(transport, sessionId, "mouseWheel", point, {{"deltaX", deltaX}, {"deltaY", deltaY}});
}

void pressKey(Transport& transport, const std::string& sessionId, const KeyPress& press)
{
    // The mask follows the modifiers one by one. For "Control+Shift+A" the two downs carry 2 and
    // 10, the key carries 10, and the ups carry 2 (Shift released) and 0 (Control released).
    int held = 0;
    for (const Key& modifier : press.modifierKeys) {
        held |= modifier.modifier;
        transport.call({"Input.dispatchKeyEvent", keyEvent("rawKeyDown", modifier, held), sessionId}, after(commandSeconds));
    }
    // A key that types goes down as "keyDown" with its text, and the browser
    // makes the keypress and the text input from it, as for a person.
    JSON down = keyEvent(press.key.text.empty() ? "rawKeyDown" : "keyDown", press.key, press.modifiers);
    if (!press.key.text.empty()) {
        down["text"] = press.key.text;
        down["unmodifiedText"] = press.key.text;
    }
    transport.call({"Input.dispatchKeyEvent", down, sessionId}, after(commandSeconds));
    transport.call({"Input.dispatchKeyEvent", keyEvent("keyUp", press.key, press.modifiers), sessionId}, after(commandSeconds));
    for (auto modifier = press.modifierKeys.rbegin(); modifier != press.modifierKeys.rend(); ++modifier) {
        held &= ~modifier->modifier;
        transport.call({"Input.dispatchKeyEvent", keyEvent("keyUp", *modifier, held), sessionId}, after(commandSeconds));
    }
}

void insertText(Transport& transport, const std::string& sessionId, const std::string& text)
{
    transport.call({"Input.insertText", {{"text", text}}, sessionId}, after(commandSeconds));
}

void typeText(Transport& transport, const std::string& sessionId, const std::string& text)
{
    std::vector<JSON> events;
    for (size_t at = 0; at < text.size();) {
        // One character: a UTF-8 lead byte and its continuation bytes.
        size_t length = 1;
        // "é" is the bytes C3 A9, so length becomes 2. The bound check stops a sequence cut off at
        // the end of the text from being read past, and the first byte is always taken, so the
        // loop moves on even from a stray byte.
        while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
            ++length;
        std::string character = text.substr(at, length);
        at += length;
        // Dropping the carriage return makes "\r\n" a single Enter.
        if (character == "\r")
            continue;
        if (character == "\n") {
            Key enter = keyPressFor("Enter").key;
            JSON down = keyEvent("keyDown", enter, 0);
            down["text"] = "\r";
            events.push_back(down);
            events.push_back(keyEvent("keyUp", enter, 0));
            continue;
        }
        // These events carry no code, key code or modifiers, so a capital or a character of
        // another script needs no key of the US layout.
        events.push_back({{"type", "keyDown"}, {"key", character}, {"text", character}, {"unmodifiedText", character}});
        events.push_back({{"type", "keyUp"}, {"key", character}});
    }
    // Only the last event is awaited; since a session's commands are carried out in order, its
    // answer covers the ones before it. Text that gives no events, empty or just "\r", sends
    // nothing.
    for (size_t index = 0; index < events.size(); ++index) {
        if (index + 1 < events.size())
            transport.post({"Input.dispatchKeyEvent", events[index], sessionId});
        else
            transport.call({"Input.dispatchKeyEvent", events[index], sessionId}, after(commandSeconds));
    }
}

void interceptDrags(Transport& transport, const std::string& sessionId, bool on)
{
    transport.call({"Input.setInterceptDrags", {{"enabled", on}}, sessionId}, after(commandSeconds));
}

void dispatchDragEvent(Transport& transport, const std::string& sessionId, const std::string& type, Point point, const JSON& data)
{
    transport.call({"Input.dispatchDragEvent", {{"type", type}, {"x", point.x}, {"y", point.y}, {"data", data}}, sessionId}, after(commandSeconds));
}

void emulateFocus(Transport& transport, const std::string& sessionId)
{
    transport.post({"Emulation.setFocusEmulationEnabled", {{"enabled", true}}, sessionId});
}

} // namespace cdp
