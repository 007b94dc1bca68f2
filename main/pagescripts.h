// Programs that the terminal commands run in the page of the active tab.
#pragma once

#include "applink/applink.h"
#include "platform/json.h"

#include <string>
#include <string_view>

// Runs the program in the active tab and returns the app's answer object;
// any failure ends the run with status 1.
platform::JSON runJS(const AppLink& link, const std::string& script, double timeoutSeconds = 15);

// The snapshot program: its result is the page outline as text.
extern const std::string_view snapshotJS;

// A program that clicks the element the selector matches, or throws naming it.
std::string clickJS(const std::string& selector);
// A program that sets the element's value and fires "input" then "change".
std::string typeJS(const std::string& selector, const std::string& value);
