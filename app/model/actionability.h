// Before the app acts on an element as a person would, the element must be
// ready for it: in view, attached, visible, not moving, enabled (for the
// actions that need it) and not covered at its centre, where the pointer
// goes. Nothing in the page tells when that changes, so the app asks again
// every few frames, for a few seconds at most, then fails naming what is
// wrong ("sub-9 is covered by div.modal-backdrop").
#pragma once

#include "app/cdp/input.h"
#include "app/model/elements.h"

#include <functional>

struct Readiness {
    bool enabled = true;   // a disabled element is refused
    bool uncovered = true; // an element under another is refused
    bool still = true;     // an element that moves is waited for (the pointer must meet it)
};

// The element, scrolled into view and ready; throws ToolError naming what
// kept it from being ready. The deadline is for the waiting; the app keeps it
// a few seconds, well inside the call's budget.
ElementState waitUntilActionable(Browser& browser, const PageRecord& page, const ElementTarget& target, const Readiness& readiness, cdp::Deadline deadline);

// A page script that checks the element and acts in one step (for a field,
// which needs no pointer): it answers {"notReady": why, ...} while the element
// is not drawn, and is run again until the deadline; a selector that matches
// nothing yet is looked for again too. Its value once it acted; throws
// ToolError with the last reason when the deadline passed.
using ElementStep = std::function<std::string(const ElementTarget& target, int64_t firstElementNumber)>;
platform::JSON runWhenReady(Browser& browser, const PageRecord& page, const ElementTarget& target, const ElementStep& step, cdp::Deadline deadline);

// The centre of the element's box, in viewport CSS pixels.
cdp::Point centreOf(const ElementState& state);

// How long the app waits for an element to become ready.
constexpr double actionabilitySeconds = 5;
