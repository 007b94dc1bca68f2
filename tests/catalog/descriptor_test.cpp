/*
 * Checks how tool descriptors and aliases are read from JSON, written back and compared. One JSON
 * object, movePage, and one descriptor built in code, movePageDescriptor, describe the same tool
 * and serve as the fixed point for the descriptor tests. The reading tests patch a copy of the
 * JSON one member at a time and look at the value or the decoding error that results. The equality
 * tests instead change one field of a copied descriptor. Written sets have no fixed order, so JSON
 * that holds them is sorted before it is compared.
 */
#include "catalog/descriptor.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

using Schema = AgentJSONSchema;
using ErrorKind = JSONDecodingError::Kind;

// move_page as a descriptor object; the reading tests patch one member at a time.
const nlohmann::json movePage = nlohmann::json::parse(R"({
    "name": "move_page",
    "version": 1,
    "description": "Move a page to a zero-based sidebar position.",
    "inputSchema": {"object": {"properties": {
        "pageId": {"string": {"description": "Stable page ID from list_pages. Omit to use the focused page."}},
        "index": {"integer": {"description": "Zero-based destination index.", "minimum": 0}}},
        "required": ["pageId", "index"], "additionalProperties": false}},
    "outputSchema": {"object": {"properties": {"ok": {"boolean": {}}}, "required": [], "additionalProperties": true}},
    "requiredCapabilities": ["browserControl"],
    "risk": "navigate",
    "origin": "browser",
    "route": "browserNative",
    "visibility": ["browserOSMCP"]
})");

// Must stay equal to movePage member by member, since the first test compares the two. The input
// schema leaves out the last argument and still has to match "additionalProperties": false, while
// the output schema passes true for it.
AgentToolDescriptor movePageDescriptor()
{
    return AgentToolDescriptor("move_page", 1, "Move a page to a zero-based sidebar position.",
        Schema::object({ { "pageId", Schema::string("Stable page ID from list_pages. Omit to use the focused page.") },
                           { "index", Schema::integer("Zero-based destination index.", 0) } },
            { "pageId", "index" }),
        Schema::object({ { "ok", Schema::boolean() } }, {}, true),
        { AgentCapability::browserControl }, AgentToolRisk::navigate, AgentToolOrigin::browser,
        AgentToolRoute::browserNative, { AgentToolVisibility::browserOSMCP });
}

// One member replaced by the JSON text `value`, or removed when `value` is empty.
struct Patch {
    // The member to replace; a key the object does not have yet, such as "deprecation", is added.
    std::string key;
    // JSON text, so a string needs its own quotes: R"("")" sets an empty string, "null" sets JSON
    // null, and only a truly empty value removes the member.
    std::string value;
};

// Takes the object by value, so the shared movePage stays as it is and each case starts from the
// same JSON.
nlohmann::json patched(nlohmann::json object, const Patch& patch)
{
    if (patch.value.empty())
        object.erase(patch.key);
    else
        object[patch.key] = nlohmann::json::parse(patch.value);
    return object;
}

// Sets are written in no defined order; this sorts every array that holds one.
nlohmann::json withSortedSets(nlohmann::json tree)
{
    // Only objects are entered. An array stored under one of the three set names is sorted but its
    // elements are not searched, which is enough here because the schemas in these tests nest
    // through objects.
    if (tree.is_object()) {
        // The reference from items() points into tree, so the assignment replaces the member in
        // place. Nested values are handled first: "required" inside "inputSchema" turns from
        // pageId, index into index, pageId.
        for (auto& [key, member] : tree.items()) {
            member = withSortedSets(member);
            // The key decides what is sorted, since other arrays may have a meaningful order. The
            // is_array test leaves alone a schema property that merely shares one of these names.
            if ((key == "required" || key == "requiredCapabilities" || key == "visibility") && member.is_array())
                std::sort(member.begin(), member.end());
        }
    }
    return tree;
}

TEST(AgentToolDescriptorJSON, ReadsAndWritesTheDescriptorForm)
{
    AgentToolDescriptor descriptor = movePage.get<AgentToolDescriptor>();
    EXPECT_EQ(descriptor, movePageDescriptor());
    // Both sides are sorted, because movePage lists "pageId" before "index" and the writer may
    // choose either order.
    EXPECT_EQ(withSortedSets(nlohmann::json(descriptor)), withSortedSets(movePage));
}

TEST(AgentToolDescriptorJSON, RoundTripsEveryField)
{
    // Starts from the plain descriptor and moves the enumerations, the sets and the deprecation
    // away from their movePage values, so a field that was dropped or fixed on the way would show.
    AgentToolDescriptor descriptor = movePageDescriptor();
    descriptor.requiredCapabilities = { AgentCapability::pageScript, AgentCapability::pageRead, AgentCapability::externalMCP };
    descriptor.visibility = { AgentToolVisibility::scheduler, AgentToolVisibility::browserOSMCP };
    descriptor.risk = AgentToolRisk::destructive;
    descriptor.origin = AgentToolOrigin::mcp;
    descriptor.route = AgentToolRoute::dynamicMCP;
    descriptor.deprecation = AgentToolDeprecation(2, "new_move_page", "Use new_move_page.");

    nlohmann::json tree = descriptor;
    // Reads the tree exactly as written; the sorting comes later and cannot hide a fault in the
    // round trip.
    EXPECT_EQ(tree.get<AgentToolDescriptor>(), descriptor);
    EXPECT_EQ(tree["deprecation"], nlohmann::json::parse(R"({"sinceVersion":2,"replacement":"new_move_page","message":"Use new_move_page."})"));
    tree = withSortedSets(tree);
    EXPECT_EQ(tree["requiredCapabilities"], nlohmann::json::parse(R"(["externalMCP", "pageRead", "pageScript"])"));
    EXPECT_EQ(tree["visibility"], nlohmann::json::parse(R"(["browserOSMCP", "scheduler"])"));
    EXPECT_EQ(tree["risk"], "destructive");
    EXPECT_EQ(tree["origin"], "mcp");
    EXPECT_EQ(tree["route"], "dynamicMCP");
}

TEST(AgentToolDescriptorJSON, LenientReading)
{
    // The check receives the descriptor as read and the JSON written from it, because some input
    // is accepted but does not come back in the same form.
    struct Case {
        std::string name;
        Patch patch;
        std::function<void(const AgentToolDescriptor&, const nlohmann::json& writtenBack)> expect;
    };
    // Null and absent deprecations mean the same and are written as no key at all. Repeated set
    // members collapse, and unknown keys are ignored and lost on writing. Version 0, an empty
    // description and an empty capability list can all be read, since refusing them is the job of
    // catalog validation.
    const Case cases[] = {
        { "null deprecation", { "deprecation", "null" }, [](const AgentToolDescriptor& d, const nlohmann::json& written) {
             EXPECT_FALSE(d.deprecation);
             EXPECT_FALSE(written.contains("deprecation"));
         } },
        { "repeated capability", { "requiredCapabilities", R"(["pageRead", "pageRead"])" }, [](const AgentToolDescriptor& d, const nlohmann::json& written) {
             EXPECT_EQ(d.requiredCapabilities, std::set { AgentCapability::pageRead });
             EXPECT_EQ(written["requiredCapabilities"], nlohmann::json::array({ "pageRead" }));
         } },
        { "unknown key", { "annotations", R"({"title": "Move"})" }, [](const AgentToolDescriptor& d, const nlohmann::json& written) {
             EXPECT_EQ(d, movePageDescriptor());
             EXPECT_FALSE(written.contains("annotations"));
         } },
        { "left to catalog validation", { "version", "0" }, [](const AgentToolDescriptor& d, const nlohmann::json&) { EXPECT_EQ(d.version, 0); } },
        { "empty description", { "description", R"("")" }, [](const AgentToolDescriptor& d, const nlohmann::json&) { EXPECT_EQ(d.description, ""); } },
        { "no capabilities", { "requiredCapabilities", "[]" }, [](const AgentToolDescriptor& d, const nlohmann::json& written) {
             EXPECT_TRUE(d.requiredCapabilities.empty());
             EXPECT_EQ(written["requiredCapabilities"], nlohmann::json::array());
         } },
        { "deprecation without replacement", { "deprecation", R"({"sinceVersion": 1, "replacement": null, "message": "Gone."})" },
            [](const AgentToolDescriptor& d, const nlohmann::json& written) {
                EXPECT_EQ(d.deprecation, AgentToolDeprecation(1, std::nullopt, "Gone."));
                EXPECT_EQ(written["deprecation"], nlohmann::json::parse(R"({"sinceVersion":1,"message":"Gone."})"));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgentToolDescriptor descriptor = patched(movePage, c.patch).get<AgentToolDescriptor>();
        c.expect(descriptor, nlohmann::json(descriptor));
    }
}

TEST(AgentToolDescriptorJSON, ReadingFailures)
{
    // Each row expects both the kind of failure and the path to where it happened, so an error
    // that names the wrong member fails too.
    struct Case {
        Patch patch;
        ErrorKind kind;
        CodingPath path;
    };
    // The path leads to the offending value, with an array position written as text: "everyone" is
    // the second entry, hence "1". For a missing key it stops at the object that lacks it, so
    // removing "route" gives an empty path. A value of the wrong JSON type is a typeMismatch,
    // while 1.5 is a number that no integer can hold and counts as dataCorrupted.
    const Case cases[] = {
        { { "risk", R"("dangerous")" }, ErrorKind::dataCorrupted, { "risk" } },
        { { "risk", R"("Navigate")" }, ErrorKind::dataCorrupted, { "risk" } },
        { { "origin", "1" }, ErrorKind::typeMismatch, { "origin" } },
        { { "version", R"("1")" }, ErrorKind::typeMismatch, { "version" } },
        { { "version", "1.5" }, ErrorKind::dataCorrupted, { "version" } },
        { { "name", "null" }, ErrorKind::valueNotFound, { "name" } },
        { { "route", "" }, ErrorKind::keyNotFound, {} },
        { { "visibility", R"(["browserOSMCP", "everyone"])" }, ErrorKind::dataCorrupted, { "visibility", "1" } },
        { { "requiredCapabilities", R"("pageRead")" }, ErrorKind::typeMismatch, { "requiredCapabilities" } },
        { { "inputSchema", "{}" }, ErrorKind::typeMismatch, { "inputSchema" } },
        { { "outputSchema", R"({"object": {"properties": {}}})" }, ErrorKind::keyNotFound, { "outputSchema", "object" } },
        { { "deprecation", R"({"sinceVersion": 1})" }, ErrorKind::keyNotFound, { "deprecation" } },
        { { "deprecation", R"({"sinceVersion": 1, "message": "m", "replacement": 2})" }, ErrorKind::typeMismatch, { "deprecation", "replacement" } },
    };
    for (const Case& c : cases) {
        nlohmann::json tree = patched(movePage, c.patch);
        // Names the patched member in a failure message; a removed member shows its key with
        // nothing after it.
        SCOPED_TRACE(c.patch.key + " " + c.patch.value);
        try {
            // The result is dropped because only the exception matters. If reading succeeds, the
            // next line records a failure and the loop goes on to the other rows.
            tree.get<AgentToolDescriptor>();
            ADD_FAILURE() << "read";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind, c.kind);
            EXPECT_EQ(error.codingPath, c.path);
        }
    }
}

TEST(AgentToolAliasJSON, RoundTripsWithAndWithoutDeprecation)
{
    // With no deprecation the written object has exactly two keys, and the comparison would fail
    // on an extra null member.
    AgentToolAlias plain("open_page", "new_page");
    EXPECT_EQ(nlohmann::json(plain), nlohmann::json::parse(R"({"name":"open_page","targetName":"new_page"})"));
    EXPECT_EQ(nlohmann::json(plain).get<AgentToolAlias>(), plain);

    AgentToolAlias deprecated = plain;
    deprecated.deprecation = AgentToolDeprecation(1, "new_page", "Use new_page.");
    EXPECT_EQ(nlohmann::json(deprecated).get<AgentToolAlias>(), deprecated);
    // The two aliases share name and target, so the deprecation has to take part in the
    // comparison.
    EXPECT_FALSE(deprecated == plain);

    nlohmann::json withNull = nlohmann::json::parse(R"({"name":"open_page","targetName":"new_page","deprecation":null})");
    EXPECT_EQ(withNull.get<AgentToolAlias>(), plain);
    // Here "targetName" is missing. Unlike "deprecation", it is required.
    EXPECT_THROW(nlohmann::json::parse(R"({"name":"open_page"})").get<AgentToolAlias>(), JSONDecodingError);
}

TEST(AgentToolDescriptorEquality, Table)
{
    struct Case {
        std::string name;
        std::function<void(AgentToolDescriptor&)> change;
        bool equal;
    };
    // Rows expected to be unequal change one field each, so an equality operator that forgot that
    // field would fail on its row alone.
    const Case cases[] = {
        { "visibility added in another order", [](AgentToolDescriptor& d) {
             // Empties the set and puts its one member back, which leaves the contents unchanged;
             // equality depends on the contents, not on how they got there.
             d.visibility.clear();
             d.visibility.insert(AgentToolVisibility::browserOSMCP);
         },
            true },
        { "equivalent name", [](AgentToolDescriptor& d) { d.name = "cafe\xCC\x81"; }, true },
        { "name", [](AgentToolDescriptor& d) { d.name = "move_tab"; }, false },
        { "version", [](AgentToolDescriptor& d) { d.version = 2; }, false },
        { "input schema", [](AgentToolDescriptor& d) { d.inputSchema = Schema::object(); }, false },
        { "capabilities", [](AgentToolDescriptor& d) { d.requiredCapabilities.insert(AgentCapability::pageRead); }, false },
        { "risk", [](AgentToolDescriptor& d) { d.risk = AgentToolRisk::observe; }, false },
        { "route", [](AgentToolDescriptor& d) { d.route = AgentToolRoute::browserScript; }, false },
        { "visibility", [](AgentToolDescriptor& d) { d.visibility.insert(AgentToolVisibility::scheduler); }, false },
        { "deprecation", [](AgentToolDescriptor& d) { d.deprecation = AgentToolDeprecation(1, std::nullopt, "Old."); }, false },
    };
    AgentToolDescriptor reference = movePageDescriptor();
    // Uses the single-letter spelling so that the "equivalent name" row, with a combining accent,
    // differs in bytes but not in canonical form. The other rows do not touch the name, except the
    // one that tests it.
    reference.name = "caf\xC3\xA9";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each row keeps one row's change from reaching the next.
        AgentToolDescriptor changed = reference;
        c.change(changed);
        EXPECT_EQ(changed == reference, c.equal);
    }

    struct DeprecationCase {
        AgentToolDeprecation left, right;
        bool equal;
    };
    // The message compares by canonical equivalence, as the descriptor's name does. A missing
    // replacement differs from a present one, and the version counts as well.
    const DeprecationCase deprecations[] = {
        { { 1, std::nullopt, "caf\xC3\xA9" }, { 1, std::nullopt, "cafe\xCC\x81" }, true },
        { { 1, std::nullopt, "m" }, { 1, "x", "m" }, false },
        { { 1, "x", "m" }, { 2, "x", "m" }, false },
    };
    for (const DeprecationCase& c : deprecations)
        EXPECT_EQ(c.left == c.right, c.equal);
}

}
