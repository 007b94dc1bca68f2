// The page as agents read it, frames of other origins included: the outline
// of take_snapshot and the matches of search_dom, each put together from the
// page scripts' answers in the main frame and in each frame that they could
// not reach from there, in the frame's place.
#pragma once

#include "app/model/browser.h"

#include <string>

// {"snapshot", "elements"? (with enhanced), "truncated"?}: a frame's
// document goes after its frame's line, one level deeper, and the boxes of
// its elements are in the top viewport.
platform::JSON pageOutline(Browser& browser, const PageRecord& page, bool enhanced, cdp::Deadline deadline);

// Makes the page's element world ready for an outline and keeps the outline
// script there, so that an agent's first snapshot of a loaded document does
// not pay for making the world and compiling the script. Quiet when the page
// has gone or does not answer within the seconds given.
void prepareOutline(Browser& browser, const std::string& pageId, double seconds = 2);

// {"matches", "total"}: the main frame's matches first, then each frame's,
// up to limit in all.
platform::JSON searchPage(Browser& browser, const PageRecord& page, const std::string& query, const std::string& mode, int limit, cdp::Deadline deadline);
