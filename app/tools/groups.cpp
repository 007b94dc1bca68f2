// The tab group tools. Groups are the app's own (model/groups.h); grouping
// pages also arranges them as a person's browser does: pages from another
// window move to the group's window, and the group's pages sit side by side
// in its tab order. Every argument is checked before anything changes.
#include "app/tools/groups.h"

#include "app/model/tabs.h"
#include "app/tools/answers.h"

#include <algorithm>
#include <limits>

using platform::JSON;

namespace {

std::vector<std::string> pageIdList(const JSON& arguments)
{
    std::vector<std::string> pageIds;
    for (const JSON& pageId : arguments.value("pageIds", JSON::array())) {
        std::string id = pageId.get<std::string>();
        if (std::find(pageIds.begin(), pageIds.end(), id) == pageIds.end())
            pageIds.push_back(id);
    }
    return pageIds;
}

// The pages, each of which must be open.
std::vector<std::string> openPages(Browser& browser, const JSON& arguments, const char* forWhat)
{
    std::vector<std::string> pageIds = pageIdList(arguments);
    if (pageIds.empty())
        throw ToolError(std::string("pageIds is empty; name the pages ") + forWhat + " (list_pages names them)");
    for (const std::string& pageId : pageIds)
        pageById(browser, pageId);
    return pageIds;
}

std::optional<std::string> colorArgument(const JSON& arguments)
{
    std::optional<std::string> text = stringArgument(arguments, "color");
    if (!text)
        return std::nullopt;
    std::optional<std::string> color = normalizedColor(*text);
    if (!color)
        throw ToolError("color \"" + *text + "\" is not a hex color; give \"#RRGGBB\", such as \"#007AFF\"");
    return color;
}

// The group, its pages in tab order.
GroupRecord groupById(Browser& browser, const std::string& groupId)
{
    std::optional<GroupRecord> group = browser.model.groupInTabOrder(groupId);
    if (!group)
        throw ToolError("there is no tab group " + groupId + "; list_tab_groups names the groups");
    return *group;
}

// A windowId given beside a group must be the group's own.
void requireGroupWindow(Browser& browser, const GroupRecord& group, const JSON& arguments)
{
    std::optional<std::string> windowId = stringArgument(arguments, "windowId");
    if (windowId && *windowId != group.windowId) {
        windowOrFocused(browser, windowId);
        throw ToolError("tab group " + group.groupId + " is in window " + group.windowId + ", not in " + *windowId);
    }
}

// {"groupId","windowId","title","color","pageIds"}, of a group read in tab order.
JSON groupJSON(const GroupRecord& group)
{
    return {{"groupId", group.groupId}, {"windowId", group.windowId}, {"title", group.title}, {"color", group.color}, {"pageIds", group.pageIds}};
}

// The answer to a change of the group: the group as the model has it once
// the change is done, since its pages may close meanwhile and take it along.
JSON changedGroupAnswer(Browser& browser, const std::string& groupId)
{
    std::optional<GroupRecord> group = browser.model.groupInTabOrder(groupId);
    if (!group)
        throw ToolError("tab group " + groupId + " closed meanwhile");
    return {{"ok", true}, {"group", groupJSON(*group)}};
}

// Puts the members side by side in their window's tab order, from where the
// first of them is: the ones already there in their order, then the joining
// ones in the order given.
void arrangeSideBySide(Browser& browser, const std::vector<std::string>& members)
{
    size_t start = std::numeric_limits<size_t>::max();
    for (const std::string& pageId : members) {
        if (std::optional<Placement> placement = browser.model.placement(pageId))
            start = std::min(start, placement->index);
    }
    for (size_t offset = 0; offset < members.size(); ++offset)
        browser.model.movePage(members[offset], start + offset);
}

} // namespace

JSON answerListTabGroups(AppContext& app, const JSON& arguments)
{
    std::optional<std::string> windowId = stringArgument(arguments, "windowId");
    if (windowId)
        windowOrFocused(app.browser, windowId);
    JSON groups = JSON::array();
    for (const GroupRecord& group : app.browser.model.groupsInTabOrder()) {
        if (!windowId || group.windowId == *windowId)
            groups.push_back(groupJSON(group));
    }
    return {{"ok", true}, {"groups", groups}};
}

JSON answerGroupTabs(AppContext& app, const JSON& arguments)
{
    Browser& browser = app.browser;
    std::vector<std::string> pageIds = openPages(browser, arguments, "to group");
    std::optional<std::string> color = colorArgument(arguments);
    std::optional<std::string> title = stringArgument(arguments, "title");
    std::optional<std::string> groupId = stringArgument(arguments, "groupId");
    std::optional<GroupRecord> existing;
    std::string windowId;
    if (groupId) {
        existing = groupById(browser, *groupId);
        requireGroupWindow(browser, *existing, arguments);
        windowId = existing->windowId;
    } else if (std::optional<std::string> named = stringArgument(arguments, "windowId")) {
        windowId = windowOrFocused(browser, named);
    } else {
        windowId = windowOrFocused(browser, std::nullopt);
    }

    for (const std::string& pageId : pageIds)
        movePageToWindow(browser, pageId, windowId);
    std::vector<std::string> members = existing ? existing->pageIds : std::vector<std::string>();
    std::stable_sort(members.begin(), members.end(), [&](const std::string& a, const std::string& b) {
        std::optional<Placement> first = browser.model.placement(a), second = browser.model.placement(b);
        return (first ? first->index : 0) < (second ? second->index : 0);
    });
    for (const std::string& pageId : pageIds) {
        if (std::find(members.begin(), members.end(), pageId) == members.end())
            members.push_back(pageId);
    }
    arrangeSideBySide(browser, members);

    if (existing) {
        if (!browser.model.addToGroup(existing->groupId, pageIds))
            throw ToolError("tab group " + existing->groupId + " closed meanwhile; group the pages again without groupId");
        if (title || color)
            browser.model.updateGroup(existing->groupId, title, color);
        return changedGroupAnswer(browser, existing->groupId);
    }
    std::optional<GroupRecord> made = browser.model.createGroup(windowId, pageIds, title.value_or(""), color);
    if (!made)
        throw ToolError("the pages closed or left window " + windowId + " before they were grouped; list_pages names the open pages");
    return changedGroupAnswer(browser, made->groupId);
}

JSON answerUpdateTabGroup(AppContext& app, const JSON& arguments)
{
    Browser& browser = app.browser;
    GroupRecord group = groupById(browser, *stringArgument(arguments, "groupId"));
    requireGroupWindow(browser, group, arguments);
    std::optional<std::string> color = colorArgument(arguments);
    std::optional<std::string> title = stringArgument(arguments, "title");
    if (!title && !color)
        throw ToolError("update_tab_group needs a title, a color or both");
    browser.model.updateGroup(group.groupId, title, color);
    return changedGroupAnswer(browser, group.groupId);
}

JSON answerUngroupTabs(AppContext& app, const JSON& arguments)
{
    Browser& browser = app.browser;
    std::vector<std::string> pageIds = openPages(browser, arguments, "to ungroup");
    if (std::optional<std::string> windowId = stringArgument(arguments, "windowId"))
        windowOrFocused(browser, windowId);
    for (const std::string& pageId : pageIds) {
        if (std::optional<std::string> groupId = browser.model.groupOf(pageId)) {
            if (std::optional<GroupRecord> group = browser.model.group(*groupId))
                requireGroupWindow(browser, *group, arguments);
        }
    }
    browser.model.ungroup(pageIds);
    return {{"ok", true}, {"pageIds", pageIds}};
}

JSON answerCloseTabGroup(AppContext& app, const JSON& arguments)
{
    Browser& browser = app.browser;
    GroupRecord group = groupById(browser, *stringArgument(arguments, "groupId"));
    requireGroupWindow(browser, group, arguments);
    std::vector<std::string> closing;
    for (const std::string& id : group.pageIds) {
        if (!browser.model.page(id))
            continue;
        closePage(browser, id, browser.startAddress);
        closing.push_back(id);
    }
    ClosedPages outcome = closedPages(browser, closing);
    if (!outcome.stayed.empty()) {
        return {{"error", "the browser did not close page " + outcome.stayed.front() + " of tab group " + group.groupId + " in time; list_tab_groups shows what is left"},
            {"closedPageIds", outcome.closed}};
    }
    JSON answer = {{"ok", true}, {"groupId", group.groupId}, {"closedPageIds", outcome.closed}};
    // A page asks whether to leave: it and its group stay until the dialog is accepted.
    if (outcome.held) {
        answer["pageId"] = outcome.held->first;
        answer["dialog"] = dialogJSON(outcome.held->second);
        return answer;
    }
    browser.model.removeGroup(group.groupId);
    return answer;
}
