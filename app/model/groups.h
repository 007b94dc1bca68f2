// Tab groups: the app's own, since the browser's protocol has none. A group
// ("group-1", …, never reused while the app runs) belongs to one window and
// holds pages of that window; a page is in at most one group. Groups live as
// long as their pages: a page that closes or is ungrouped leaves its group,
// and a group left empty is gone.
#pragma once


#include <optional>
#include <string>
#include <vector>

struct GroupRecord {
    std::string groupId;
    std::string windowId;
    std::string title;
    std::string color;                // "#RRGGBB", upper case
    std::vector<std::string> pageIds; // in the order they joined
    bool operator==(const GroupRecord&) const = default;
};

// The colour as "#RRGGBB" in upper case, or nothing when the text is not a
// hex colour of that form (in either case).
std::optional<std::string> normalizedColor(const std::string& text);

// The colours a group gets when none is asked for, in the order they are given.
const std::vector<std::string>& groupPalette();

class Groups {
public:
    // A new group in the window; without a colour it takes the first colour
    // of the palette that no other group of the window has (the palette in
    // turn when all are taken). The pages join it (leaving other groups).
    GroupRecord create(const std::string& windowId, const std::vector<std::string>& pageIds, const std::string& title, const std::optional<std::string>& color);
    // The pages join the group, leaving any other; nothing when there is no such group.
    std::optional<GroupRecord> add(const std::string& groupId, const std::vector<std::string>& pageIds);
    std::optional<GroupRecord> update(const std::string& groupId, const std::optional<std::string>& title, const std::optional<std::string>& color);
    // The pages leave their groups.
    void ungroup(const std::vector<std::string>& pageIds);
    void remove(const std::string& groupId);

    std::optional<GroupRecord> find(const std::string& groupId);
    std::optional<std::string> groupOf(const std::string& pageId);
    // In the order they were made.
    std::vector<GroupRecord> all();

private:
    void takeOut(const std::vector<std::string>& pageIds);
    GroupRecord* byId(const std::string& groupId);        

    std::vector<GroupRecord> groups;
    unsigned long lastNumber = 0;
};
