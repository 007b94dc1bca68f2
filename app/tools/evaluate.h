// evaluate_script: an agent's JavaScript in an isolated world of the page.
#pragma once

#include "app/tools/context.h"

platform::JSON answerEvaluateScript(AppContext& app, const platform::JSON& arguments);
