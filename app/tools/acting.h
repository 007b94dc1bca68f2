// What the input tools share: the element an agent names, the page scripts
// they run, and the answer that names the element acted on and tells what
// the action set off. Each tool takes its load deadline when the call
// begins, so that waiting for the element and for what the action set off
// share one budget.
#pragma once

#include "app/model/actionability.h"
#include "app/model/actions.h"
#include "app/model/input.h"
#include "app/tools/context.h"

// elementId and selector (or the two names given) of the arguments.
ElementTarget elementTarget(const platform::JSON& arguments, const char* idName = "elementId", const char* selectorName = "selector");

// The element as its ID names it, once it is known.
ElementTarget byId(const ElementState& state);

// A page script's value, within a few seconds (runPageScript of model/elements.h).
platform::JSON runStep(Browser& browser, const PageRecord& page, const PageScript& script);

// The same for a script that acts on the target's element, in its frame.
platform::JSON runElementStep(Browser& browser, const PageRecord& page, const ElementTarget& target, const PageScript& script);

// {"ok":true,"element":{"id","role","name"}} and the members for what the action set off.
platform::JSON actionAnswer(Browser& browser, const ElementState& element, const Consequences& consequences);
platform::JSON actionAnswer(Browser& browser, const platform::JSON& elementSummary, const Consequences& consequences);


// A press aimed at the element, as the actionability check left it.
PressAim aimAt(const ElementState& element);

// Judges a press the browser made (confirmPress) when it left the page in
// place: a navigation or a dialog took the document the app would ask.
void confirmPressIfInPlace(Browser& browser, const PageRecord& page, const Press& press, const Consequences& consequences);

// Clicks the centre of the element as a person does, in a page that behaves
// as focused; what the click set off, a load followed until the deadline.
// A click that lands elsewhere than the element fails, naming what got it.
Consequences clickElement(AppContext& app, const PageRecord& page, const ElementState& element, cdp::Deadline loadDeadline);
