// The scripts that the agent's tools run in a page, to be evaluated by value
// in an isolated world of its top frame (they share the page's DOM, not its
// globals): always the same named world (Page.createIsolatedWorld with one
// worldName), since the element IDs live in that world's globals. Each function returns one JavaScript expression, its arguments
// placed in it as JSON; the expression's value is one JSON-able result that
// the tool layer completes with "ok", "pageId", "url" and "title", or an
// object {"error": text} that says what went wrong and what to do.
//
// Element IDs ("sub-N") live in the top window of that world, one registry
// per document: a snapshot, a search or a resolved selector gives an element
// its ID, the element keeps it while it stays in the page (open shadow roots
// and same-origin frames included), and numbers only grow. When the document
// is replaced the world starts empty, so the old IDs are refused. So that a
// new document never gives the old numbers out again, the scripts that give
// IDs take firstElementNumber (where a new document's numbering starts) and
// answer "nextElementNumber": the tool layer keeps the largest it has seen
// for the page, passes it in, and drops that member from the agent's answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Long texts (an outline, the content, HTML) are cut at this many
// characters, and the answer then says "truncated": true.
constexpr size_t agentTextLimit = 50000;

// The element an input or reading tool works on: elementId first, else the
// first match of the CSS selector; an empty member was not given.
struct ElementTarget {
    std::string elementId;
    std::string selector;
    bool operator==(const ElementTarget&) const = default;
};

// Each expression above and below is a function called with its arguments:
// the function's text is the same for every call of one script, so a world
// can keep it and be sent only the call. Its parts: the function and the
// arguments (JSON); nothing for an expression of another shape.
struct ScriptParts {
    std::string function;
    std::string arguments;
    bool operator==(const ScriptParts&) const = default;
};
std::optional<ScriptParts> partsOf(const std::string& expression);

// {"snapshot": the outline, "nextElementNumber", "truncated"?}.
std::string snapshotScript(int64_t firstElementNumber = 1, size_t maxCharacters = agentTextLimit);
// The same plus "elements": [{"id","role","name","tag","value","states","box"}],
// boxes in the top viewport's CSS pixels.
std::string enhancedSnapshotScript(int64_t firstElementNumber = 1, size_t maxCharacters = agentTextLimit);

// {"content": Markdown of the main content, "truncated"?}.
std::string pageContentScript(size_t maxCharacters = agentTextLimit);
// {"links": [{"text","url"}]}: absolute, each address once, no javascript:.
std::string pageLinksScript();
// {"html", "truncated"?}: the first match's outer HTML, or the document's
// when the selector is empty.
std::string domScript(const std::string& selector, size_t maxCharacters = agentTextLimit);
// {"matches": [{"id","tag","text","selector"}], "total", "nextElementNumber"};
// mode is "text", "css" or "xpath".
std::string searchDOMScript(const std::string& query, const std::string& mode = "text", int limit = 20, int64_t firstElementNumber = 1);

// The element itself, for the tool layer to hold by reference (evaluate it
// without returnByValue), or a string: the error to answer.
std::string elementScript(const ElementTarget& target, int64_t firstElementNumber = 1);
// {"element": {"id","role","name","tag","value","states","box"}, "visible",
// "inViewport", "coveredBy"?, "nextElementNumber"} or {"error"}. With scroll, the element is
// first scrolled to the middle of the view; "coveredBy" names what is drawn
// over the centre of its box ("div.modal-backdrop", or its ID).
std::string describeElementScript(const ElementTarget& target, bool scroll = false, int64_t firstElementNumber = 1);

// {"element": {"id","role","name"} or null, "nextElementNumber"}: what is
// drawn topmost at the point of the top viewport (CSS pixels), or the
// nearest ancestor of it that a person can act on.
std::string elementAtPointScript(double x, double y, int64_t firstElementNumber = 1);
// The same for the element that has the focus, the one keys go to.
std::string focusedElementScript(int64_t firstElementNumber = 1);

// A press made of the page's own events at a point of a frame's viewport
// (press.js), for pages where the browser's own press would bring their
// window forward: {"descend": {"slot","x","y"}, "reached"} when the point
// falls in a frame of another origin (ask that frame next), {"error"} when
// the press would land elsewhere than expectedId (or on nothing), else
// {"pressed": true} once sent (or {"reached": true} without dispatch).
struct ScriptedPress {
    double x = 0;           // in this frame's viewport
    double y = 0;
    double atX = 0;         // in the top viewport, for messages
    double atY = 0;
    std::string expectedId; // the element aimed at; empty: anything
    bool expectedHere = false; // this frame's document gave expectedId out
    bool reached = false;   // a frame around this one lies inside it
    bool dispatch = true;
};
std::string scriptedPressScript(const ScriptedPress& press, int64_t firstElementNumber = 1);
// After a press the browser made: {} when the first press that the
// window of elementId got after pressesSeen (describeElementScript's count)
// landed on it or inside it, else {"error"} naming what got it.
std::string pressReachedScript(const std::string& elementId, int64_t pressesSeen, double atX, double atY);

// Scrolling with the wheel: where to turn it and how far, {"x","y","deltaX",
// "deltaY","room","element"?,"nextElementNumber"} (an empty target: the page;
// amount: CSS pixels, most of the box's view when not given; room: how far
// the box can still go that way); then, as the wheel's scrolling goes on,
// where the box is, {"scrollX","scrollY","moved"}. Both in the same world.
std::string scrollPrepareScript(const ElementTarget& target, const std::string& direction, std::optional<double> amount, int64_t firstElementNumber = 1);
std::string scrollPositionScript();

// The page-side steps of the input tools (act.js), each {"error"} when the
// element does not fit it:
// {"mode": "type", "hasContent", "element"} with the field in view, the focus
// in it and its content selected (clear) or the caret at its end, for the app
// to type into at once (change fires when that typing has gone in; "richText"
// when the field is an editable element, whose editor wants keys); {"mode":
// "set", "value", "element"} for the inputs whose value is set whole (dates,
// numbers, colours, ranges), input and change fired; or {"notReady",
// "element"} while the field is not drawn. "element" is {"id","role","name"}.
std::string fillPrepareScript(const ElementTarget& target, const std::string& value, bool clear, int64_t firstElementNumber = 1);
// {"kind": "checkbox" or "radio", "checked"}.
std::string checkStateScript(const ElementTarget& target, int64_t firstElementNumber = 1);
// Selects the options whose value or visible text is given, fires input and
// change; {"selected": [{"value","label"}]}.
std::string selectOptionsScript(const ElementTarget& target, const std::vector<std::string>& values, int64_t firstElementNumber = 1);
// {"focused"}.
std::string focusScript(const ElementTarget& target, int64_t firstElementNumber = 1);
// {} when the element is a file input that takes that many files;
// {"notFileInput": "sub-4 is a button \"Browse\""} for another element.
std::string fileInputScript(const ElementTarget& target, size_t count, int64_t firstElementNumber = 1);
// {"draggable"}: whether pressing on it and moving starts an HTML drag.
std::string draggableScript(const ElementTarget& target, int64_t firstElementNumber = 1);

// A promise of the page come to rest after an agent's action (settle.js): it
// waits for the animations the action began (actedAt: milliseconds since the
// epoch), within boundMilliseconds, and counts the page at rest once that
// many frames in a row began none (0: one look, at once); {"waitedFor",
// "timedOut"?}.
// drawn: the page draws frames (a page in a minimised window draws none,
// and a frame's time stands for each there).
std::string settleScript(double actedAt, double boundMilliseconds, int quietFrames, bool drawn = true);
