// The MCP server's message loop through the real tool's standard input and
// output: which lines get an answer, and what it says; and the tool list built
// into the tool.
#include "tests/support/builttools.h"
#include "tests/support/jsontext.h"
#include "tests/support/toolrun.h"

#include "mcp/toolslist.h"
#include "platform/json.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

using platform::JSON;

namespace {


// Keeps the order of the output. JSON::parse throws on a line that isn't JSON, so stray text on
// standard output fails the test instead of being skipped.
std::vector<JSON> answers(const ToolRun& run)
{
    std::vector<JSON> result;
    std::istringstream lines(run.standardOutput);
    for (std::string line; std::getline(lines, line);)
        result.push_back(JSON::parse(line));
    return result;
}

// The temporary home lives until the server has exited, which keeps these runs away from the real
// home folder. The program can be replaced so that the version test can run copies of the tool
// from other places.
ToolRun serve(const std::string& input, const std::string& program = tool)
{
    TemporaryDirectory home;
    return runTool(program, {"mcp"}, {.home = home.path.string(), .standardInput = input});
}

} // namespace

TEST(MCPServer, AnswersRequestsAndDropsEverythingElse)
{
    struct Case {
        std::string line;
        // No value means that the server must write nothing at all for this line, which is
        // different from answering with an error.
        std::optional<JSON> answer;
    };
    using namespace std::string_literals;
    // The s suffix keeps the bytes after an embedded \0, where a plain literal would end the
    // string. What counts is whether an id is there: a request without one gets nothing, while
    // "id": null is answered. The id built with nestedArrays(500) comes back whole, but
    // nestedArrays(60000) gets silence, in the id as in the arguments. A trailing carriage return
    // and a missing "jsonrpc" are both accepted.
    const std::vector<Case> cases {
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\0garbage"s, std::nullopt},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"pi\0ng\"}"s, std::nullopt},
        {"{\"jsonrpc\":\"2.0\",\"id\":" + nestedArrays(60000) + ",\"method\":\"ping\"}", std::nullopt},
        {"{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"click\",\"arguments\":{\"a\":" + nestedArrays(60000) + "}}}", std::nullopt},
        {"{\"jsonrpc\":\"2.0\",\"id\":" + nestedArrays(500) + ",\"method\":\"ping\"}", JSON {{"jsonrpc", "2.0"}, {"id", JSON::parse(nestedArrays(500))}, {"result", JSON::object()}}},
        {"", std::nullopt},
        {"{not json", std::nullopt},
        {"[{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}]", std::nullopt},
        {"\"ping\"", std::nullopt},
        {"42", std::nullopt},
        {R"({"jsonrpc":"2.0","id":1})", std::nullopt},
        {R"({"jsonrpc":"2.0","id":1,"method":7})", std::nullopt},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
        {R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"list_pages"}})", std::nullopt},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", JSON::parse(R"({"jsonrpc":"2.0","id":null,"result":{}})")},
        {R"({"jsonrpc":"2.0","id":"a-string","method":"ping"})", JSON::parse(R"({"jsonrpc":"2.0","id":"a-string","result":{}})")},
        {"{\"id\":7,\"method\":\"ping\"}\r", JSON::parse(R"({"jsonrpc":"2.0","id":7,"result":{}})")},
        {R"({"id":[1,{"a":2}],"method":"ping"})", JSON::parse(R"({"jsonrpc":"2.0","id":[1,{"a":2}],"result":{}})")},
        {R"({"id":8,"method":"resources/list"})", JSON::parse(R"({"jsonrpc":"2.0","id":8,"error":{"code":-32601,"message":"Method not found: resources/list"}})")},
        {R"({"id":9,"method":"Ping"})", JSON::parse(R"({"jsonrpc":"2.0","id":9,"error":{"code":-32601,"message":"Method not found: Ping"}})")},
        {R"({"id":10,"method":"tools/call"})", JSON::parse(R"({"jsonrpc":"2.0","id":10,"error":{"code":-32602,"message":"tools/call requires a tool name"}})")},
        {R"({"id":11,"method":"tools/call","params":[]})", JSON::parse(R"({"jsonrpc":"2.0","id":11,"error":{"code":-32602,"message":"tools/call requires a tool name"}})")},
        {R"({"id":12,"method":"tools/call","params":{"name":5}})", JSON::parse(R"({"jsonrpc":"2.0","id":12,"error":{"code":-32602,"message":"tools/call requires a tool name"}})")},
    };
    // All cases go to one server in one run, so each answer also shows that the bad lines before
    // it neither stopped the loop nor shifted its place in the input.
    std::string input;
    std::vector<JSON> expected;
    for (const Case& row : cases) {
        input += row.line + "\n";
        if (row.answer)
            expected.push_back(*row.answer);
    }
    input += R"({"id":"last","method":"ping"})"; // a last line without a line feed is still a line
    expected.push_back(JSON::parse(R"({"jsonrpc":"2.0","id":"last","result":{}})"));

    ToolRun run = serve(input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(answers(run), expected);
    // Reading by lines would accept a last answer without its line feed. Counting the line feeds
    // shows that each answer ends with exactly one and that none is broken over two lines.
    EXPECT_EQ(std::count(run.standardOutput.begin(), run.standardOutput.end(), '\n'), static_cast<long>(expected.size()));
}

TEST(MCPServer, LongLinesArriveWhole)
{
    // Far longer than one read of standard input, and mixed with short lines.
    std::string longId(200000, 'x');
    // The three requests end in three ways: a line feed, a carriage return with a line feed, and
    // the end of input. The short ones on both sides show that the long line takes nothing from
    // its neighbours.
    ToolRun run = serve(R"({"id":1,"method":"ping"})" "\n" R"({"id":")" + longId + R"(","method":"ping"})" "\r\n" R"({"id":3,"method":"ping"})");
    std::vector<JSON> replies = answers(run);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0]["id"], 1);
    EXPECT_EQ(replies[1]["id"], longId);
    EXPECT_EQ(replies[2]["id"], 3);
}

TEST(MCPServer, NumericIdsComeBackAsTheyWereWritten)
{
    std::string input;
    // Each of these but the plain 7 can change when read as a number and written again: 1E2 could
    // come back as 100.0, and the 30-digit id does not fit in 64 bits.
    std::vector<std::string> ids {"123456789012345678901234567890", "-0", "1.0", "1E2", "0.1000000000000000000001", "7"};
    for (const std::string& id : ids)
        input += "{\"jsonrpc\":\"2.0\",\"id\" : " + id + " ,\"method\":\"ping\"}\n";
    ToolRun run = serve(input);
    std::istringstream lines(run.standardOutput);
    for (const std::string& id : ids) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << id;
        // Compared as raw text, because parsing the reply here could round the id just as a faulty
        // server would and hide the difference. The spaces around the id in the request are not
        // part of it and must not come back.
        EXPECT_EQ(line, "{\"id\":" + id + ",\"jsonrpc\":\"2.0\",\"result\":{}}");
    }

    // tools/list writes its line from the built-in list, the id still as sent.
    ToolRun list = serve(R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"tools/list"})" "\n");
    EXPECT_TRUE(list.standardOutput.starts_with(R"({"id":123456789012345678901234567890,"jsonrpc":"2.0","result":{"tools":[)")) << list.standardOutput.substr(0, 100);
}

// With no input there is no request to answer, so reaching the end counts as a normal exit with
// status 0 and not as an error.
TEST(MCPServer, ClosedInputEndsTheServerAtOnce)
{
    ToolRun run = serve("");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standardOutput, "");
}

TEST(MCPServer, InitializeAnnouncesToolsOnlyWhateverVersionIsAsked)
{
    ToolRun run = serve(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{}}})" "\n");
    std::vector<JSON> replies = answers(run);
    ASSERT_EQ(replies.size(), 1u);
    const JSON& result = replies[0]["result"];
    // The client asked for 2024-11-05 and is given the server's own version instead of an error or
    // an echo.
    EXPECT_EQ(result["protocolVersion"], "2025-06-18");
    EXPECT_EQ(result["capabilities"], JSON::parse(R"({"tools":{"listChanged":false}})"));
    EXPECT_EQ(result["serverInfo"], JSON::parse(R"({"name":"corvane","version":"development"})"));
    EXPECT_EQ(result["instructions"], "Controls the user's real WebKit browser. Start with list_pages or take_snapshot. Background pages have stable IDs; do not act on a personal page unless the user asked you to.");
    // The four members are the ones checked above, so any new one in the result has to be added to
    // this test.
    EXPECT_EQ(result.size(), 4u);
}

TEST(MCPServer, VersionComesFromTheBundleThreeLevelsAboveTheResolvedTool)
{
    TemporaryDirectory place;
    // Builds bundle/Contents/Helpers/corvctl, where the bundle is the third folder up from the
    // tool. The tool is copied because a link would resolve to the place it was built in. An empty
    // plist leaves Info.plist out, and each call needs a bundle folder of its own, since copy_file
    // fails on an existing target.
    auto install = [&](const std::filesystem::path& bundle, const std::string& plist) {
        std::filesystem::create_directories(bundle / "Contents" / "Helpers");
        std::filesystem::copy_file(tool, bundle / "Contents" / "Helpers" / "corvctl");
        if (!plist.empty())
            writeFile(bundle / "Contents" / "Info.plist", plist);
        return bundle / "Contents" / "Helpers" / "corvctl";
    };
    auto plistWith = [](const std::string& entries) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict>"
            + entries + "</dict></plist>\n";
    };
    // Writes the binary form of the same dictionary. The result is built from the pointer and the
    // length because binary data may contain zero bytes. The buffer and the dictionary are
    // released separately, and the dictionary frees the string it was given.
    auto binaryPlistWith = [](const std::string& version) {
        plist_t dictionary = plist_new_dict();
        plist_dict_set_item(dictionary, "CFBundleShortVersionString", plist_new_string(version.c_str()));
        char* bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(dictionary, &bytes, &length);
        std::string result(bytes, length);
        std::free(bytes);
        plist_free(dictionary);
        return result;
    };
    std::filesystem::path linked = place.path / "corvctl-link";
    // The link lies outside the bundle, so 9.8.7 is found only if the server follows it to the
    // real tool before counting folders upwards.
    std::filesystem::create_symlink(install(place.path / "Corvane.app", plistWith("<key>CFBundleShortVersionString</key><string>9.8.7</string>")), linked);

    struct Case {
        std::string program, version;
    };
    // The bundles are all installed while this table is built, before the first server starts. The
    // folder's name need not end in .app. A version that is not a string, a missing key, an
    // unreadable list and an absent one all fall back to "development", and CFBundleVersion is not
    // used in its place.
    for (const Case& row : std::vector<Case> {
             {linked.string(), "9.8.7"},
             {install(place.path / "Any Folder", plistWith("<key>CFBundleShortVersionString</key><string>1.2</string>")).string(), "1.2"},
             {install(place.path / "Binary.app", binaryPlistWith("4.5-β")).string(), "4.5-β"},
             {install(place.path / "Numeric.app", plistWith("<key>CFBundleShortVersionString</key><integer>3</integer>")).string(), "development"},
             {install(place.path / "Missing.app", plistWith("<key>CFBundleVersion</key><string>5</string>")).string(), "development"},
             {install(place.path / "Broken.app", "not a property list").string(), "development"},
             {install(place.path / "Bare.app", "").string(), "development"},
         }) {
        std::vector<JSON> replies = answers(serve(R"({"id":1,"method":"initialize"})" "\n", row.program));
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0]["result"]["serverInfo"]["version"], row.version) << row.program;
    }
}

TEST(MCPServer, ListsTheBrowserToolsInCatalogOrder)
{
    std::vector<JSON> replies = answers(serve(R"({"id":1,"method":"tools/list","params":{"cursor":"ignored"}})" "\n"));
    ASSERT_EQ(replies.size(), 1u);
    const JSON& tools = replies[0]["result"]["tools"];
    // The count and the first and last names are fixed here, so adding or removing a tool means
    // changing this number. The cursor in the request changes nothing: the full list comes in one
    // reply.
    ASSERT_EQ(tools.size(), 53u);
    EXPECT_EQ(tools.front()["name"], "get_active_page");
    EXPECT_EQ(tools.back()["name"], "delete_history_range");
    for (const JSON& entry : tools) {
        EXPECT_EQ(entry["inputSchema"]["type"], "object") << entry["name"];
        EXPECT_TRUE(entry.contains("description")) << entry["name"];
        // The tool that answers with an image declares no output schema, so
        // that its results need no structured content.
        EXPECT_EQ(entry.contains("outputSchema"), entry["name"] != "take_screenshot") << entry["name"];
    }
}

TEST(MCPServer, BuiltInToolListIsWhatTheCatalogExportsAtRunTime)
{
    // The whole texts are compared, not their parsed values, so a difference in spacing or key
    // order counts too. After a change to the catalog the built-in text has to be brought into
    // step with it.
    EXPECT_EQ(builtInMCPToolsText, exportedBrowserMCPToolsText());
}
