/*
 * Answers the bookmark tools by running the matching store function through the browser's store
 * and handing its JSON back unchanged.
 */
#include "app/tools/bookmarks.h"

#include "app/store/bookmarks.h"

using platform::JSON;

namespace {

// Takes a plain function pointer, so each store function must have this exact signature. The
// lambda borrows tool and arguments by reference, which both outlive the call.
JSON onStore(AppContext& app, JSON (*tool)(Store&, const JSON&), const JSON& arguments)
{
    return app.browser.store.call([&](Store& store) { return tool(store, arguments); });
}

} // namespace

JSON answerGetBookmarks(AppContext& app, const JSON& arguments)
{
    return onStore(app, getBookmarks, arguments);
}

JSON answerCreateBookmark(AppContext& app, const JSON& arguments)
{
    return onStore(app, createBookmark, arguments);
}

JSON answerRemoveBookmark(AppContext& app, const JSON& arguments)
{
    return onStore(app, removeBookmark, arguments);
}

JSON answerUpdateBookmark(AppContext& app, const JSON& arguments)
{
    return onStore(app, updateBookmark, arguments);
}

JSON answerMoveBookmark(AppContext& app, const JSON& arguments)
{
    return onStore(app, moveBookmark, arguments);
}

JSON answerSearchBookmarks(AppContext& app, const JSON& arguments)
{
    return onStore(app, searchBookmarks, arguments);
}
