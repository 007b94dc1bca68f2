// The capture tools: screenshots of a page for the agent to look at.
#pragma once

#include "app/tools/context.h"

platform::JSON answerTakeScreenshot(AppContext& app, const platform::JSON& arguments);
