// A person's hands in a page: the pointer, the wheel, the keyboard, the text
// that typing inserts, the files a file chooser takes, and the buttons of a
// page's dialog. Each goes through the page's own session, with the page
// behaving as focused (so that a page in the background gets key and focus
// events as a shown one does); a drag moves in steps as a hand does, and a
// scroll waits for the wheel's glide to come to rest.
#pragma once

#include "app/cdp/input.h"
#include "app/cdp/keys.h"
#include "app/model/browser.h"

#include <optional>
#include <string>
#include <vector>

using Point = cdp::Point;
using KeyPress = cdp::KeyPress;

// The page's session, with the page behaving as focused from now on: told to
// the browser once per session.
std::string focusedSessionOf(Browser& browser, const PageRecord& page);

// The key a name such as "Enter", "a" or "Control+Shift+K" stands for;
// throws ToolError naming the part it does not know.
KeyPress keyNamed(const std::string& name);

// The element a press must land on, or inside (a label of it counts), and
// how many presses its window had got before (ElementState::pressesSeen);
// no ID: wherever the press lands.
struct PressAim {
    std::string elementId;
    int64_t pressesSeen = 0;
    bool operator==(const PressAim&) const = default;
};

// A press made, for confirmPress to judge once the page has taken it.
struct Press {
    Point point;
    PressAim aim;
    bool browserMade = false; // made by the browser, whose hit test the app learns only afterwards
    bool operator==(const Press&) const = default;
};

// A click at the point. Where the browser's press would bring the page's
// window forward, it is made of the page's own events, and a press that
// would land elsewhere than its aim is refused before anything is sent
// (ToolError: "the press at (x, y) landed on div.overlay, not on sub-12").
// Its kind is picked from the screen as it is when the press is made: a page
// being shown meanwhile waits for the press, or the press for it (drags too).
Press clickAt(Browser& browser, const PageRecord& page, Point point, const PressAim& aim = {});

// After a press the browser made: throws that ToolError when the page's
// own listeners got it elsewhere than its aim. Call it only when the press
// left the page in place (no navigation, no dialog).
void confirmPress(Browser& browser, const PageRecord& page, const Press& press);
void movePointerTo(Browser& browser, const PageRecord& page, Point point);
void pressKey(Browser& browser, const PageRecord& page, const KeyPress& press);
// Text as typing inserts it where the page's focus is.
void insertText(Browser& browser, const PageRecord& page, const std::string& text);

// Text typed key by key where the page's focus is, as a person types it:
// rich-text editors build their content from the keys.
void typeText(Browser& browser, const PageRecord& page, const std::string& text);

// Press, move in steps, rest over the point, release. When the page begins
// an HTML drag (the browser holds it for the app), it is carried to the point
// and dropped there with the data the page gave it. declaredDraggable: the
// element is marked draggable, so a drag surely starts and is waited for
// longer. The press at from must land on aim, as for clickAt: a drag made
// of the page's own events is refused before it starts, a browser's is
// judged afterwards by confirmPress.
struct Drag {
    bool dropped = false; // the page ran an HTML drag, and it was dropped
    Press press;
};
Drag drag(Browser& browser, const PageRecord& page, Point from, Point to, bool declaredDraggable, const PressAim& aim);

// Turns the wheel at the point.
void turnWheel(Browser& browser, const PageRecord& page, Point at, double deltaX, double deltaY);
// The page's scroll position once the wheel's glide has come to rest (or
// right away when withRoom is false: nothing could move), as the page's
// position script tells it: {"scrollX","scrollY","moved"}.
platform::JSON scrollAtRest(Browser& browser, const PageRecord& page, bool withRoom);

// The file input (held by the session's object) takes the files.
void chooseFiles(Browser& browser, const std::string& sessionId, const std::string& objectId, const std::vector<std::string>& paths);

// Accepts or dismisses the page's open dialog (a prompt's text with it).
// Throws ToolError when the browser has no such dialog any more.
void settleDialog(Browser& browser, const std::string& pageId, bool accept, const std::optional<std::string>& promptText);
