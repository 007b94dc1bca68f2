// The three exports: MCP tool lists, function-calling tool lists and the
// snapshot document, from the canonical catalog and from small ones.
#include "catalog/exports.h"

#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "catalog/jsoncoding.h"

namespace {

using Schema = AgentJSONSchema;
using Error = AgentToolCatalog::ValidationError;
using enum AgentToolVisibility;

// Builds a valid tool that the MCP profile lists unless the caller passes another set. Its input
// schema has one required property, "url".
AgentToolDescriptor exportedTool(std::string name, std::set<AgentToolVisibility> visibility = { browserOSMCP })
{
    return AgentToolDescriptor(std::move(name), 1, "Does one thing.", Schema::object({ { "url", Schema::string("Page URL.") } }, { "url" }),
        Schema::object(), { AgentCapability::pageRead }, AgentToolRisk::observe, AgentToolOrigin::browser,
        AgentToolRoute::browserNative, std::move(visibility));
}

// Returns just the member names, so a comparison catches an extra key as well as a missing one.
std::set<std::string> keys(const nlohmann::json& object)
{
    std::set<std::string> result;
    for (const auto& [key, value] : object.items())
        result.insert(key);
    return result;
}

std::vector<std::string> names(const std::vector<nlohmann::json>& tools)
{
    std::vector<std::string> result;
    // Function-calling entries keep the name one level down, under "function", while MCP entries
    // have it at the top. The test must come first, because operator[] on a const object requires
    // the key to exist.
    for (const nlohmann::json& tool : tools)
        result.push_back(tool.contains("function") ? tool["function"]["name"] : tool["name"]);
    return result;
}

// Expects MCP entries, whose "name" is at the top level, and returns a copy of the first match.
nlohmann::json listed(const std::vector<nlohmann::json>& tools, const std::string& name)
{
    for (const nlohmann::json& tool : tools) {
        if (tool["name"] == name)
            return tool;
    }
    // Becomes JSON null, which callers can test with is_null to show that a tool is not listed.
    return nullptr;
}

const nlohmann::json toolResultRendering = nlohmann::json::parse(R"({"type":"object","additionalProperties":true,"properties":{
    "ok":{"type":"boolean","description":"Whether the operation succeeded."},
    "error":{"type":"string","description":"A structured failure message when the operation did not succeed."}}})");

TEST(CatalogExports, CanonicalMCPToolsAreTheMCPProfileInTableOrder)
{
    const AgentToolCatalog& catalog = AgentToolCatalog::canonical();
    std::vector<nlohmann::json> tools = mcpTools(catalog, browserOSMCP);
    std::vector<AgentToolDescriptor> visible = catalog.descriptors(browserOSMCP);
    // The sizes are asserted, not just expected, because the loop indexes both vectors with one
    // counter and must not run past the shorter one.
    ASSERT_EQ(tools.size(), 53u);
    ASSERT_EQ(visible.size(), 53u);
    for (size_t index = 0; index < tools.size(); ++index) {
        SCOPED_TRACE(visible[index].name);
        EXPECT_EQ(keys(tools[index]), (std::set<std::string> { "name", "description", "inputSchema", "outputSchema" }));
        EXPECT_EQ(tools[index]["name"], visible[index].name);
        EXPECT_EQ(tools[index]["description"], visible[index].description);
        // The same rendering is expected for each tool in this profile, so a tool with an output
        // schema of its own would fail here.
        EXPECT_EQ(tools[index]["outputSchema"], toolResultRendering);
    }
    EXPECT_EQ(names(tools).front(), "get_active_page");
    EXPECT_EQ(names(tools).back(), "delete_history_range");

    // Whole bounds reach the writer as integers, fractional ones as doubles.
    EXPECT_EQ(listed(tools, "move_page")["inputSchema"], nlohmann::json::parse(R"({"type":"object","additionalProperties":false,"required":["index","pageId"],
        "properties":{"pageId":{"type":"string","description":"Stable page ID from list_pages. Omit to use the focused page."},
                      "index":{"type":"integer","minimum":0,"description":"Zero-based destination index."}}})"));
    nlohmann::json timeout = listed(mcpTools(catalog, builtInAgent), "wait_for")["inputSchema"]["properties"]["timeout"];
    // Compares the text because nlohmann treats 60 and 60.0 as equal values. Only dump shows the
    // difference: an integer bound prints as 60, a double would print as 60.0.
    EXPECT_EQ(timeout.dump(), R"({"description":"Required maximum timeout in seconds.","maximum":60,"minimum":0.1,"type":"number"})");
}

TEST(CatalogExports, FunctionToolsCarryTheInputSchemaAsParameters)
{
    const AgentToolCatalog& catalog = AgentToolCatalog::canonical();
    for (AgentToolVisibility profile : allCases<AgentToolVisibility>) {
        std::vector<nlohmann::json> functions = openAIFunctionTools(catalog, profile);
        std::vector<nlohmann::json> tools = mcpTools(catalog, profile);
        // Equal name lists also mean equal length, so the index below is valid for both vectors.
        // The assertion stops the test before a mismatch could read out of range.
        ASSERT_EQ(names(functions), names(tools));
        for (size_t index = 0; index < functions.size(); ++index) {
            const nlohmann::json& function = functions[index];
            EXPECT_EQ(keys(function), (std::set<std::string> { "type", "function" }));
            EXPECT_EQ(function["type"], "function");
            EXPECT_EQ(keys(function["function"]), (std::set<std::string> { "name", "description", "parameters" }));
            EXPECT_EQ(function["function"]["description"], tools[index]["description"]);
            EXPECT_EQ(function["function"]["parameters"], tools[index]["inputSchema"]);
        }
    }
}

TEST(CatalogExports, ListOnlyTheProfilesToolsAndNeverAliases)
{
    // "retired" is visible only to browserOSMCP, "agent_only" only to builtInAgent, and "b" to
    // both. Each profile should therefore list two tools in catalog order, and the alias "old_b"
    // should appear in neither.
    AgentToolDescriptor retired = exportedTool("retired");
    retired.deprecation = AgentToolDeprecation(1, "b", "Use b.");
    AgentToolCatalog catalog({ exportedTool("agent_only", { builtInAgent }), retired, exportedTool("b", { browserOSMCP, builtInAgent }) },
        { AgentToolAlias("old_b", "b") });

    std::vector<nlohmann::json> mcp = mcpTools(catalog, browserOSMCP);
    EXPECT_EQ(names(mcp), (std::vector<std::string> { "retired", "b" }));
    // A deprecated tool is listed like any other, without a trace of it.
    EXPECT_EQ(keys(mcp[0]), (std::set<std::string> { "name", "description", "inputSchema", "outputSchema" }));
    EXPECT_EQ(names(mcpTools(catalog, builtInAgent)), (std::vector<std::string> { "agent_only", "b" }));
    EXPECT_EQ(names(openAIFunctionTools(catalog, builtInAgent)), (std::vector<std::string> { "agent_only", "b" }));
    // The catalog is valid but has no scheduler tool, so both exports return an empty list without
    // throwing.
    EXPECT_TRUE(mcpTools(catalog, scheduler).empty());
    EXPECT_TRUE(openAIFunctionTools(catalog, scheduler).empty());

    for (AgentToolVisibility profile : allCases<AgentToolVisibility>)
        EXPECT_TRUE(listed(mcpTools(AgentToolCatalog::canonical(), profile), "wait_for_page").is_null());
}

TEST(CatalogExports, AnInvalidCatalogExportsNothing)
{
    // The repeated name is the only fault. Neither tool is visible to the scheduler, yet the
    // second export below asks for that profile and must still throw, so the whole catalog is
    // validated and not just the tools that would be listed.
    AgentToolCatalog catalog({ exportedTool("a"), exportedTool("a") });
    // Wrapping the calls as void functions drops their different result types and lets one loop
    // run all three.
    std::function<void()> exports[] = {
        [&] { mcpTools(catalog, browserOSMCP); },
        [&] { openAIFunctionTools(catalog, scheduler); },
        [&] { mcpSnapshotData(catalog); },
    };
    for (const auto& export_ : exports) {
        try {
            export_();
            ADD_FAILURE() << "exported an invalid catalog";
        } catch (const Error& error) {
            EXPECT_EQ(error, Error::duplicateName("a"));
        }
    }
}

TEST(CatalogSnapshot, IsPrettySortedPlainSlashedAndEndsWithOneLineFeed)
{
    std::string snapshot = mcpSnapshotData(AgentToolCatalog::canonical());
    // A second run must give the same bytes, which includes the order in which sets such as
    // "required" are written.
    EXPECT_EQ(snapshot, mcpSnapshotData(AgentToolCatalog::canonical()));
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the snapshot begins with this text. It shows two-space indentation and sorted keys,
    // "description" before "inputSchema".
    EXPECT_EQ(snapshot.rfind("[\n  {\n    \"description\": \"Get the focused browser page.\",\n    \"inputSchema\": {\n"
                             "      \"additionalProperties\": false,\n      \"properties\": {\n",
                  0),
        0u);
    // Guards the subtraction below. On a shorter text size() - 6 would wrap around to a huge
    // position and substr would throw.
    ASSERT_GE(snapshot.size(), 6u);
    // These six characters are the last tool's indented brace, a line feed, the closing bracket
    // and one final line feed; a second line feed at the end would shift them and fail.
    EXPECT_EQ(snapshot.substr(snapshot.size() - 6), "  }\n]\n");
    EXPECT_NE(snapshot.find("\"Move a bookmark to a folder/category.\""), std::string::npos);
    // The literal is a backslash followed by a slash, the escaped form that JSON permits but this
    // output avoids.
    EXPECT_EQ(snapshot.find("\\/"), std::string::npos);
    // Parsing skips the final line feed, so the snapshot must hold the same data as the
    // browserOSMCP tool list, whatever its layout.
    EXPECT_EQ(nlohmann::json::parse(snapshot), nlohmann::json(mcpTools(AgentToolCatalog::canonical(), browserOSMCP)));
}

TEST(CatalogSnapshot, SmallCatalogs)
{
    EXPECT_EQ(mcpSnapshotData(AgentToolCatalog({})), "[]\n");
    // The only tool is hidden from the MCP profile, so the snapshot is as empty as that of a
    // catalog without tools, and the line feed remains.
    EXPECT_EQ(mcpSnapshotData(AgentToolCatalog({ exportedTool("agent_only", { builtInAgent }) })), "[]\n");

    // Non-ASCII text is written as UTF-8, not as escapes.
    AgentToolDescriptor dashed = exportedTool("dashed");
    // The three escaped bytes are one em dash. They must come out unchanged, and the slash beside
    // them must stay plain.
    dashed.description = "Reads \xE2\x80\x94 and/or writes.";
    EXPECT_NE(mcpSnapshotData(AgentToolCatalog({ dashed })).find("\"Reads \xE2\x80\x94 and/or writes.\""), std::string::npos);

    // JSON cannot hold a NaN bound; the writer would turn it into null.
    AgentToolDescriptor unbounded = exportedTool("unbounded");
    // The NaN is passed as the lower bound of "delay". Reading and comparing descriptors never
    // meets it here; the export has to refuse it while writing.
    unbounded.inputSchema = Schema::object({ { "delay", Schema::number("Seconds.", std::numeric_limits<double>::quiet_NaN()) } });
    EXPECT_THROW(mcpSnapshotData(AgentToolCatalog({ unbounded })), JSONEncodingError);
}

}
