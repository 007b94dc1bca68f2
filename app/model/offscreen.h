// With a screen, the browser brings a page's window forward and gives it the
// focus on every press of the pointer sent to the page, minimised or not;
// but not a window that the window manager no longer has. So a hidden page
// waits in a browser window of its own taken off the screen (screen.h): the
// browser goes on drawing it, its presses are the browser's own, and the
// person's window keeps the front and the focus. It comes back when the page
// is shown.
#pragma once

#include "app/model/browser.h"

#include <cstdint>
#include <functional>
#include <string>

// A hidden page's target, made by create in a minimised browser window of its
// own, and that window (0: none) once taken off the screen. Without a screen
// the app reaches, or when the window is not told apart from others or does
// not go, it stays minimised, and the page's presses are made of its own
// events (input.h).
struct OffScreenTarget {
    std::string targetId;
    uint64_t window = 0;
};
OffScreenTarget createOffScreen(Browser& browser, const std::function<std::string()>& create);

// Marks the hidden page as waiting in the window taken off the screen; a
// page shown meanwhile has the window brought back instead.
void noteOffScreen(Browser& browser, const std::string& pageId, uint64_t window);

// Hands the page's window back to the window manager, when it was taken off
// the screen, before the page is shown.
void bringOnScreen(Browser& browser, const std::string& pageId);

// Whether the page is what the person has in front: the selected page of
// the browser window that the window manager has active (the browser names
// its window after that page, and exactly one window must answer to the
// name). False when another program's window is in front, or none is;
// true when the app reaches no screen and so cannot tell.
bool inFrontOfThePerson(Browser& browser, const PageRecord& page);
