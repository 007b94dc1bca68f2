// The reading tools: the page's outline with element IDs, its main content
// as Markdown, its links, its HTML and a search of its DOM. Each runs one of
// the agent page scripts in the page's element world (model/elements.h).
#pragma once

#include "app/tools/context.h"

platform::JSON answerTakeSnapshot(AppContext& app, const platform::JSON& arguments);
platform::JSON answerTakeEnhancedSnapshot(AppContext& app, const platform::JSON& arguments);
platform::JSON answerGetPageContent(AppContext& app, const platform::JSON& arguments);
platform::JSON answerGetPageLinks(AppContext& app, const platform::JSON& arguments);
platform::JSON answerGetDOM(AppContext& app, const platform::JSON& arguments);
platform::JSON answerSearchDOM(AppContext& app, const platform::JSON& arguments);
