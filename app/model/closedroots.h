// Closed shadow roots. A custom element may keep its shadow root closed
// (attachShadow({mode: 'closed'})), which hides it from every page script,
// the app's own too; the browser's DOM domain still sees it. A reading script
// (the outline, a search) counts the custom elements its world has not looked
// into yet and leaves them in the world; the app then asks the browser for
// their closed roots, gives each to the world under its host, and runs the
// script again, which now walks into them as into open ones. Each element is
// looked into once, so a page without closed roots pays for one look at each
// of its custom elements, and a page without custom elements for nothing.
#pragma once

#include "app/model/frames.h"

// Runs a reading script in the frame's element world as runScriptInFrame
// does, and again each time that the world has been given closed roots that
// the custom elements it met hide (nested ones take a further round).
platform::JSON readThroughClosedRoots(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const PageScript& script, cdp::Deadline deadline);
