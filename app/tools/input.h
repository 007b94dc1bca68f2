// The pointer, keyboard and wheel tools: click, click_at, hover, focus,
// press_key, drag and scroll, through the browser's own input events
// (trusted, in a person's order). Each answer names the element acted on and
// tells what the action set off (model/actions.h).
#pragma once

#include "app/tools/context.h"

platform::JSON answerClick(AppContext& app, const platform::JSON& arguments);
platform::JSON answerClickAt(AppContext& app, const platform::JSON& arguments);
platform::JSON answerHover(AppContext& app, const platform::JSON& arguments);
platform::JSON answerFocus(AppContext& app, const platform::JSON& arguments);
platform::JSON answerPressKey(AppContext& app, const platform::JSON& arguments);
platform::JSON answerDrag(AppContext& app, const platform::JSON& arguments);
platform::JSON answerScroll(AppContext& app, const platform::JSON& arguments);
