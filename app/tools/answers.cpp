/*
 * Builds the JSON text of answers and the objects inside them, and reads typed arguments out of a
 * tool call. A handler reads its arguments, acts, and folds what the action set off into its
 * answer; a failure becomes text that can name the tool to call next. Nothing here keeps state:
 * addConsequences looks pages up in the browser when it is called.
 */
#include "app/tools/answers.h"

#include "app/model/browser.h"

std::string okAnswer()
{
    return platform::writeJSON({{"ok", true}});
}

std::string errorAnswer(const std::string& message)
{
    return platform::writeJSON({{"error", message}});
}

std::string jsonAnswer(const platform::JSON& value)
{
    return platform::writeJSON(value);
}

// NextStep::none leaves the switch and gives the bare message. The other cases append a hint: "no
// such page" with listPages reads "no such page; list_pages names the open pages".
std::string failureText(const ToolError& error)
{
    switch (error.next) {
    case NextStep::none:
        break;
    case NextStep::listPages:
        return error.what() + std::string("; list_pages names the open pages");
    case NextStep::listPagesToName:
        return error.what() + std::string(" (list_pages names the open pages)");
    case NextStep::listWindows:
        return error.what() + std::string("; list_windows names the open windows");
    case NextStep::openAgainOrClose:
        return error.what() + std::string("; navigate it again (navigate_page) or close it (close_page)");
    }
    return error.what();
}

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
    // An ungrouped page has no groupId member at all, rather than a null one.
    if (page.groupId)
        object["groupId"] = *page.groupId;
    if (page.crashed)
        object["crashed"] = true;
    return object;
}

platform::JSON dialogJSON(const Dialog& dialog)
{
    return {{"type", dialog.type}, {"message", dialog.message}, {"defaultPrompt", dialog.defaultPrompt}};
}

void addConsequences(Browser& browser, platform::JSON& answer, const Consequences& consequences)
{
    // A closed page gets neither "navigated" nor "page"; a new page or a dialog is still reported
    // below.
    if (consequences.closed) {
        answer["pageClosed"] = true;
    } else if (consequences.navigated || consequences.loading || consequences.crashed) {
        if (consequences.navigated)
            answer["navigated"] = true;
        // The page can go between the action and this lookup; the answer then says pageClosed,
        // beside any "navigated" already set.
        try {
            answer["page"] = pageJSON(pageObject(browser, consequences.pageId));
        } catch (const ToolError&) {
            answer["pageClosed"] = true;
        }
    }
    if (consequences.newPageId) {
        try {
            answer["newPage"] = pageJSON(pageObject(browser, *consequences.newPageId));
        } catch (const ToolError&) {
            // It closed again at once.
        }
    }
    if (consequences.dialog)
        answer["dialog"] = dialogJSON(*consequences.dialog);
}

std::string crashedPageMessage(const std::string& pageId)
{
    return failureText(crashedPageError(pageId));
}

std::optional<std::string> stringArgument(const platform::JSON& arguments, const char* name)
{
    // A value of another type counts as absent: the number 12 under this name gives nothing.
    auto member = arguments.find(name);
    if (member == arguments.end() || !member->is_string())
        return std::nullopt;
    return member->get<std::string>();
}

std::optional<bool> booleanArgument(const platform::JSON& arguments, const char* name)
{
    auto member = arguments.find(name);
    if (member == arguments.end() || !member->is_boolean())
        return std::nullopt;
    return member->get<bool>();
}

std::optional<double> numberArgument(const platform::JSON& arguments, const char* name)
{
    // Whole numbers pass too: 3 comes back as 3.0.
    auto member = arguments.find(name);
    if (member == arguments.end() || !member->is_number())
        return std::nullopt;
    return member->get<double>();
}
