// One function per terminal verb; each returns the answer's bytes and may
// throw (the verb table turns an exception into an error answer).
#pragma once

#include "app/tools/context.h"

#include <string>

// A terminal command's answer, once the browser is ready. It never waits on
// a dialog: one already open in the focused page is accepted, and so is any
// that opens there while it runs.
using VerbAnswer = std::string (*)(AppContext&, const std::string&);
std::string answerPersonsCommand(AppContext& app, VerbAnswer answer, const std::string& argument);

// The active tab, as the person's command takes it (verbs.cpp): a page an
// agent acted on no longer keeps to that agent's rules, since the person's
// own commands open anything.
PageRecord pageThePersonTakes(Browser& browser);

// Tabs and navigation (verbs_tabs.cpp).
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

// The page in the active tab (verbs_page.cpp, verbs_screenshot.cpp).
std::string answerGet(AppContext& app, const std::string& argument);
std::string answerJS(AppContext& app, const std::string& argument);
std::string answerRealClick(AppContext& app, const std::string& argument);
std::string answerNotify(AppContext& app, const std::string& argument);
std::string answerScreenshot(AppContext& app, const std::string& argument);
