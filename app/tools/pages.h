// The page tools: finding, opening, loading, showing, moving and closing pages.
#pragma once

#include "app/tools/context.h"

// Declares the handlers that registry.cpp lists under their tool names. They share the ToolHandler
// signature: JSON arguments in, a JSON answer out. Only answerNavigatePage is registered as acting
// in the page, so an open dialog holds up that one alone.
platform::JSON answerGetActivePage(AppContext& app, const platform::JSON& arguments);
platform::JSON answerListPages(AppContext& app, const platform::JSON& arguments);
platform::JSON answerNavigatePage(AppContext& app, const platform::JSON& arguments);
platform::JSON answerNewPage(AppContext& app, const platform::JSON& arguments);
platform::JSON answerNewHiddenPage(AppContext& app, const platform::JSON& arguments);
platform::JSON answerShowPage(AppContext& app, const platform::JSON& arguments);
platform::JSON answerMovePage(AppContext& app, const platform::JSON& arguments);
platform::JSON answerClosePage(AppContext& app, const platform::JSON& arguments);
