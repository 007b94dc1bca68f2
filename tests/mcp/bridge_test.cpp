// Tool calls through the real MCP server to a fake app end: the request the
// app receives, and how each kind of answer comes back to the client.
#include "tests/support/fakeapp.h"
#include "tests/support/builttools.h"
#include "tests/support/jsontext.h"
#include "tests/support/toolrun.h"

#include "platform/json.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::JSON;

namespace {

// Sends single tool calls through the MCP server process and checks both ends: the request that
// reaches the fake app and the result the client gets back. call starts a new server for each
// request, so nothing carries over between calls except the files in work and the requests the app
// has gathered. answerWith sets the bytes of the next answers, and requests decodes what arrived.
// Expected results are mostly put together by textResult and structured, which copy the shape the
// server is to produce.
const std::string pngBytes = "\x89PNG\r\n\x1a\nimage";

struct BridgeTest : testing::Test {
    TemporaryDirectory home, work;
    // Declared before app because the responder reads it through this; it must exist before the
    // app can be asked for an answer.
    JSON answer = {{"ok", true}};
    FakeApp app {home.path.string(), [this](const std::string&) { return FakeAnswer {platform::writeJSON(answer)}; }};

    // Takes raw bytes and not JSON, so that tests can also send answers that cannot be parsed.
    void answerWith(const std::string& bytes)
    {
        app.answerWith([bytes](const std::string&) { return FakeAnswer {bytes}; });
    }

    // The "result" of one tools/call.
    JSON call(const std::string& name, const JSON& arguments)
    {
        // The one request is written as a single line and the input ends after it, which lets the
        // server finish and the run return. No handshake comes before the call.
        JSON request = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", {{"name", name}, {"arguments", arguments}}}};
        ToolRun run = runTool(tool, {"mcp"}, {.home = home.path.string(), .workingDirectory = work.path, .standardInput = request.dump() + "\n"});
        EXPECT_EQ(run.status, 0);
        std::optional<JSON> response = platform::readJSON(run.standardOutput);
        // A reply that cannot be read gives null, which then differs from the result the test
        // expects.
        return response ? (*response)["result"] : JSON();
    }

    // The agent requests the app received, decoded.
    std::vector<JSON> requests()
    {
        std::vector<JSON> result;
        for (const std::string& command : app.commands()) {
            EXPECT_TRUE(command.starts_with("agent ")) << command;
            // Skips the six characters of "agent " and decodes the rest. A request that fails to
            // decode becomes null instead of being left out, so positions still match the order of
            // the calls.
            result.push_back(platform::readJSON(platform::base64Decode(command.substr(6)).value_or("")).value_or(JSON()));
        }
        return result;
    }
};

JSON textResult(const JSON& shown, bool isError)
{
    // The text is compared exactly, so the expected value must use the same sorted and indented
    // layout as the server.
    return {{"content", JSON::array({{{"type", "text"}, {"text", platform::writeJSON(shown, platform::JSONLayout::prettySorted)}}})}, {"isError", isError}};
}

// Takes the result by value, so the caller's object stays as it was when the structured part is
// added.
JSON structured(JSON result, const JSON& content)
{
    result["structuredContent"] = content;
    return result;
}

} // namespace

TEST_F(BridgeTest, ArgumentsReachTheAppWithCamelCaseAliasesAtTheTopLevelOnly)
{
    // window_id comes together with windowId to test a clash: the given windowId must stay "w2"
    // and not be overwritten with "w1". The nested keys must get no alias.
    JSON arguments = JSON::parse(R"({
        "page_id": "p1", "target_selector": "#to", "full_page": true, "page_ids": ["a"],
        "window_id": "w1", "windowId": "w2",
        "nested": {"element_id": "e1"}, "list": [{"group_id": "g1"}]
    })");
    call("drag", arguments);
    // A name already in camel case passes unchanged, and no snake-case twin is added for it.
    call("drag", JSON::parse(R"({"pageId": "p2"})"));

    // The original keys remain and the aliases are added beside them. There is none to add for
    // window_id, since its alias was already present.
    JSON expected = arguments;
    expected["pageId"] = "p1";
    expected["targetSelector"] = "#to";
    expected["fullPage"] = true;
    expected["pageIds"] = JSON::array({"a"});
    ASSERT_EQ(requests().size(), 2u);
    // Each request carries the agent's rules beside the call, for the app.
    std::vector<JSON> calls;
    for (JSON request : requests()) {
        EXPECT_TRUE(request["confinement"].is_object()) << request;
        request.erase("confinement");
        calls.push_back(request);
    }
    EXPECT_EQ(calls[0], JSON({{"tool", "drag"}, {"arguments", expected}}));
    EXPECT_EQ(calls[1], JSON::parse(R"({"tool":"drag","arguments":{"pageId":"p2"}})"));
}

// Structured content is attached only if the answer fits the tool's output schema, while the text
// is always there. An "error" key makes the result an error in either case.
TEST_F(BridgeTest, AnswersBecomeTextResultsWithStructuredContentWhenTheyFitTheOutputSchema)
{
    struct Case {
        std::string tool, answer;
        JSON result;
    };
    JSON ok = {{"ok", true}, {"url", "https://a.example/x"}};
    JSON failure = {{"error", "no such page: p9"}};
    JSON nullError = {{"error", nullptr}};
    JSON wrongKind = {{"ok", "yes"}};
    JSON data = {{"data", "aGVsbG8="}, {"mimeType", "text/plain"}};
    JSON malformed = {{"error", "browser returned a malformed response"}};
    // A string error fits the schema, a null one does not and loses the structured part. An "ok"
    // of the wrong type is replaced by a message that names the offending field. Answers that are
    // no object, cannot be parsed or are nested too deeply all become one fixed error. The call to
    // an unknown tool still reaches the app, and its answer comes back as text alone, there being
    // no schema to check it against.
    for (const Case& row : std::vector<Case> {
             {"navigate_page", ok.dump(), structured(textResult(ok, false), ok)},
             {"navigate_page", failure.dump(), structured(textResult(failure, true), failure)},
             {"take_screenshot", failure.dump(), textResult(failure, true)}, // a tool with no output schema
             {"navigate_page", nullError.dump(), textResult(nullError, true)},
             {"navigate_page", wrongKind.dump(), textResult({{"error", "browser returned a malformed response: $.ok has the wrong JSON type"}}, true)},
             {"get_dom", data.dump(), structured(textResult(data, false), data)},
             {"no_such_tool", ok.dump(), textResult(ok, false)},
             {"navigate_page", "[]", structured(textResult(malformed, true), malformed)},
             {"navigate_page", "<html>", structured(textResult(malformed, true), malformed)},
             {"navigate_page", "{\"ok\":true,\"deep\":" + nestedArrays(100000) + "}", structured(textResult(malformed, true), malformed)},
             {"no_such_tool", "{\"ok\":" + nestedArrays(30000) + "}", textResult(malformed, true)},
         }) {
        answerWith(row.answer);
        EXPECT_EQ(call(row.tool, JSON::object()), row.result) << row.tool << " " << row.answer;
    }
}

// Without structured content: a client that shows its model the structured
// content in place of the content would drop the image.
TEST_F(BridgeTest, ImageAnswersBecomeAnImageAndTheRestAsText)
{
    JSON image = {{"data", "iVBORw0KGgo="}, {"mimeType", "image/png"}, {"width", 800}};
    // The picture's data is left out of the text, while its type appears in both parts.
    JSON described = {{"mimeType", "image/png"}, {"width", 800}};
    answerWith(image.dump());
    // Has no isError at all, unlike a text result, which states it even when false. Comparing the
    // whole object also proves that structuredContent is absent.
    JSON expected = {
        {"content", JSON::array({
                        {{"type", "image"}, {"data", "iVBORw0KGgo="}, {"mimeType", "image/png"}},
                        {{"type", "text"}, {"text", platform::writeJSON(described, platform::JSONLayout::prettySorted)}},
                    })},
    };
    EXPECT_EQ(call("take_screenshot", {{"full_page", true}}), expected);

    // An image answer that also carries an error is still shown as an image.
    JSON withError = image;
    withError["error"] = "partial capture";
    answerWith(withError.dump());
    JSON result = call("take_screenshot", JSON::object());
    // The image decides here: the same tool with an error and no data gives an error result.
    EXPECT_EQ(result["content"][0]["type"], "image");
    EXPECT_FALSE(result.contains("isError"));
}

TEST_F(BridgeTest, ImageAnswersThatFailTheOutputSchemaKeepTheImageAndSayWhy)
{
    struct Case {
        JSON answer;
        std::string reason;
    };
    // Both rows break the schema in one field. The image and the remaining fields are still
    // delivered, and the reason comes as a third block with isError set. An answer without an
    // image would be replaced by the message.
    for (const Case& row : std::vector<Case> {
             {{{"data", "iVBORw0KGgo="}, {"mimeType", "image/png"}, {"error", nullptr}}, "$.error has the wrong JSON type"},
             {{{"data", "iVBORw0KGgo="}, {"mimeType", "image/png"}, {"ok", "yes"}}, "$.ok has the wrong JSON type"},
         }) {
        answerWith(row.answer.dump());
        JSON described = row.answer;
        described.erase("data");
        JSON expected = {
            {"content", JSON::array({
                            {{"type", "image"}, {"data", "iVBORw0KGgo="}, {"mimeType", "image/png"}},
                            {{"type", "text"}, {"text", platform::writeJSON(described, platform::JSONLayout::prettySorted)}},
                            {{"type", "text"}, {"text", "browser returned a malformed response: " + row.reason}},
                        })},
            {"isError", true},
        };
        EXPECT_EQ(call("take_screenshot", JSON::object()), expected) << row.answer;
    }
}

TEST_F(BridgeTest, SaveToolsWriteTheFileBesideTheServer)
{
    answerWith(JSON({{"data", platform::base64Encode(pngBytes)}, {"mimeType", "image/png"}}).dump());
    writeFile(work.path / "shot.png", "an older, longer file that must be replaced whole");
    // The folder sub does not exist, so the path has to be simplified by its text before the file
    // is opened; otherwise the system would fail on the missing folder.
    JSON result = call("save_screenshot", {{"path", "sub/../shot.png"}, {"page_id", "p1"}});

    std::string absolute = (work.path / "shot.png").string();
    JSON report = {{"ok", true}, {"path", absolute}, {"bytes", pngBytes.size()}, {"mimeType", "image/png"}};
    EXPECT_EQ(result, structured(textResult(report, false), report));
    EXPECT_EQ(readFile(work.path / "shot.png"), pngBytes);
    // The app sees the path as the client wrote it; making it absolute is the server's part.
    EXPECT_EQ(requests().back()["arguments"]["path"], "sub/../shot.png");

    // Without a type in the answer the report falls back to application/octet-stream, even for a
    // PDF. The count is of decoded bytes: "%PDF-1.7" has 8.
    answerWith(JSON({{"data", platform::base64Encode("%PDF-1.7")}}).dump());
    JSON pdf = call("save_pdf", {{"path", "page.pdf"}});
    EXPECT_EQ(pdf["structuredContent"]["mimeType"], "application/octet-stream");
    EXPECT_EQ(pdf["structuredContent"]["bytes"], 8);

    answerWith(JSON({{"data", platform::base64Encode(pngBytes)}, {"mimeType", "image/png"}}).dump());
    JSON missingFolder = call("save_screenshot", {{"path", "missing/shot.png"}});
    // The message gives the absolute path, so the client can see which folder the server works in.
    JSON error = {{"error", "could not write " + (work.path / "missing/shot.png").string() + ": No such file or directory"}};
    EXPECT_EQ(missingFolder, structured(textResult(error, true), error));
    EXPECT_FALSE(std::filesystem::exists(work.path / "missing"));
    // The two entries are shot.png and page.pdf, which also shows that the failed save left
    // nothing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.path), {}), 2); // no temporary files left
}

TEST_F(BridgeTest, SaveToolsWithoutAStringPathNeverReachTheApp)
{
    // A missing path and one that is not a string are treated alike, for both tools. The message
    // names the tool that was called.
    for (const JSON& arguments : {JSON::object(), JSON({{"path", 5}})}) {
        for (std::string name : {"save_pdf", "save_screenshot"}) {
            JSON error = {{"error", name + " requires path"}};
            EXPECT_EQ(call(name, arguments), structured(textResult(error, true), error));
        }
    }
    // The path has to be checked before the request goes out, or the app would do work whose
    // result could not be saved.
    EXPECT_TRUE(app.lines().empty());
}

TEST_F(BridgeTest, TheTextOfAnAnswerStaysWithinASmallMultipleOfItsSize)
{
    // Indented output grows with the square of the depth. With two spaces a level and a line for
    // each bracket, 500 levels would take about half a million characters, while the limit for
    // that answer of about 1,000 is near 10,000. The second answer places an object inside the
    // innermost of 300 arrays by inserting it at position 300, so that objects and values at great
    // depth are covered too.
    for (const std::string& answer : {"{\"ok\":" + nestedArrays(500) + "}", "{\"a\":{\"b\":{\"c\":" + nestedArrays(300).replace(300, 0, "{\"d\":[1,2,3,{}]}") + "}}}"}) {
        answerWith(answer);
        JSON result = call("no_such_tool", JSON::object());
        ASSERT_EQ(result["content"][0]["type"], "text") << result.dump().substr(0, 200);
        // However the layout is shortened, the text must still parse to the same value as the
        // answer.
        EXPECT_EQ(platform::readJSON(result["content"][0]["text"].get<std::string>()), platform::readJSON(answer));
        EXPECT_LE(result["content"][0]["text"].get<std::string>().size(), 10 * answer.size());
    }
}

// An answer too long for one message is cut to fit: its longest texts
// first (whole UTF-8 characters), its longest lists only when texts are
// not enough, and it says so; what is short stays whole.
TEST_F(BridgeTest, ALongAnswerIsCutToFitOneMessageAndSaysSo)
{
    std::string tenMegabytes(10 * 1024 * 1024 - 1, 'x');
    tenMegabytes.replace(600000, 2, "\xC3\xA9"); // an "é" across likely cut points
    JSON links = JSON::array();
    for (int index = 0; index < 40000; ++index)
        links.push_back({{"text", "link " + std::to_string(index)}, {"url", "http://127.0.0.1/" + std::to_string(index)}});
    // The two answers need different cuts: the first has one huge text, the second many short
    // ones, where only dropping list entries can help.
    for (const JSON& answer : {JSON {{"ok", true}, {"result", tenMegabytes}, {"url", "http://127.0.0.1/"}}, JSON {{"ok", true}, {"links", links}}}) {
        answerWith(platform::writeJSON(answer));
        JSON result = call("evaluate_script", {{"script", "1"}});
        // The limit covers the whole result, in which the answer appears twice, once as text and
        // once as structured content.
        EXPECT_LE(result.dump().size(), 1'000'000u);
        const JSON& structuredAnswer = result["structuredContent"];
        EXPECT_EQ(structuredAnswer.value("truncated", false), true);
        EXPECT_EQ(structuredAnswer["ok"], true);
        // Both copies must be cut in the same way, and the text must remain valid JSON after the
        // cut.
        EXPECT_EQ(platform::readJSON(result["content"][0]["text"].get<std::string>()), structuredAnswer);
        if (answer.contains("result")) {
            std::string text = structuredAnswer["result"];
            // Guards against cutting far too much. With two copies in a million bytes, each can
            // have a little under 500,000, so more than 300,000 should remain.
            EXPECT_GT(text.size(), 300'000u);
            EXPECT_TRUE(text.ends_with("\u2026"));
            EXPECT_EQ(structuredAnswer["url"], "http://127.0.0.1/");
        } else {
            EXPECT_GT(structuredAnswer["links"].size(), 1000u);
            // Entries are dropped from the end of the list, and those that remain keep their place
            // and their full content.
            EXPECT_EQ(structuredAnswer["links"][999], answer["links"][999]);
        }
    }
}
