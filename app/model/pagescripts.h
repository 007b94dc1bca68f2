// The JavaScript the app runs in pages for its own requests.
#pragma once

#include <string>

// {url, title, html, text, links, images, metaTags} of the page.
std::string pageInfoScript();

// [document.readyState, location.href, document.title].
std::string pageStateScript();

// Shows the message over the page in a banner that the person can dismiss.
// The banner lives in a shadow root outside the body, so it leaves the page's
// own elements, styles, text and scripts alone.
std::string noticeScript(const std::string& message);

// Scrolls the element that the selector matches into view and gives the
// centre of its box in viewport coordinates ({x, y, width, height}), or null
// when nothing matches.
std::string elementCentreScript(const std::string& selector);

// A drag made of the page's own events, in the page's main world: the
// press at the point of the viewport (pointer and mouse down), as an
// expression whose value is the drag, an object to keep by reference for
// the steps. Pointer capture is kept as the browser keeps it while the drag
// lasts; the release gives the page its own functions back (and a drag
// that is never released does after 15 seconds).
std::string scriptedDragScript(double x, double y);
// The function that takes a drag one step, called on the drag: "move" (the
// first move starts an HTML drag when what was pressed is draggable and the
// page lets it; then drag events, else pointer and mouse moves) or
// "release" (the drop and dragend, or pointer and mouse up). It answers
// whether an HTML drag is under way (at the release: whether it was dropped).
std::string scriptedDragStep(const std::string& step, double x, double y);
