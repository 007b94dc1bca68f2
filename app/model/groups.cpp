/*
 * Keeps the tab groups in one list, in the order they were made. Pages that join or leave go
 * through takeOut first, which is what holds a page to one group and drops groups left empty.
 * Callers get copies of the records, so a change to a group is made only through these methods.
 */
#include "app/model/groups.h"

#include <algorithm>
#include <cctype>

std::optional<std::string> normalizedColor(const std::string& text)
{
    // Only the long form passes: "#1a73e8" becomes "#1A73E8", while "#fff" is refused.
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    std::string color = "#";
    for (size_t index = 1; index < text.size(); ++index) {
        // The character functions are undefined for negative values, which a plain char can hold
        // for text beyond ASCII.
        unsigned char digit = static_cast<unsigned char>(text[index]);
        if (!std::isxdigit(digit))
            return std::nullopt;
        color += static_cast<char>(std::toupper(digit));
    }
    return color;
}

const std::vector<std::string>& groupPalette()
{
    // Grey, blue, red, yellow, green, pink, purple, cyan, orange: distinct at
    // a glance on a tab strip.
    static const std::vector<std::string> palette = {
        "#5F6368", "#1A73E8", "#D93025", "#F9AB00", "#1E8E3E", "#D01884", "#9334E6", "#007B83", "#FA903E"};
    return palette;
}

// The pointer leads into the list itself, so it holds only until a group is added or erased.
GroupRecord* Groups::byId(const std::string& groupId)
{
    for (GroupRecord& group : groups) {
        if (group.groupId == groupId)
            return &group;
    }
    return nullptr;
}

void Groups::takeOut(const std::vector<std::string>& pageIds)
{
    for (GroupRecord& group : groups) {
        std::erase_if(group.pageIds, [&](const std::string& pageId) {
            return std::find(pageIds.begin(), pageIds.end(), pageId) != pageIds.end();
        });
    }
    // This moves the groups behind an erased one, so a pointer from byId must not be used after
    // takeOut.
    std::erase_if(groups, [](const GroupRecord& group) { return group.pageIds.empty(); });
}

GroupRecord Groups::create(const std::string& windowId, const std::vector<std::string>& pageIds, const std::string& title, const std::optional<std::string>& color)
{
    GroupRecord made;
    // Comes before the colour is picked, so that a group emptied by this move gives its colour
    // free for the new one.
    takeOut(pageIds);
    made.groupId = "group-" + std::to_string(++lastNumber);
    made.windowId = windowId;
    made.title = title;
    if (color) {
        made.color = *color;
    } else {
        const std::vector<std::string>& palette = groupPalette();
        auto taken = [&](const std::string& candidate) {
            return std::any_of(groups.begin(), groups.end(), [&](const GroupRecord& other) {
                // The texts are compared exactly, so a colour handed in counts as taken only if
                // written like the palette's, in upper case.
                return other.windowId == windowId && other.color == candidate;
            });
        };
        auto free = std::find_if_not(palette.begin(), palette.end(), taken);
        // The number has already been raised, hence the minus one: with all nine colours taken,
        // group 10 gets index 9 % 9 = 0, the first colour.
        made.color = free != palette.end() ? *free : palette[(lastNumber - 1) % palette.size()];
    }
    for (const std::string& pageId : pageIds) {
        // A page named twice joins once, at its first place.
        if (std::find(made.pageIds.begin(), made.pageIds.end(), pageId) == made.pageIds.end())
            made.pageIds.push_back(pageId);
    }
    // Without pages the record is still returned and its number used up, but the group isn't kept,
    // so a later look for its ID finds nothing.
    if (!made.pageIds.empty())
        groups.push_back(made);
    return made;
}

std::optional<GroupRecord> Groups::add(const std::string& groupId, const std::vector<std::string>& pageIds)
{
    std::optional<GroupRecord> result;
    GroupRecord* group = byId(groupId);
    if (!group)
        return std::nullopt;
    std::vector<std::string> joining;
    for (const std::string& pageId : pageIds) {
        // Pages already in the group are left out, so they keep their place and takeOut can't
        // empty the group they are joining. Adding p2, p3, p3 to a group of p1, p2 makes only p3
        // join, giving p1, p2, p3.
        bool member = std::find(group->pageIds.begin(), group->pageIds.end(), pageId) != group->pageIds.end();
        if (!member && std::find(joining.begin(), joining.end(), pageId) == joining.end())
            joining.push_back(pageId);
    }
    // Other groups may go as their pages leave, which moves this one in
    // the list: it is looked up again.
    takeOut(joining);
    group = byId(groupId);
    if (!group)
        return std::nullopt;
    group->pageIds.insert(group->pageIds.end(), joining.begin(), joining.end());
    result = *group;
    return result;
}

std::optional<GroupRecord> Groups::update(const std::string& groupId, const std::optional<std::string>& title, const std::optional<std::string>& color)
{
    std::optional<GroupRecord> result;
    GroupRecord* group = byId(groupId);
    if (!group)
        return std::nullopt;
    // An absent value leaves the field as it was; an empty title is a value and clears it.
    if (title)
        group->title = *title;
    if (color)
        group->color = *color;
    result = *group;
    return result;
}

void Groups::ungroup(const std::vector<std::string>& pageIds)
{
    takeOut(pageIds);
}

void Groups::remove(const std::string& groupId)
{
    std::erase_if(groups, [&](const GroupRecord& group) { return group.groupId == groupId; });
}

std::optional<GroupRecord> Groups::find(const std::string& groupId)
{
    GroupRecord* group = byId(groupId);
    return group ? std::optional(*group) : std::nullopt;
}

std::optional<std::string> Groups::groupOf(const std::string& pageId)
{
    for (const GroupRecord& group : groups) {
        // The first match is the answer, as a page is in one group at most.
        if (std::find(group.pageIds.begin(), group.pageIds.end(), pageId) != group.pageIds.end())
            return group.groupId;
    }
    return std::nullopt;
}

std::vector<GroupRecord> Groups::all()
{
    return groups;
}
