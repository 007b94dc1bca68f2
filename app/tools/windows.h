// The window tools: listing, creating (shown or hidden), activating and
// closing the app's windows.
#pragma once

#include "app/tools/context.h"

platform::JSON answerListWindows(AppContext& app, const platform::JSON& arguments);
platform::JSON answerCreateWindow(AppContext& app, const platform::JSON& arguments);
platform::JSON answerCreateHiddenWindow(AppContext& app, const platform::JSON& arguments);
platform::JSON answerActivateWindow(AppContext& app, const platform::JSON& arguments);
platform::JSON answerCloseWindow(AppContext& app, const platform::JSON& arguments);
