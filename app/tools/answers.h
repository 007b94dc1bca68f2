// The app's answers: compact JSON from the platform's writer.
#pragma once

#include "app/model/actions.h"
#include "app/model/browser.h"
#include "app/toolerror.h"
#include "platform/json.h"

#include <optional>
#include <string>

std::string okAnswer();                              // {"ok":true}
std::string errorAnswer(const std::string& message); // {"error":message}
std::string jsonAnswer(const platform::JSON& value);

// The error's text as the caller is told it, with what to do next in the
// tools' own words.
std::string failureText(const ToolError& error);
// What a call on a crashed page is told.
std::string crashedPageMessage(const std::string& pageId);

// {"pageId","windowId","tabId","index","url","title","active","hidden","incognito","loading"},
// "groupId" when grouped, and "crashed": true from a crash until the page loads anew.
platform::JSON pageJSON(const Page& page);
// {"type","message","defaultPrompt"}
platform::JSON dialogJSON(const Dialog& dialog);
// What an action set off, as members of its answer: "navigated" and "page",
// "pageClosed", "newPage", "dialog".
void addConsequences(Browser& browser, platform::JSON& answer, const Consequences& consequences);

// Reading a tool's arguments, which the catalog's schema has already checked:
// a member of the right type, or nothing when it is absent.
std::optional<std::string> stringArgument(const platform::JSON& arguments, const char* name);
std::optional<bool> booleanArgument(const platform::JSON& arguments, const char* name);
std::optional<double> numberArgument(const platform::JSON& arguments, const char* name);
