#include "app/tools/history.h"

#include "app/store/history.h"

using platform::JSON;

namespace {

// Visits reported before the call are in the database before it reads or deletes.
JSON onStore(AppContext& app, const std::function<JSON(Store&)>& run)
{
    app.browser.visits.flush();
    return app.browser.store.call(run);
}

} // namespace

JSON answerSearchHistory(AppContext& app, const JSON& arguments)
{
    return onStore(app, [&](Store& store) { return searchHistory(store, arguments); });
}

JSON answerGetRecentHistory(AppContext& app, const JSON& arguments)
{
    return onStore(app, [&](Store& store) { return getRecentHistory(store, arguments); });
}

JSON answerDeleteHistoryURL(AppContext& app, const JSON& arguments)
{
    return onStore(app, [&](Store& store) { return deleteHistoryURL(store, arguments); });
}

JSON answerDeleteHistoryRange(AppContext& app, const JSON& arguments)
{
    return onStore(app, [&](Store& store) { return deleteHistoryRange(store, arguments); });
}
