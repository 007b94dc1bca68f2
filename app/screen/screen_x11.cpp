// The screen through Xlib. The window manager lists the windows it manages
// on the root window (_NET_CLIENT_LIST, as every manager that follows the
// desktop conventions does), and marks each with its state (WM_STATE): a
// window the browser has just made minimised is one that the list did not
// hold before and that waits iconic. The request workers share the one
// connection, under one lock.
#include "app/screen/screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <vector>

namespace screen {

namespace {

// How often the app looks again while it waits for the browser or the window
// manager to change a window: each answers within a few milliseconds, and
// tells the app by no event it could wait on without a reader of its own.
constexpr auto lookInterval = std::chrono::milliseconds(5);

// A window that goes while the app looks at it (its page closed) makes an
// error, which the app reads as the window being gone; Xlib's own handler
// would end the app.
int ignoreError(::Display*, XErrorEvent*)
{
    return 0;
}

// Sleeps a look's interval, or until the deadline; false once it has passed.
bool waitToLookAgain(Deadline deadline)
{
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline)
        return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(lookInterval, deadline - now));
    return true;
}

class X11Connection final : public Connection {
public:
    explicit X11Connection(::Display* display)
        : display(display)
        , root(DefaultRootWindow(display))
        , clientList(XInternAtom(display, "_NET_CLIENT_LIST", False))
        , windowState(XInternAtom(display, "WM_STATE", False))
        , activeWindow(XInternAtom(display, "_NET_ACTIVE_WINDOW", False))
        , windowName(XInternAtom(display, "_NET_WM_NAME", False))
        , utf8String(XInternAtom(display, "UTF8_STRING", False))
    {
    }

    ~X11Connection() override { XCloseDisplay(display); }

    std::vector<WindowId> windows() override
    {
        std::lock_guard lock(mutex);
        std::vector<Window> managed = managedWindows().value_or(std::vector<Window> {});
        return {managed.begin(), managed.end()};
    }

    std::optional<WindowId> newMinimisedWindow(const std::vector<WindowId>& before, Deadline deadline) override
    {
        do {
            std::lock_guard lock(mutex);
            // Without a manager that lists its windows, none is told apart.
            std::optional<std::vector<Window>> managed = managedWindows();
            if (!managed)
                return std::nullopt;
            std::vector<Window> found;
            for (Window window : *managed) {
                if (std::find(before.begin(), before.end(), window) == before.end() && iconic(window))
                    found.push_back(window);
            }
            if (found.size() == 1)
                return found.front();
            if (found.size() > 1)
                return std::nullopt;
        } while (waitToLookAgain(deadline));
        return std::nullopt;
    }

    bool withdraw(WindowId window, Deadline deadline) override
    {
        {
            std::lock_guard lock(mutex);
            // Unmaps it and tells the manager so, which a minimised (already
            // unmapped) window needs.
            XWithdrawWindow(display, window, DefaultScreen(display));
            XSync(display, False);
        }
        return waitFor(deadline, [&] {
            XWindowAttributes attributes;
            return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsUnmapped && !managed(window);
        });
    }

    bool restore(WindowId window, Deadline deadline) override
    {
        {
            std::lock_guard lock(mutex);
            // A window made minimised may ask to start so; mapped again, it
            // is to be shown.
            if (XWMHints* hints = XGetWMHints(display, window)) {
                if ((hints->flags & StateHint) && hints->initial_state != NormalState) {
                    hints->initial_state = NormalState;
                    XSetWMHints(display, window, hints);
                }
                XFree(hints);
            }
            XMapWindow(display, window);
            XSync(display, False);
        }
        return waitFor(deadline, [&] {
            XWindowAttributes attributes;
            return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
        });
    }

private:
    template <class Condition>
    bool waitFor(Deadline deadline, Condition condition)
    {
        do {
            std::lock_guard lock(mutex);
            if (condition())
                return true;
        } while (waitToLookAgain(deadline));
        return false;
    }

    std::optional<std::string> activeWindowTitle() override
    {
        std::lock_guard lock(mutex);
        Window active = None;
        if (std::optional<std::vector<unsigned long>> items = property(root, activeWindow, XA_WINDOW); items && !items->empty())
            active = items->front();
        if (active == None)
            return std::nullopt;
        // The title as the desktop shows it: UTF-8, else the older Latin-1 name.
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        std::optional<std::string> title;
        if (XGetWindowProperty(display, active, windowName, 0, 4096, False, utf8String, &type, &format, &count, &left, &data) == Success && type == utf8String && format == 8)
            title.emplace(reinterpret_cast<const char*>(data), count);
        if (data)
            XFree(data);
        if (!title) {
            char* name = nullptr;
            if (XFetchName(display, active, &name) && name)
                title.emplace(name);
            if (name)
                XFree(name);
        }
        return title;
    }

    // A property of 32-bit items (Xlib hands them over as longs), when the
    // window has it with that type.
    std::optional<std::vector<unsigned long>> property(Window window, Atom name, Atom wantedType)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        int status = XGetWindowProperty(display, window, name, 0, 65536, False, wantedType, &type, &format, &count, &left, &data);
        std::optional<std::vector<unsigned long>> items;
        if (status == Success && type == wantedType && format == 32) {
            const unsigned long* first = reinterpret_cast<const unsigned long*>(data);
            items.emplace(first, first + count);
        }
        if (data)
            XFree(data);
        return items;
    }

    // The windows the manager lists, when it lists them.
    std::optional<std::vector<Window>> managedWindows()
    {
        return property(root, clientList, XA_WINDOW);
    }

    bool managed(Window window)
    {
        std::optional<std::vector<Window>> windows = managedWindows();
        return windows && std::find(windows->begin(), windows->end(), window) != windows->end();
    }

    bool iconic(Window window)
    {
        std::optional<std::vector<unsigned long>> state = property(window, windowState, windowState);
        return state && !state->empty() && state->front() == IconicState;
    }

    std::mutex mutex;
    ::Display* display;
    Window root;
    Atom clientList;
    Atom windowState;
    Atom activeWindow;
    Atom windowName;
    Atom utf8String;
};

} // namespace

std::unique_ptr<Connection> connectToScreen()
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    // The browser, started later, must not hold the app's connection.
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    XSetErrorHandler(ignoreError);
    return std::make_unique<X11Connection>(display);
}

} // namespace screen
