// Facts about the canonical tool table as a whole, and the argument bounds of
// chosen tools checked through their input schemas. The rows themselves are
// not re-typed here: the table is data and is read against its source.
#include "catalog/catalog.h"
#include "catalog/schemavalidation.h"
#include "catalog/sharedschemas.h"

#include <functional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace {

using Schema = AgentJSONSchema;

// Checks the one shared AgentToolCatalog against facts written out here: its size and order, what
// each visibility is offered, and the risks, capabilities, routes and schemas of its tools.
// canonicalTool looks up one tool, and inputObject and inputProperty open its input schema; names
// keeps the table's order, while namesWhere gives a set and loses it. Many positions and counts
// depend on each other, so a row added or moved touches several tests. The last test goes through
// validationErrors instead, giving it JSON arguments and comparing the messages.
const AgentToolCatalog& canonical()
{
    return AgentToolCatalog::canonical();
}

AgentToolDescriptor canonicalTool(std::string_view name)
{
    // value() throws for an unknown name, so a mistyped row fails its test instead of reading
    // nothing. An alias is found as well and gives the tool it stands for.
    return canonical().descriptor(name).value();
}

// The reference points into the descriptor passed in, so that descriptor must outlive it. A schema
// that is not an object makes std::get throw.
const Schema::Object& inputObject(const AgentToolDescriptor& descriptor)
{
    return std::get<Schema::Object>(descriptor.inputSchema.node);
}

// Returns a copy, since the descriptor it is taken from is a temporary that ends with the
// statement. A property the tool does not have makes at() throw.
Schema inputProperty(std::string_view toolName, const std::string& property)
{
    return inputObject(canonicalTool(toolName)).properties.at(property);
}

// Keeps the order of the descriptors, so comparing two results also compares order.
std::vector<std::string> names(const std::vector<AgentToolDescriptor>& descriptors)
{
    std::vector<std::string> result;
    for (const AgentToolDescriptor& descriptor : descriptors)
        result.push_back(descriptor.name);
    return result;
}

// Goes through the whole table and returns the matching names as a set. Expected names can then be
// listed in any order, but a missing or an extra one still fails.
std::set<std::string> namesWhere(const std::function<bool(const AgentToolDescriptor&)>& keep)
{
    std::set<std::string> result;
    for (const AgentToolDescriptor& descriptor : canonical().allDescriptors) {
        if (keep(descriptor))
            result.insert(descriptor.name);
    }
    return result;
}

TEST(CanonicalCatalog, ValidatesAndHoldsSeventyTwoToolsInTableOrder)
{
    EXPECT_NO_THROW(canonical().validate());
    const std::vector<AgentToolDescriptor>& all = canonical().allDescriptors;
    // Stops the test on a wrong size, since the positions below index the vector without a check.
    ASSERT_EQ(all.size(), 72u);
    // Where each themed range begins and ends.
    struct Position {
        // Counted from one, so the lookup below subtracts one: position 72 is all[71].
        size_t number;
        std::string name;
    };
    // The first and last rows of four ranges, of 33, 20, 3 and 16 tools, which add up to 72. As
    // each range starts right after the one before, a tool added to one and taken from another
    // shifts a name at an edge.
    for (const Position& position : std::vector<Position> {
             { 1, "get_active_page" }, { 33, "download_file" },
             { 34, "list_windows" }, { 53, "delete_history_range" },
             { 54, "wait_for" }, { 56, "wait_for_webkit_signal" },
             { 57, "delegate_child_run" }, { 72, "forget_agent_memory" } })
        EXPECT_EQ(all[position.number - 1].name, position.name) << "position " << position.number;
}

// The name rule lets through capitals, digits, dashes and non-ASCII letters;
// the canonical names are narrower, so a mistyped name would still validate.
TEST(CanonicalCatalog, NamesAreLowerCaseASCIIWordsJoinedByUnderscores)
{
    for (const AgentToolDescriptor& descriptor : canonical().allDescriptors) {
        // The loop below has nothing to check in an empty name and would let it pass.
        EXPECT_FALSE(descriptor.name.empty());
        for (char character : descriptor.name)
            EXPECT_TRUE((character >= 'a' && character <= 'z') || character == '_') << descriptor.name;
    }
}

TEST(CanonicalCatalog, IsBuiltOnceAndShared)
{
    std::vector<const AgentToolCatalog*> seen(4);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of seen, whose size is fixed, so the threads need no
    // lock. Run by itself, this test has four threads asking for the first catalog at the same
    // time.
    for (size_t index = 0; index < seen.size(); ++index)
        threads.emplace_back([&seen, index] { seen[index] = &AgentToolCatalog::canonical(); });
    for (std::thread& thread : threads)
        thread.join();
    // Compares addresses, not contents: an equal second catalog would still fail.
    for (const AgentToolCatalog* catalog : seen)
        EXPECT_EQ(catalog, &AgentToolCatalog::canonical());
}

TEST(CanonicalCatalog, ProfilesKeepTableOrder)
{
    const std::vector<AgentToolDescriptor>& all = canonical().allDescriptors;
    // The MCP profile is exactly the first 53 rows.
    std::vector<std::string> mcp = names(canonical().descriptors(AgentToolVisibility::browserOSMCP));
    ASSERT_EQ(mcp.size(), 53u);
    // The end iterator is one past the last row taken, so begin() + 53 covers indexes 0 to 52,
    // which are rows 1 to 53.
    EXPECT_EQ(mcp, names({ all.begin(), all.begin() + 53 }));

    // The built-in agent and the scheduler are offered the same 46 tools,
    // among them every row from 54 on.
    std::vector<std::string> agent = names(canonical().descriptors(AgentToolVisibility::builtInAgent));
    // The sum is 27 + 19: of the 53 MCP tools 26 are for MCP alone, as listed below, which leaves
    // 27 to share, and rows 54 to 72 add 19.
    EXPECT_EQ(agent.size(), 46u);
    EXPECT_EQ(names(canonical().descriptors(AgentToolVisibility::scheduler)), agent);
    // Index 53 is row 54, so this takes the last 19 rows. They must close the agent's list in the
    // same order.
    std::vector<std::string> lastRows = names({ all.begin() + 53, all.end() });
    EXPECT_EQ(std::vector<std::string>(agent.end() - 19, agent.end()), lastRows);

    std::set<std::string> mcpOnly = namesWhere([](const AgentToolDescriptor& descriptor) {
        // The set must equal this one value. Testing whether it contains the value would also let
        // in the 27 tools that the agent shares.
        return descriptor.visibility == std::set { AgentToolVisibility::browserOSMCP };
    });
    EXPECT_EQ(mcpOnly, (std::set<std::string> {
                           "move_page", "take_screenshot", "click_at", "hover", "focus", "clear", "check", "uncheck",
                           "select_option", "drag", "upload_file", "save_pdf", "save_screenshot", "download_file",
                           "list_windows", "create_window", "create_hidden_window", "close_window", "activate_window",
                           "update_tab_group", "close_tab_group", "remove_bookmark", "update_bookmark", "move_bookmark",
                           "delete_history_url", "delete_history_range" }));
}

TEST(CanonicalCatalog, RiskClasses)
{
    // Gives the names of all tools with exactly this risk. The inner function can hold a plain
    // copy of the value, as namesWhere calls it before returning.
    auto withRisk = [](AgentToolRisk risk) {
        return namesWhere([risk](const AgentToolDescriptor& descriptor) { return descriptor.risk == risk; });
    };
    // Both lists are complete, so a tool newly given one of these classes must be added here. They
    // name 7 and 10 tools; the other 55 are only shown to have neither class.
    EXPECT_EQ(withRisk(AgentToolRisk::destructive), (std::set<std::string> {
                                                        "close_tab_group", "remove_bookmark", "delete_history_url", "delete_history_range",
                                                        "delete_file", "rollback_cowork_transaction", "forget_agent_memory" }));
    EXPECT_EQ(withRisk(AgentToolRisk::externalEffect), (std::set<std::string> {
                                                           "evaluate_script", "click", "click_at", "press_key", "drag", "upload_file",
                                                           "handle_dialog", "download_file", "delegate_child_run", "commit_cowork_transaction" }));
}

TEST(CanonicalCatalog, WhatEveryRowShares)
{
    const std::vector<AgentToolDescriptor>& all = canonical().allDescriptors;
    for (size_t index = 0; index < all.size(); ++index) {
        const AgentToolDescriptor& descriptor = all[index];
        SCOPED_TRACE(descriptor.name);
        EXPECT_EQ(descriptor.version, 1);
        EXPECT_FALSE(descriptor.deprecation);
        // Tools differ in what they take, not in what they return: each row must carry the same
        // output schema.
        EXPECT_EQ(descriptor.outputSchema, toolResultSchema());
        size_t position = index + 1;
        // Positions 1 to 56 are browser and 60 to 68 cowork; what is left, 57 to 59 and 69 to 72,
        // is internalTool. Row 57, for example, fails both conditions and falls through to the
        // last. A row inserted before any of these edges moves them.
        AgentToolOrigin origin = position <= 56 ? AgentToolOrigin::browser
            : position >= 60 && position <= 68  ? AgentToolOrigin::cowork
                                                : AgentToolOrigin::internalTool;
        EXPECT_EQ(descriptor.origin, origin);

        // The input is an object without description that allows nothing else,
        // requires only properties it has, and whose arrays hold plain strings.
        const Schema::Object& input = inputObject(descriptor);
        EXPECT_FALSE(input.description);
        EXPECT_FALSE(input.additionalProperties);
        // A required name without a property could never be satisfied: left out it is missing, and
        // given it is not allowed.
        for (const std::string& name : input.required)
            EXPECT_TRUE(input.properties.contains(name)) << name;
        for (const auto& [name, property] : input.properties) {
            // get_if gives null for a property of another kind, so only arrays are looked into.
            if (const auto* array = std::get_if<Schema::Array>(&property.node)) {
                EXPECT_EQ(*array->items, Schema::string()) << name;
            }
        }
    }
}

TEST(CanonicalCatalog, CapabilitiesAndRoutesOfChosenRows)
{
    using enum AgentCapability;
    struct Case {
        std::string name;
        // Compared as a whole set, so a capability too many fails as well as one too few.
        std::set<AgentCapability> capabilities;
        AgentToolRoute route;
    };
    // Capabilities and route are set independently. save_pdf and save_screenshot need the same two
    // capabilities but take different routes, and list_windows needs pageRead where the tools that
    // change windows need windowManagement.
    const Case cases[] = {
        { "take_screenshot", { pageRead, screenshot }, AgentToolRoute::browserNative },
        { "download_file", { pageRead, pageScript, download }, AgentToolRoute::browserScript },
        { "evaluate_script", { pageRead, pageScript }, AgentToolRoute::browserNative },
        { "handle_dialog", { pageRead, pageScript }, AgentToolRoute::browserNative },
        { "click", { pageRead, pageScript }, AgentToolRoute::browserScript },
        { "save_pdf", { pageRead, screenshot }, AgentToolRoute::browserNative },
        { "save_screenshot", { pageRead, screenshot }, AgentToolRoute::browserScript },
        { "list_windows", { pageRead }, AgentToolRoute::browserNative },
        { "create_window", { windowManagement }, AgentToolRoute::browserNative },
        { "create_hidden_window", { windowManagement }, AgentToolRoute::browserNative },
        { "close_window", { windowManagement }, AgentToolRoute::browserNative },
        { "activate_window", { windowManagement }, AgentToolRoute::browserNative },
        { "wait_for", { pageRead }, AgentToolRoute::observableWait },
        { "delegate_child_run", { runDelegation }, AgentToolRoute::runGroup },
        { "delete_file", { coworkWrite }, AgentToolRoute::cowork },
        { "search_research", { memoryRead }, AgentToolRoute::internalTool },
    };
    for (const Case& c : cases) {
        AgentToolDescriptor descriptor = canonicalTool(c.name);
        EXPECT_EQ(descriptor.requiredCapabilities, c.capabilities) << c.name;
        EXPECT_EQ(descriptor.route, c.route) << c.name;
    }
}

TEST(CanonicalCatalog, SharedSchemasKeepTheirDescriptionsWhereRequired)
{
    struct Case {
        std::string tool, property;
        const Schema& shared;
    };
    const Case cases[] = {
        { "show_page", "pageId", pageIdSchema() },
        { "move_page", "pageId", pageIdSchema() },
        { "close_page", "pageId", pageIdSchema() },
        { "close_window", "windowId", windowIdSchema() },
        { "activate_window", "windowId", windowIdSchema() },
        { "move_file", "destination", coworkPathSchema() },
        { "delegate_child_run", "budget", childBudgetSchema() },
    };
    for (const Case& c : cases) {
        // The property must equal the shared schema in full, so a row with its own variant of it
        // fails.
        EXPECT_EQ(inputProperty(c.tool, c.property), c.shared) << c.tool;
        // inputObject returns a reference into a temporary here, which lives until the end of this
        // statement. Keeping that reference in a variable would leave it dangling.
        EXPECT_TRUE(inputObject(canonicalTool(c.tool)).required.contains(c.property)) << c.tool;
    }
    // The two history tools share one limit, so the bounds tested further down for
    // get_recent_history hold for search_history too.
    EXPECT_EQ(inputProperty("search_history", "limit"), inputProperty("get_recent_history", "limit"));
    EXPECT_EQ(canonicalTool("click").outputSchema, canonicalTool("forget_agent_memory").outputSchema);
}

TEST(CanonicalCatalog, KeepsNonASCIIPunctuationAsUTF8)
{
    // Written as escaped bytes, so the expected text does not depend on how the compiler reads
    // this source file.
    const std::string emDash = "\xE2\x80\x94";
    const std::string enDash = "\xE2\x80\x93";
    std::string description = canonicalTool("search_research").description;
    // The words on both sides are part of the search, so a plain hyphen or a wrongly converted
    // dash in the description would not be found.
    EXPECT_NE(description.find("ledger " + emDash + " captured"), std::string::npos);
    EXPECT_NE(description.find("workspace " + emDash + " and"), std::string::npos);
    EXPECT_EQ(*std::get<Schema::Integer>(inputProperty("search_research", "limit").node).description,
        "Maximum passages to return (1" + enDash + "20).");
}

TEST(CanonicalCatalog, TheAliasResolvesToWaitFor)
{
    // Stops here on a wrong count, because front() on an empty vector is undefined.
    ASSERT_EQ(canonical().aliases.size(), 1u);
    const AgentToolAlias& alias = canonical().aliases.front();
    EXPECT_EQ(alias.name(), "wait_for_page");
    EXPECT_EQ(alias.deprecation, AgentToolDeprecation(1, "wait_for", "Use wait_for with condition=load."));
    // Looking up the old name gives the descriptor of wait_for itself, under its own name. The
    // deprecation stays on the alias, so a caller who needs the notice has to look in aliases.
    std::optional<AgentToolDescriptor> found = canonical().descriptor("wait_for_page");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "wait_for");
    EXPECT_FALSE(found->deprecation);
}

// A budget with every ceiling at its minimum, which is within bounds.
const char* const minimalBudget = R"({"maximumProviderCostMicrounits":0,"maximumElapsedMilliseconds":1,"maximumSteps":1,
    "maximumToolCalls":0,"maximumOutputBytes":0,"maximumChildCreatedPages":0})";

// Builds arguments in which everything but the budget is valid, so a message can only come from
// the budget. The text is put in as it stands and must be JSON itself. The extra member in
// returnSchema is there to be accepted, unlike an unknown member of the budget.
std::string delegation(const std::string& budget)
{
    return R"({"objective":"Summarise.","allowedTools":["get_page_content"],"allowedPages":["p1"],
        "allowedOrigins":["https://a.example"],"browserSession":"normal","returnSchema":{"type":"object","anything":1},
        "budget":)" + budget + "}";
}

// Changes one entry of the minimal budget and returns it as text. An empty value removes the key
// and another value sets it, adding the key if it is new, as maximumRetries is below. The value is
// parsed, so "0" becomes the number 0 and not a string.
std::string budgetWith(const std::string& key, const std::string& value)
{
    nlohmann::json budget = nlohmann::json::parse(minimalBudget);
    if (value.empty())
        budget.erase(key);
    else
        budget[key] = nlohmann::json::parse(value);
    return budget.dump();
}

TEST(CanonicalCatalog, ArgumentBoundsThroughInputSchemas)
{
    struct Case {
        std::string tool, arguments;
        // The exact messages in the order they are reported; an empty list means that the
        // arguments are accepted.
        std::vector<std::string> messages;
    };
    // Bounds are inclusive: for search_dom 1 and 500 pass, 0 and 501 do not. Missing names are
    // reported in alphabetical order, as the empty delegate_child_run shows, and array elements
    // are counted from zero. The schemas check each property by itself: wait_for accepts the state
    // focused together with downloadCompleted, and navigate_page accepts a pageId alone.
    const Case cases[] = {
        { "list_pages", "{}", {} },
        { "list_pages", R"({"a":1})", { "$.a is not allowed" } },
        { "navigate_page", R"({"pageId":"p1"})", {} },
        { "navigate_page", R"({"url":"https://a.example/"})", {} },
        { "navigate_page", R"({"action":"reload"})", {} },
        { "navigate_page", R"({"action":"home"})", { "$.action must be one of back, forward, reload, stop" } },
        { "show_page", "{}", { "$.pageId is required" } },
        { "move_page", R"({"pageId":"p1","index":0})", {} },
        { "move_page", R"({"pageId":"p1","index":-1})", { "$.index is below 0" } },
        { "search_dom", R"({"query":"a","limit":1})", {} },
        { "search_dom", R"({"query":"a","limit":500})", {} },
        { "search_dom", R"({"query":"a","limit":0})", { "$.limit is below 1" } },
        { "search_dom", R"({"query":"a","limit":501})", { "$.limit is above 500" } },
        { "search_dom", R"({"query":"a","mode":"regex"})", { "$.mode must be one of text, css, xpath" } },
        { "select_option", R"({"values":["a",2]})", { "$.values[1] has the wrong JSON type" } },
        { "wait_for", R"({"condition":"load","timeout":0.1})", {} },
        { "wait_for", R"({"condition":"load","timeout":60})", {} },
        { "wait_for", R"({"condition":"load","timeout":2.5})", {} },
        { "wait_for", R"({"condition":"load","timeout":0.05})", { "$.timeout is below 0.1" } },
        { "wait_for", R"({"condition":"load","timeout":61})", { "$.timeout is above 60.0" } },
        { "wait_for", R"({"timeout":5})", { "$.condition is required" } },
        { "wait_for", R"({"condition":"downloadCompleted","state":"focused","timeout":5})", {} },
        { "wait_for_webkit_signal", R"({"kind":"console","level":"warning","timeout":1})", {} },
        { "wait_for_webkit_signal", R"({"kind":"console","level":"warn","timeout":1})", { "$.level must be one of debug, log, info, warning, error" } },
        { "wait_for_webkit_signal", R"({"kind":"console"})", { "$.timeout is required" } },
        { "observe_webkit_signals", "{}", {} },
        { "observe_webkit_signals", R"({"kinds":["console","anything else"]})", {} },
        { "delegate_child_run", delegation(minimalBudget), {} },
        { "delegate_child_run", "{}", { "$.allowedOrigins is required", "$.allowedPages is required", "$.allowedTools is required",
                                          "$.browserSession is required", "$.budget is required", "$.objective is required", "$.returnSchema is required" } },
        { "delegate_child_run", delegation(budgetWith("maximumSteps", "")), { "$.budget.maximumSteps is required" } },
        { "delegate_child_run", delegation(budgetWith("maximumSteps", "0")), { "$.budget.maximumSteps is below 1" } },
        { "delegate_child_run", delegation(budgetWith("maximumRetries", "3")), { "$.budget.maximumRetries is not allowed" } },
        { "search_research", R"({"query":"a","limit":20})", {} },
        { "search_research", R"({"query":"a","limit":21})", { "$.limit is above 20" } },
        { "search_agent_memory", "{}", {} },
        { "search_agent_memory", R"({"limit":50})", {} },
        { "search_agent_memory", R"({"limit":51})", { "$.limit is above 50" } },
        { "get_recent_history", R"({"limit":100000})", {} },
        { "get_recent_history", R"({"limit":0})", { "$.limit is below 1" } },
    };
    for (const Case& c : cases) {
        // Malformed JSON in a row throws here, so it cannot pass for a validation message.
        JSONValue arguments = nlohmann::json::parse(c.arguments).get<JSONValue>();
        EXPECT_EQ(validationErrors(canonicalTool(c.tool).inputSchema, arguments), c.messages) << c.tool << " " << c.arguments;
    }
}

}
