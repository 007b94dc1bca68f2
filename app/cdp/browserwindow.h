// The Browser domain: the browser's windows (where they are on screen, and
// whether they are minimised), downloads, and closing the browser.
#pragma once

#include "app/cdp/target.h"

#include <optional>
#include <string>

namespace cdp {

struct WindowBounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string state; // "normal", "minimized", "maximized" or "fullscreen"
    bool operator==(const WindowBounds&) const = default;
};

// The bounds of the browser's window that holds the target; nothing when the
// browser does not say (a target without a window).
std::optional<WindowBounds> windowBoundsOf(Transport& transport, const std::string& targetId);

// Restores the window of the target when it is minimised.
void restoreWindowOf(Transport& transport, const std::string& targetId);

// Downloads in the browser context (empty: the default one) go into the
// folder, each under the browser's own name for it (its guid), and the
// browser reports them (Browser.downloadWillBegin, Browser.downloadProgress).
void allowDownloads(Transport& transport, const std::string& folder, const std::string& browserContextId = {});

// Asks the browser to close; gives up after the seconds.
void closeBrowser(Transport& transport, double seconds);

} // namespace cdp
