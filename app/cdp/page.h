// The Page domain: loading addresses, history, dialogs, isolated worlds,
// screenshots and printing, each addressed to a page's session.
#pragma once

#include "app/cdp/target.h"

#include <optional>
#include <string>
#include <vector>

namespace cdp {

// Page events for the session (loading, navigation, dialogs), without waiting.
void enablePageEvents(Transport& transport, const std::string& sessionId);

struct Navigation {
    std::string loaderId;  // empty for a move within the document
    std::string errorText; // why it failed, when it did
    bool isDownload = false;
};

Navigation navigate(Transport& transport, const std::string& sessionId, const std::string& url, Deadline deadline);
void reload(Transport& transport, const std::string& sessionId);
void stopLoading(Transport& transport, const std::string& sessionId);

struct HistoryEntry {
    int id = 0;
    std::string url;
    std::string title; // the document's own title; empty when it has none
};

struct NavigationHistory {
    int currentIndex = 0;
    std::vector<HistoryEntry> entries; // oldest first
};

NavigationHistory navigationHistory(Transport& transport, const std::string& sessionId);
void navigateToHistoryEntry(Transport& transport, const std::string& sessionId, int entryId);

void bringToFront(Transport& transport, const std::string& sessionId);

// The IDs of the page's frames, its main frame's (the target ID) first.
std::vector<std::string> frameIds(Transport& transport, const std::string& sessionId);

void handleJavaScriptDialog(Transport& transport, const std::string& sessionId, bool accept, const std::optional<std::string>& promptText);
// The same without waiting, for the event handler.
void postHandleJavaScriptDialog(Transport& transport, const std::string& sessionId, bool accept);

// While intercepted, a file chooser the page opens is not shown: the browser
// tells of it (Page.fileChooserOpened) for the app to give it files.
void interceptFileChoosers(Transport& transport, const std::string& sessionId);
// The same undone, without waiting: it must reach a page held up by a dialog.
void postStopInterceptingFileChoosers(Transport& transport, const std::string& sessionId);

// The execution context of the named isolated world in the frame's current
// document: the same world (and its globals) for every call with that name
// until the document is replaced.
int createIsolatedWorld(Transport& transport, const std::string& sessionId, const std::string& frameId, const std::string& worldName);

struct ContentSize {
    double width = 0;
    double height = 0;
};

struct LayoutMetrics {
    ContentSize content;  // the whole document, in CSS pixels
    ContentSize viewport; // the part in view, in CSS pixels
    double pageX = 0;     // where that part is in the document
    double pageY = 0;
    double deviceScale = 1; // device pixels per CSS pixel
};

LayoutMetrics layoutMetrics(Transport& transport, const std::string& sessionId);

struct Capture {
    std::string format = "png"; // or "jpeg"
    std::optional<int> quality; // jpeg only
    std::optional<ContentSize> clip; // from (clipX, clipY) in the document, at the given scale
    double clipX = 0;
    double clipY = 0;
    double scale = 1;
    bool beyondViewport = false;
    bool optimizeForSpeed = false; // a quicker encoding, in a larger file
};

// Base64 of the image.
std::string captureScreenshot(Transport& transport, const std::string& sessionId, const Capture& capture, Deadline deadline);

// Base64 of the page printed to PDF, backgrounds included.
std::string printToPDF(Transport& transport, const std::string& sessionId, Deadline deadline);

} // namespace cdp
