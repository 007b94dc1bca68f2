/*
 * Turns a Page into the JSON object that agents read.
 */
#include "app/model/page.h"

platform::JSON pageJSON(const Page& page)
{
    platform::JSON object = {
        {"pageId", page.pageId},
        {"windowId", page.windowId},
        {"tabId", page.tabId},
        {"index", page.index},
        {"url", page.url},
        {"title", page.title},
        {"active", page.active},
        {"hidden", page.hidden},
        {"incognito", page.incognito},
        {"loading", page.loading},
    };
    // The last two members are left out when unset: no groupId means no group, no crashed means
    // false.
    if (page.groupId)
        object["groupId"] = *page.groupId;
    if (page.crashed)
        object["crashed"] = true;
    return object;
}
