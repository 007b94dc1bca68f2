// The person's screen as the app reaches it itself, beside the browser: with
// a window, the browser brings a page's window forward on every press of the
// pointer sent to the page, unless the window manager no longer has that
// window. So a hidden page's window is taken from the window manager
// (withdrawn: unmapped, with no taskbar entry; the browser goes on drawing
// it) and handed back when the page is shown. One header; the X11 source,
// or one that connects to nothing, is chosen in CMake.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace screen {

using Deadline = std::chrono::steady_clock::time_point;
using WindowId = uint64_t; // the screen's own ID of a top-level window; never 0

class Connection {
public:
    virtual ~Connection() = default;
    // The top-level windows the window manager has now, to tell a new one by.
    virtual std::vector<WindowId> windows() = 0;
    // The window made minimised since the windows were taken, once the
    // manager has it; nothing when none has come by the deadline, or more
    // than one has.
    virtual std::optional<WindowId> newMinimisedWindow(const std::vector<WindowId>& before, Deadline deadline) = 0;
    // Takes the window from the window manager, shown or minimised; whether
    // it is out of the manager's hands by the deadline.
    virtual bool withdraw(WindowId window, Deadline deadline) = 0;
    // Hands a withdrawn window back: the manager shows it, in front but
    // without the focus; whether it is on screen by the deadline.
    virtual bool restore(WindowId window, Deadline deadline) = 0;
    // The title of the window the person has in front (the window manager's
    // active window); nothing when no window is active, or none can be read.
    virtual std::optional<std::string> activeWindowTitle() = 0;
};

// A connection to the display that DISPLAY names; nothing when there is
// none, or the build has no X support.
std::unique_ptr<Connection> connectToScreen();

} // namespace screen
