// The capture tools: screenshots of a page for the agent to look at, and
// save_screenshot and save_pdf, whose image or PDF goes back as Base64 for
// corvctl to write at the agent's path (on corvctl's side: the app never
// writes it).
#pragma once

#include "app/tools/context.h"

platform::JSON answerTakeScreenshot(AppContext& app, const platform::JSON& arguments);
platform::JSON answerSavePdf(AppContext& app, const platform::JSON& arguments);
platform::JSON answerSaveScreenshot(AppContext& app, const platform::JSON& arguments);
