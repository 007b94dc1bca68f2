// The app's own tab groups: colours, the palette, and groups that live
// exactly as long as they have pages.
#include "app/model/groups.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> groupIds(Groups& groups)
{
    std::vector<std::string> ids;
    for (const GroupRecord& group : groups.all())
        ids.push_back(group.groupId);
    return ids;
}

} // namespace

TEST(TabGroups, ColorsAreSixHexDigitsInEitherCase)
{
    struct Case {
        std::string given;
        std::optional<std::string> color;
    };
    for (const Case& row : std::vector<Case> {
             {"#007AFF", "#007AFF"},
             {"#007aff", "#007AFF"},
             {"#aBcDeF", "#ABCDEF"},
             {"007AFF", std::nullopt},
             {"#07F", std::nullopt},
             {"#007AFF0", std::nullopt},
             {"#00 7AF", std::nullopt},
             {"#GG0000", std::nullopt},
             {"blue", std::nullopt},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(normalizedColor(row.given), row.color) << row.given;
    }
}

TEST(TabGroups, AGroupWithoutAColorTakesTheFirstPaletteColorFreeInItsWindow)
{
    Groups groups;
    const std::vector<std::string>& palette = groupPalette();
    EXPECT_EQ(groups.create("window-1", {"page-1"}, "", palette[0]).color, palette[0]);
    EXPECT_EQ(groups.create("window-1", {"page-2"}, "", std::nullopt).color, palette[1]);
    // Another window's groups do not count.
    EXPECT_EQ(groups.create("window-2", {"page-3"}, "", std::nullopt).color, palette[0]);
    // A colour comes free again when its group goes.
    groups.ungroup({"page-1"});
    EXPECT_EQ(groups.create("window-1", {"page-4"}, "", std::nullopt).color, palette[0]);
    // With every colour taken, the palette goes round.
    for (size_t count = 0; count < palette.size() + 1; ++count)
        EXPECT_FALSE(groups.create("window-3", {"page-x" + std::to_string(count)}, "", std::nullopt).color.empty());
}

TEST(TabGroups, GroupsLiveAsLongAsTheirPagesAndIDsAreNeverReused)
{
    Groups groups;
    GroupRecord research = groups.create("window-1", {"page-1", "page-2", "page-1"}, "Research", "#007AFF");
    EXPECT_EQ(research, (GroupRecord {"group-1", "window-1", "Research", "#007AFF", {"page-1", "page-2"}}));
    GroupRecord reading = groups.create("window-1", {"page-3"}, "Reading", std::nullopt);
    EXPECT_EQ(reading.groupId, "group-2");

    // A page joining a group leaves its old one, which goes when left empty.
    EXPECT_EQ(groups.add("group-1", {"page-3", "page-2"})->pageIds, (std::vector<std::string> {"page-1", "page-2", "page-3"}));
    EXPECT_EQ(groupIds(groups), std::vector<std::string> {"group-1"});
    EXPECT_EQ(groups.groupOf("page-3"), "group-1");
    EXPECT_FALSE(groups.add("group-2", {"page-4"}));

    EXPECT_EQ(groups.update("group-1", std::nullopt, "#112233")->title, "Research");
    EXPECT_EQ(groups.update("group-1", "Papers", std::nullopt)->color, "#112233");

    // Pages leave one by one (ungrouped or closed); the last one takes the group with it.
    groups.ungroup({"page-1", "page-9"});
    groups.ungroup({"page-2"});
    EXPECT_EQ(groups.find("group-1")->pageIds, std::vector<std::string> {"page-3"});
    groups.ungroup({"page-3"});
    EXPECT_TRUE(groups.all().empty());
    EXPECT_EQ(groups.groupOf("page-3"), std::nullopt);

    EXPECT_EQ(groups.create("window-1", {"page-1"}, "", std::nullopt).groupId, "group-3");
}
