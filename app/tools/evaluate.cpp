// evaluate_script runs in an isolated world that shares the page's DOM but
// not its globals, so the page's own scripts cannot see or spoil the agent's,
// and the agent's variables stay there for the life of the document.
#include "app/tools/evaluate.h"

#include "app/model/evaluation.h"
#include "app/tools/answers.h"

#include <cmath>

using platform::JSON;

JSON answerEvaluateScript(AppContext& app, const JSON& arguments)
{
    PageRecord page = pageOrFocused(app.browser, stringArgument(arguments, "pageId"));
    Evaluation evaluation;
    try {
        evaluation = evaluateInWorld(app.browser, page, agentWorld, *stringArgument(arguments, "script"), cdp::after(app.budgets.script));
    } catch (const cdp::Error& error) {
        if (error.failure != cdp::Failure::timedOut)
            throw;
        throw ToolError("the script did not finish within " + std::to_string(std::lround(app.budgets.script))
            + " seconds; a promise that never settles, or a loop, keeps it running");
    }
    if (!evaluation.succeeded)
        return {{"error", evaluation.error}};
    return {{"ok", true}, {"result", evaluation.value}};
}
