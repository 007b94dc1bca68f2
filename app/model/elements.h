// Elements: the IDs ("sub-N") that the agent page scripts give a page's
// elements, and finding an element again by ID or selector for the reading
// and input tools.
//
// The scripts (app/scripts/agentscripts.h) keep the IDs in the globals of one
// isolated world of the page, the app's own (appWorld), which lives exactly
// as long as the document; running them always in that world is what keeps
// an element's ID from one snapshot to the next. The page's record keeps the
// next number (PageRecord::nextElementNumber): a new document's numbering
// starts there, so a number is never given out twice in a page, and an ID of
// a replaced document is refused instead of finding some other element.
#pragma once

#include "app/model/browser.h"
#include "app/model/frames.h"
#include "app/scripts/agentscripts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Runs the page script in the page's element world and gives its JSON value,
// with "nextElementNumber" taken out (and kept in the page's record). A
// script that answers {"error": text}, or throws, fails with ToolError(text).
platform::JSON runPageScript(Browser& browser, const PageRecord& page, const PageScript& script, cdp::Deadline deadline);

// The same in the frame whose document gave the target its ID (the main
// frame for a selector): the scripts that act on one element.
platform::JSON runElementScript(Browser& browser, const PageRecord& page, const ElementTarget& target, const PageScript& script, cdp::Deadline deadline);

// In the top viewport's CSS pixels.
struct ElementBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ElementBox&) const = default;
};

// What an input tool needs to know about its element before acting.
struct ElementState {
    platform::JSON element; // {"id","role","name","tag","value","states","box"}
    ElementBox box;
    bool visible = false;    // drawn, with a box of some size, in frames that are drawn
    bool inViewport = false; // the centre of its box is inside the viewport
    std::string coveredBy;   // what is drawn over that centre ("div.modal-backdrop", "sub-9"), or empty
    int64_t pressesSeen = 0; // the presses its window had got, for asking after one what it reached
    bool operator==(const ElementState&) const = default;
};

// Finds the element (elementId first, else the selector's first match; it
// gets an ID if it had none) and describes it; with scroll, it is first
// scrolled to the middle of the view. A clear ToolError when there is no
// such element: a removed element, an ID of an earlier document, a selector
// that matches nothing or is not valid, neither given.
ElementState describeElement(Browser& browser, const PageRecord& page, const ElementTarget& target, bool scroll, cdp::Deadline deadline);

// {"id","role","name"}: how an answer names the element acted on.
platform::JSON elementSummary(const ElementState& state);

// The element as a remote object of the element world, for the DOM, Input
// and Runtime calls that take an objectId. The browser keeps the object until
// the last copy of this goes.
struct HeldElement {
    std::string elementId; // "sub-N"
    std::string sessionId; // of the page
    std::string objectId;
    std::shared_ptr<void> keeper; // lets go of the object in the browser when the last copy goes
};

// Finds the element as describeElement does and holds it; the same errors.
HeldElement holdElement(Browser& browser, const PageRecord& page, const ElementTarget& target, cdp::Deadline deadline);

// Calls the function with the element as this (and no arguments) in its
// world, and gives its value by value; a thrown exception fails with
// ToolError(its message).
platform::JSON callOnElement(Browser& browser, const HeldElement& element, const std::string& functionDeclaration, cdp::Deadline deadline);
