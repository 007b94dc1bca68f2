// The input tools: the pointer, the keyboard and the wheel, through the
// browser's own input events (trusted, in a person's order), each answer
// telling what the action set off (model/actions.h).
#pragma once

#include "app/tools/context.h"

platform::JSON answerPressKey(AppContext& app, const platform::JSON& arguments);
