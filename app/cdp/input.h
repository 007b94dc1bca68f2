// The Input domain: trusted input events, as a person's mouse and keyboard
// make them, in the order they make them. Points are in the page's viewport,
// in CSS pixels.
#pragma once

#include "app/cdp/keys.h"
#include "app/cdp/target.h"

#include <optional>
#include <string>

namespace cdp {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// The pointer moves to the point (with the left button held when pressed).
void movePointer(Transport& transport, const std::string& sessionId, Point point, bool pressed = false);
void pressPointer(Transport& transport, const std::string& sessionId, Point point);
void releasePointer(Transport& transport, const std::string& sessionId, Point point);

// Moves the pointer to the point, presses and releases the left button there.
void clickAt(Transport& transport, const std::string& sessionId, double x, double y);

// A turn of the wheel over the point; positive deltas scroll down and right.
void turnWheel(Transport& transport, const std::string& sessionId, Point point, double deltaX, double deltaY);

// The modifiers go down, the key goes down (typing its text) and up, the
// modifiers come up.
void pressKey(Transport& transport, const std::string& sessionId, const KeyPress& press);

// The text enters the focused field as typed input (replacing the selection),
// the way a keyboard's input method commits it.
void insertText(Transport& transport, const std::string& sessionId, const std::string& text);

// The text typed key by key, as a person types it: each character goes down
// and up as a key that types it (a line break as Enter). The keys are sent
// at once, in order, and the call returns when the last has been handled.
void typeText(Transport& transport, const std::string& sessionId, const std::string& text);

// While on, a drag that the page starts (HTML drag and drop) does not reach
// the desktop: the browser reports it (Input.dragIntercepted, with its data)
// and the app carries it on with dispatchDragEvent.
void interceptDrags(Transport& transport, const std::string& sessionId, bool on);

// "dragEnter", "dragOver", "drop" or "dragCancel" at the point, with the data
// that Input.dragIntercepted gave.
void dispatchDragEvent(Transport& transport, const std::string& sessionId, const std::string& type, Point point, const platform::JSON& data);

// Makes the page behave as focused although its window is not (a page in the
// background, or hidden): focus and key events reach it as they would.
void emulateFocus(Transport& transport, const std::string& sessionId);

} // namespace cdp
