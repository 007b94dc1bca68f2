// The history tools: the store's own (app/store/history.h), run on the app's
// database, which the browser's navigations fill (model/visits.h).
#pragma once

#include "app/tools/context.h"

platform::JSON answerSearchHistory(AppContext& app, const platform::JSON& arguments);
platform::JSON answerGetRecentHistory(AppContext& app, const platform::JSON& arguments);
platform::JSON answerDeleteHistoryURL(AppContext& app, const platform::JSON& arguments);
platform::JSON answerDeleteHistoryRange(AppContext& app, const platform::JSON& arguments);
