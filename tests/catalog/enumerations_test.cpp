/*
 * Pins the text form of the tool enumerations, the conversion in both directions and the JSON
 * built on it. Each enumeration has a table of values and raw strings; a helper walks that table,
 * reads each string back and joins them for comparison with a literal list. Renaming, reordering
 * or adding a case therefore has to be matched here.
 */
#include "catalog/enumerations.h"

#include <gtest/gtest.h>

namespace {

// Works for any enumeration that has an EnumerationCases table, and returns its raw strings in
// table order.
template<class Enumeration>
std::string joinedRawValues()
{
    std::string text;
    for (const auto& [value, raw] : EnumerationCases<Enumeration>::table) {
        // Two cases sharing one string would fail here, because that string can read back as only
        // one of them.
        EXPECT_EQ(fromRawValue<Enumeration>(rawValue(value)), value);
        // The comma goes before each string but the first, so none leads or trails.
        text += (text.empty() ? "" : ",") + std::string(raw);
    }
    return text;
}

TEST(AgentToolEnumerations, RawValuesReadBack)
{
    EXPECT_EQ(joinedRawValues<AgentToolOrigin>(), "browser,cowork,mcp,internalTool");
    EXPECT_EQ(joinedRawValues<AgentToolRisk>(), "observe,navigate,mutateLocal,externalEffect,destructive");
    EXPECT_EQ(joinedRawValues<AgentCapability>(),
        "browserControl,pageRead,pageScript,screenshot,download,windowManagement,tabGroups,bookmarkRead,bookmarkWrite,"
        "historyRead,historyWrite,coworkRead,coworkWrite,memoryRead,memoryWrite,runDelegation,externalMCP");
    EXPECT_EQ(joinedRawValues<AgentToolVisibility>(), "browserOSMCP,builtInAgent,scheduler");
    EXPECT_EQ(joinedRawValues<AgentToolRoute>(), "browserNative,browserScript,observableWait,cowork,internalTool,runGroup,dynamicMCP");
}

TEST(AgentToolEnumerations, FromRawValueIsExact)
{
    struct Case {
        std::string raw;
        std::optional<AgentCapability> capability;
    };
    // No trimming and no case folding: one changed letter or an added space gives std::nullopt.
    const Case cases[] = {
        { "pageRead", AgentCapability::pageRead },
        { "externalMCP", AgentCapability::externalMCP },
        { "pageread", std::nullopt },
        { "PageRead", std::nullopt },
        { " pageRead", std::nullopt },
        { "pageRead ", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(fromRawValue<AgentCapability>(c.raw), c.capability);
    }
    EXPECT_EQ(fromRawValue<AgentToolVisibility>("browserOSMCP"), AgentToolVisibility::browserOSMCP);
    EXPECT_EQ(fromRawValue<AgentToolVisibility>("browserosmcp"), std::nullopt);
    EXPECT_EQ(fromRawValue<AgentToolRoute>("cowork"), AgentToolRoute::cowork);
    // "browserNative" is a valid route but not an origin, so each enumeration searches its own
    // table.
    EXPECT_EQ(fromRawValue<AgentToolOrigin>("browserNative"), std::nullopt);
}

TEST(AgentToolEnumerations, JSONFormIsTheRawValue)
{
    EXPECT_EQ(nlohmann::json(AgentToolRisk::mutateLocal), "mutateLocal");
    EXPECT_EQ(nlohmann::json("runGroup").get<AgentToolRoute>(), AgentToolRoute::runGroup);
    EXPECT_THROW(nlohmann::json("rungroup").get<AgentToolRoute>(), JSONDecodingError);
    // A number is refused, not taken as a position in the table.
    EXPECT_THROW(nlohmann::json(5).get<AgentToolRoute>(), JSONDecodingError);
}

TEST(AgentToolEnumerations, AllCases)
{
    EXPECT_EQ(allCases<AgentCapability>.size(), 17u);
    EXPECT_EQ(allCases<AgentCapability>.front(), AgentCapability::browserControl);
    EXPECT_EQ(allCases<AgentCapability>.back(), AgentCapability::externalMCP);
    EXPECT_EQ(allCases<AgentToolVisibility>,
        (std::array { AgentToolVisibility::browserOSMCP, AgentToolVisibility::builtInAgent, AgentToolVisibility::scheduler }));
}

}
