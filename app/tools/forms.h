// The form tools: fill and clear (typing as a person does, so that the
// page's input listeners see it), check and uncheck (a click only when the
// state differs, then verified), select_option.
#pragma once

#include "app/tools/context.h"

platform::JSON answerFill(AppContext& app, const platform::JSON& arguments);
platform::JSON answerClear(AppContext& app, const platform::JSON& arguments);
platform::JSON answerCheck(AppContext& app, const platform::JSON& arguments);
platform::JSON answerUncheck(AppContext& app, const platform::JSON& arguments);
platform::JSON answerSelectOption(AppContext& app, const platform::JSON& arguments);
