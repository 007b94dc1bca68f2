// The bookmark tools: the store's own (app/store/bookmarks.h), run on the
// app's database.
#pragma once

#include "app/tools/context.h"

platform::JSON answerGetBookmarks(AppContext& app, const platform::JSON& arguments);
platform::JSON answerCreateBookmark(AppContext& app, const platform::JSON& arguments);
platform::JSON answerRemoveBookmark(AppContext& app, const platform::JSON& arguments);
platform::JSON answerUpdateBookmark(AppContext& app, const platform::JSON& arguments);
platform::JSON answerMoveBookmark(AppContext& app, const platform::JSON& arguments);
platform::JSON answerSearchBookmarks(AppContext& app, const platform::JSON& arguments);
