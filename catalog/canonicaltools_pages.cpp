// The canonical tools for pages, reading and input: finding, opening, moving
// and closing pages; snapshots, content, links, DOM, screenshots and scripts;
// clicking, typing, keys, dragging, scrolling, file inputs, dialogs, saving
// and downloading. Catalog positions 1 to 33; every one lives in the browser.
#include "catalog/canonicaltools.h"

using namespace canonicalrows;
using enum AgentToolRisk;
using enum AgentToolRoute;
using enum AgentToolVisibility;
using enum AgentCapability;

// Row order is catalog order, so a row put in the middle shifts all later positions. The last two
// braces of a row are its properties and its required names: list_pages leaves both empty, while
// move_page requires "pageId" and "index", spelled exactly like their properties. A row cannot say
// "one of these two", so click requires neither elementId nor selector and its schema accepts a
// call without both. Integer bounds are minimum, then maximum: index has 0 and no upper limit, and
// limit runs from 1 to 500. Visibility is either allThree or browserOSMCP alone.
std::vector<AgentToolDescriptor> canonicalPageTools()
{
    // pageId stays optional in its description even where a row requires it.
    return canonicalDescriptors({
        // 1
        { "get_active_page", "Get the focused browser page.",
            observe, browserNative, allThree, { pageRead },
            { { "windowId", windowIdSchema() } },
            {} },
        // 2
        { "list_pages", "List every open page with stable page, tab, and window IDs.",
            observe, browserNative, allThree, { pageRead },
            {},
            {} },
        // 3
        { "navigate_page", "Navigate a page to a URL or perform back, forward, reload, or stop.",
            navigate, browserNative, allThree, { browserControl },
            { { "pageId", pageIdSchema() },
              { "url", string("Absolute URL to load.") },
              { "action", string("History action.", { "back", "forward", "reload", "stop" }) } },
            {} },
        // 4
        { "new_page", "Open a page. It may remain in the background without changing the focused tab.",
            navigate, browserNative, allThree, { browserControl },
            { { "windowId", windowIdSchema() },
              { "url", string("Optional absolute URL.") },
              { "background", boolean("Keep the user's focused page unchanged.") },
              { "incognito", boolean("Use a fresh in-memory private session.") } },
            {} },
        // 5
        { "new_hidden_page", "Open a background automation page without changing focus.",
            navigate, browserNative, allThree, { browserControl },
            { { "windowId", windowIdSchema() },
              { "url", string("Optional absolute URL.") },
              { "incognito", boolean("Use a fresh in-memory private session.") } },
            {} },
        // 6
        { "show_page", "Focus and reveal a background page.",
            navigate, browserNative, allThree, { browserControl },
            { { "pageId", pageIdSchema() } },
            { "pageId" } },
        // 7
        { "move_page", "Move a page to a zero-based sidebar position.",
            navigate, browserNative, { browserOSMCP }, { browserControl },
            { { "pageId", pageIdSchema() },
              { "index", integer("Zero-based destination index.", 0) } },
            { "pageId", "index" } },
        // 8
        { "close_page", "Close a page by stable ID.",
            navigate, browserNative, allThree, { browserControl },
            { { "pageId", pageIdSchema() } },
            { "pageId" } },
        // 9
        { "take_snapshot", "Return a compact accessibility-style outline with stable interactive element IDs.",
            observe, browserScript, allThree, { pageRead },
            { { "pageId", pageIdSchema() } },
            {} },
        // 10
        { "take_enhanced_snapshot", "Return a detailed semantic outline including element state and geometry.",
            observe, browserScript, allThree, { pageRead },
            { { "pageId", pageIdSchema() } },
            {} },
        // 11
        { "get_page_content", "Extract the main page as readable Markdown-like text.",
            observe, browserScript, allThree, { pageRead },
            { { "pageId", pageIdSchema() } },
            {} },
        // 12
        { "get_page_links", "Extract and deduplicate links from a page.",
            observe, browserScript, allThree, { pageRead },
            { { "pageId", pageIdSchema() } },
            {} },
        // 13
        { "get_dom", "Return raw HTML, optionally scoped to a CSS selector.",
            observe, browserScript, allThree, { pageRead },
            { { "pageId", pageIdSchema() },
              { "selector", string("Optional CSS selector to scope the returned DOM.") } },
            {} },
        // 14
        { "search_dom", "Search the DOM by text, CSS selector, or XPath.",
            observe, browserScript, allThree, { pageRead },
            { { "pageId", pageIdSchema() },
              { "query", string("Text, selector, or XPath query.") },
              { "mode", string("Search mode.", { "text", "css", "xpath" }) },
              { "limit", integer("Maximum matching nodes to return.", 1, 500) } },
            { "query" } },
        // 15
        { "take_screenshot", "Capture a page and return image content.",
            observe, browserNative, { browserOSMCP }, { pageRead, screenshot },
            { { "pageId", pageIdSchema() },
              { "fullPage", boolean("Capture the whole scrollable document.") },
              { "format", string("Image encoding.", { "png", "jpeg" }) } },
            {} },
        // 16
        { "evaluate_script", "Evaluate JavaScript in an isolated content world that shares the page DOM.",
            externalEffect, browserNative, allThree, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "script", string("JavaScript source; the last expression is returned.") } },
            { "script" } },
        // 17
        { "click", "Click an element by snapshot ID or CSS selector.",
            externalEffect, browserScript, allThree, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "elementId", elementIdSchema() },
              { "selector", selectorSchema() } },
            {} },
        // 18
        { "click_at", "Click the topmost page element at viewport coordinates.",
            externalEffect, browserScript, { browserOSMCP }, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "x", number("Viewport X coordinate.") },
              { "y", number("Viewport Y coordinate.") } },
            { "x", "y" } },
        // 19
        { "hover", "Dispatch pointer hover events over an element.",
            mutateLocal, browserScript, { browserOSMCP }, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "elementId", elementIdSchema() },
              { "selector", selectorSchema() } },
            {} },
        // 20
        { "focus", "Scroll an element into view and focus it.",
            mutateLocal, browserScript, { browserOSMCP }, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "elementId", elementIdSchema() },
              { "selector", selectorSchema() } },
            {} },
        // 21
        { "fill", "Set an input, textarea, or editable element value and fire input/change events.",
            mutateLocal, browserScript, allThree, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "elementId", elementIdSchema() },
              { "selector", selectorSchema() },
              { "value", string("Text to enter.") },
              { "clear", boolean("Clear the current value first.") } },
            { "value" } },
        // 22
        { "clear", "Clear an input or editable element.",
            mutateLocal, browserScript, { browserOSMCP }, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "elementId", elementIdSchema() },
              { "selector", selectorSchema() } },
            {} },
        // 23
        { "check", "Check a checkbox or radio control.",
            mutateLocal, browserScript, { browserOSMCP }, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "elementId", elementIdSchema() },
              { "selector", selectorSchema() } },
            {} },
        // 24
        { "uncheck", "Uncheck a checkbox.",
            mutateLocal, browserScript, { browserOSMCP }, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "elementId", elementIdSchema() },
              { "selector", selectorSchema() } },
            {} },
        // 25
        { "select_option", "Select one or more options by value or visible text.",
            mutateLocal, browserScript, { browserOSMCP }, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "elementId", elementIdSchema() },
              { "selector", selectorSchema() },
              { "values", stringArray("Option values or visible labels.") } },
            { "values" } },
        // 26
        { "press_key", "Dispatch a key or modifier combination such as Enter or Meta+A.",
            externalEffect, browserScript, allThree, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "key", string("Key or plus-separated modifier combination.") } },
            { "key" } },
        // 27
        { "drag", "Drag from one element or point to another.",
            externalEffect, browserScript, { browserOSMCP }, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "elementId", elementIdSchema() },
              { "selector", selectorSchema() },
              { "targetElementId", string("Destination snapshot element ID.") },
              { "targetSelector", string("Destination CSS selector.") },
              { "x", number("Destination viewport X.") },
              { "y", number("Destination viewport Y.") } },
            {} },
        // 28
        { "scroll", "Scroll the page or an element by pixels.",
            mutateLocal, browserScript, allThree, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "elementId", elementIdSchema() },
              { "selector", selectorSchema() },
              { "direction", string("Direction.", { "up", "down", "left", "right" }) },
              { "amount", number("Distance in CSS pixels.") } },
            {} },
        // 29
        { "upload_file", "Attach local files to a file input and fire its change event.",
            externalEffect, browserScript, { browserOSMCP }, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "elementId", elementIdSchema() },
              { "selector", selectorSchema() },
              { "paths", stringArray("Absolute local file paths.") } },
            { "paths" } },
        // 30
        { "handle_dialog", "Accept or dismiss an open JavaScript dialog, optionally filling its prompt.",
            externalEffect, browserNative, allThree, { pageRead, pageScript },
            { { "pageId", pageIdSchema() },
              { "accept", boolean("Accept when true; dismiss when false.") },
              { "promptText", string("Text for a prompt dialog.") } },
            {} },
        // 31
        { "save_pdf", "Render the page to a PDF file.",
            mutateLocal, browserNative, { browserOSMCP }, { pageRead, screenshot },
            { { "pageId", pageIdSchema() },
              { "path", string("Destination file path.") } },
            { "path" } },
        // 32
        { "save_screenshot", "Capture and save a screenshot to disk.",
            mutateLocal, browserScript, { browserOSMCP }, { pageRead, screenshot },
            { { "pageId", pageIdSchema() },
              { "path", string("Destination file path.") },
              { "fullPage", boolean("Capture the whole document.") },
              { "format", string("Image encoding.", { "png", "jpeg" }) } },
            { "path" } },
        // 33
        { "download_file", "Click a page element to begin its normal WebKit download.",
            externalEffect, browserScript, { browserOSMCP }, { pageRead, pageScript, download },
            { { "pageId", pageIdSchema() },
              { "elementId", elementIdSchema() },
              { "selector", selectorSchema() } },
            {} },
    }, AgentToolOrigin::browser);
}
