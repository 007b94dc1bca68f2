// The tab group tools: listing groups, grouping pages, retitling and
// recolouring a group, ungrouping pages and closing a group with its pages.
#pragma once

#include "app/tools/context.h"

platform::JSON answerListTabGroups(AppContext& app, const platform::JSON& arguments);
platform::JSON answerGroupTabs(AppContext& app, const platform::JSON& arguments);
platform::JSON answerUpdateTabGroup(AppContext& app, const platform::JSON& arguments);
platform::JSON answerUngroupTabs(AppContext& app, const platform::JSON& arguments);
platform::JSON answerCloseTabGroup(AppContext& app, const platform::JSON& arguments);
