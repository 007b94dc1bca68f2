// One function per request verb; each returns the answer's bytes and may throw
// (the dispatcher turns an exception into an error answer).
#pragma once

#include "app/requests.h"

#include <string>

// Tabs and navigation.
std::string answerOpen(AppContext& app, const std::string& argument);
std::string answerSearch(AppContext& app, const std::string& argument);
std::string answerBack(AppContext& app, const std::string& argument);
std::string answerForward(AppContext& app, const std::string& argument);
std::string answerReload(AppContext& app, const std::string& argument);
std::string answerNew(AppContext& app, const std::string& argument);
std::string answerClose(AppContext& app, const std::string& argument);
std::string answerFocus(AppContext& app, const std::string& argument);
std::string answerSwitch(AppContext& app, const std::string& argument);
std::string answerTabs(AppContext& app, const std::string& argument);
std::string answerWait(AppContext& app, const std::string& argument);

// The page in the active tab.
std::string answerGet(AppContext& app, const std::string& argument);
std::string answerJS(AppContext& app, const std::string& argument);
std::string answerRealClick(AppContext& app, const std::string& argument);
std::string answerNotify(AppContext& app, const std::string& argument);
std::string answerScreenshot(AppContext& app, const std::string& argument);

// Agent tool calls.
std::string answerAgent(AppContext& app, const std::string& argument);
