// An agent's pages keep to its rules (applink/agentrules.h): a page gets
// the rules of the agent that acts on it, and the pages it opens inherit
// them. The browser holds the page's requests that the rules look at (its
// files; every request when the rules name origins) until the app lets each
// go on or fails it, so a link, a redirect, window.open, a form, a frame or
// a subresource reach only what the rules allow. A refused document is
// counted on the page, for the call that set it off to answer with why.
#pragma once

#include "app/model/browser.h"

#include <optional>
#include <string>

// Gives the page these rules (nothing: none, as for the person's own
// commands) and has the browser hold its requests accordingly. Does nothing
// when the page has them already.
void confinePage(Browser& browser, const std::string& pageId, const std::optional<AgentRules>& rules);

// Why the page may not open the address, or nothing. The app's own start
// page is always open.
std::optional<std::string> openingRefusal(Browser& browser, const PageRecord& page, const std::string& address);
// The same under the rules given.
std::optional<std::string> refusalUnder(Browser& browser, const std::optional<AgentRules>& rules, const std::string& address);

// Has the browser hold the page's requests as its record now says: every
// request when its rules name origins, its files while it shows a file or
// is being taken to one, else none. For a page just attached, before it runs.
void holdRequestsAsRecorded(Browser& browser, const std::string& pageId);

// The app is about to take the page to the address (a load, a step in its
// history): a file's requests are held from the first.
void prepareOpening(Browser& browser, const std::string& pageId, const std::string& address);

// A new document committed at the address in the page's main frame; the
// record as it was before.
void documentCommitted(Browser& browser, const PageRecord& before, const std::string& address);

// A frame of another site just attached to the page, waiting to run: its
// requests are held when the page's all are.
void interceptFrame(Browser& browser, const PageRecord& page, const std::string& sessionId);

// Fetch.requestPaused: the request goes on, or fails when the page's rules
// refuse its address (on the event thread: answers are posted).
void decidePausedRequest(Browser& browser, const platform::JSON& params, const std::string& sessionId);
