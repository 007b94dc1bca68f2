#include "app/tools/history.h"

#include "app/store/history.h"

using platform::JSON;

namespace {

// Visits reported before the call are in the database before it reads or
// deletes, unless writing them outlasts the call's budget (the browser or the
// database holds a write up). A search then answers with what is stored; a
// deletion is refused, since a visit written after it would bring back what
// the agent deleted.
enum class Pending { answerWithStored, refuse };

JSON onStore(AppContext& app, Pending pending, const std::function<JSON(Store&)>& run)
{
    if (!app.browser.visits.flush(cdp::after(app.budgets.load)) && pending == Pending::refuse)
        throw ToolError("history is still being written (the browser or the database is slow to answer); nothing was deleted; call again in a moment");
    return app.browser.store.call(run);
}

} // namespace

JSON answerSearchHistory(AppContext& app, const JSON& arguments)
{
    return onStore(app, Pending::answerWithStored, [&](Store& store) { return searchHistory(store, arguments); });
}

JSON answerGetRecentHistory(AppContext& app, const JSON& arguments)
{
    return onStore(app, Pending::answerWithStored, [&](Store& store) { return getRecentHistory(store, arguments); });
}

JSON answerDeleteHistoryURL(AppContext& app, const JSON& arguments)
{
    return onStore(app, Pending::refuse, [&](Store& store) { return deleteHistoryURL(store, arguments); });
}

JSON answerDeleteHistoryRange(AppContext& app, const JSON& arguments)
{
    return onStore(app, Pending::refuse, [&](Store& store) { return deleteHistoryRange(store, arguments); });
}
