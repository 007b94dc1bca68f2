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

// A click at the point of the viewport (CSS pixels) made of the page's own
// events: pointer and mouse down, the focus, up, click, on the element there
// (inside frames of the same origin too). True when an element was there.
std::string scriptedClickScript(double x, double y);

// One step of a drag made of the page's own events, at the point of the
// viewport: "press" (pointer and mouse down), "move" (the first move starts
// an HTML drag when what was pressed is draggable and the page lets it;
// then drag events, else pointer and mouse moves), "release" (the drop and
// dragend, or pointer and mouse up). Pointer capture is kept as the browser
// keeps it. Each answers whether an HTML drag is under way (at the release:
// whether it was dropped).
std::string scriptedDragScript(const std::string& step, double x, double y);
