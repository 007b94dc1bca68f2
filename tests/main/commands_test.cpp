// The terminal commands end to end: the real tool against a fake app end,
// checking the line each command sends, what it prints where, and its status.
#include "tests/support/fakeapp.h"
#include "tests/support/builttools.h"
#include "tests/support/jsontext.h"
#include "tests/support/toolrun.h"
#include "tests/support/watchdog.h"

#include "platform/json.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace {

// Runs the built tool as a separate process and compares its exit status, standard output and
// standard error with exact expected text. The fixture starts a fake app on a temporary home
// directory and hands the same directory to each run, which is how the tool's request reaches that
// app. Tests choose the app's answer with answerWith before a run and read the received lines
// afterwards. Those lines pile up over all runs of one test, so tests either count from an earlier
// size or look at the last line. The usage text is loaded once, before the tests run, and serves
// as the expected output of help.
const std::string usage = readFile(USAGE_TEXT_PATH);

// Gives the same success for any line, and is what the app answers until a test calls answerWith.
// The answer has no final line feed; the one seen in the expected output is added by the tool.
FakeAnswer okAnswer(const std::string&)
{
    return {R"({"ok":true})"};
}

// Member order matters: app is built from home.path, so home must be declared first. Destruction
// runs the other way, which ends the app before its directory goes.
struct CommandsTest : testing::Test {
    TemporaryDirectory home;
    FakeApp app {home.path.string(), okAnswer};

    // Passes the fixture's home, so the tool meets this test's app. A test needs to give a working
    // directory only when relative file names play a part.
    ToolRun run(const std::vector<std::string>& arguments, std::filesystem::path workingDirectory = {})
    {
        return runTool(tool, arguments, {.home = home.path.string(), .workingDirectory = workingDirectory});
    }
    void answerWith(FakeResponder responder) { app.answerWith(std::move(responder)); }
};

// Expected payloads are built with the platform's own encoder. The literal I2dv in the click rows,
// which is #go in Base64, checks the encoding independently of that encoder.
std::string b64(const std::string& text)
{
    return platform::base64Encode(text);
}

} // namespace

TEST(Usage, PrintsTheUsageText)
{
    // Pins the size of the expected text first. Without it, an empty usage file and a tool that
    // printed nothing would agree, and the comparisons below would pass.
    ASSERT_EQ(std::count(usage.begin(), usage.end(), '\n'), 63);
    // The extra word shows that help disregards what follows it, and HELP that the command word is
    // matched without regard to case.
    for (std::string word : {"help", "HELP", "--help", "-h"}) {
        ToolRun help = runTool(tool, {word, "ignored"});
        EXPECT_EQ(help.status, 0) << word;
        EXPECT_EQ(help.standardOutput, usage) << word;
        EXPECT_EQ(help.standardError, "") << word;
    }

    // Running without a command prints the same text on the same stream as help, but counts as a
    // failure and gives no message.
    ToolRun bare = runTool(tool, {});
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(bare.standardOutput, usage);
    EXPECT_EQ(bare.standardError, "");

    // An unknown command is quoted in the case it was typed. The message goes to standard error
    // and the usage text to standard output, so each stream is checked by itself.
    ToolRun unknown = runTool(tool, {"Frobnicate"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.standardOutput, usage);
    EXPECT_EQ(unknown.standardError, "Error: unknown command 'Frobnicate'\n\n");
}

// Covers how arguments become one request line. Flags are recognised after the other arguments too
// and move to the front, as in "page --new" giving "open --new page". Only the first --new is a
// flag; a second one is taken as the address. Commands that take a single value drop further
// words, while search, notify, js and click join theirs with one space. Spaces inside an argument
// survive, but a line feed or carriage return becomes a space in a search, because a request is a
// single line.
TEST_F(CommandsTest, EachCommandSendsItsLine)
{
    // The expected line leaves out the response file name, which differs from run to run;
    // commandOf removes it from the received line before the comparison.
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    // The wait rows fix how seconds are parsed and written back. Text that is not wholly a number,
    // including " 3" and "3 ", falls back to 15.0. Numbers are rewritten rather than copied:
    // 0.25e1 becomes 2.5, and 3 gains a decimal to become 3.0. Plain notation holds for 1e-6 and
    // 1e15, while 2.5e-7 and 1e16 come out with an exponent. The switch rows differ, as a valid
    // index is passed on as typed, sign included, down to the lowest 64-bit integer.
    for (const Case& row : std::vector<Case> {
             {{"open", "https://a.example/x?q=1"}, "open https://a.example/x?q=1"},
             {{"OPEN", "page", "--new"}, "open --new page"},
             {{"open", "a", "b"}, "open a"},
             {{"open", "--new", "--new"}, "open --new --new"},
             {{"search", "how  to", "tie"}, "search how  to tie"},
             {{"search", "two\nlines\rhere"}, "search two lines here"},
             {{"notify", "Please", "solve the captcha"}, "notify Please solve the captcha"},
             {{"Tabs"}, "tabs"},
             {{"new", "ignored"}, "new"},
             {{"close"}, "close"},
             {{"back"}, "back"},
             {{"FORWARD"}, "forward"},
             {{"reload"}, "reload"},
             {{"focus"}, "focus"},
             {{"switch", "2"}, "switch 2"},
             {{"switch", "+2"}, "switch +2"},
             {{"switch", "-0"}, "switch -0"},
             {{"switch", "-9223372036854775808"}, "switch -9223372036854775808"},
             {{"wait"}, "wait 15.0"},
             {{"wait", "3"}, "wait 3.0"},
             {{"wait", "2.5"}, "wait 2.5"},
             {{"wait", "0.25e1"}, "wait 2.5"},
             {{"wait", "100000"}, "wait 100000.0"},
             {{"wait", "0.0001"}, "wait 0.0001"},
             {{"wait", "1e-6"}, "wait 0.000001"},
             {{"wait", "1e15"}, "wait 1000000000000000.0"},
             {{"wait", "0.30000000000000004"}, "wait 0.30000000000000004"},
             {{"wait", "1e16"}, "wait 1.0e+16"},
             {{"wait", "2.5e-7"}, "wait 2.5e-07"},
             {{"wait", "0"}, "wait 0.0"},
             {{"wait", "-0"}, "wait -0.0"},
             {{"wait", "soon"}, "wait 15.0"},
             {{"wait", ""}, "wait 15.0"},
             {{"wait", " 3"}, "wait 15.0"},
             {{"wait", "3 "}, "wait 15.0"},
             {{"get"}, "get current"},
             {{"get", "https://a.example/"}, "get https://a.example/"},
             {{"js", "document.title"}, "js " + b64("document.title")},
             {{"js", "1 +", "1"}, "js " + b64("1 + 1")},
             {{"click", "--real", "#go"}, "realclick I2dv"},
             {{"click", "#go", "--real"}, "realclick I2dv"},
             {{"click", "--real", "a", "b"}, "realclick " + b64("a b")},
         }) {
        // Earlier rows have left their lines in the app, so the count is taken before the run.
        // Exactly one more line proves one request per run and makes sure that back() is this
        // row's line.
        size_t before = app.lines().size();
        ToolRun result = run(row.arguments);
        EXPECT_EQ(result.status, 0) << row.line << "\n" << result.standardError;
        EXPECT_EQ(result.standardOutput, "{\"ok\":true}\n") << row.line;
        EXPECT_EQ(result.standardError, "") << row.line;
        std::vector<std::string> lines = app.lines();
        ASSERT_EQ(lines.size(), before + 1) << row.line;
        EXPECT_EQ(commandOf(lines.back()), row.line);
    }
}

TEST_F(CommandsTest, WaitTakesHugeFiniteSeconds)
{
    // This value is far outside the range of integers but still finite, so it must be sent and not
    // refused like 1e309. Only the start of the number is checked, which leaves its notation open.
    ToolRun result = run({"wait", "1e300"});
    EXPECT_EQ(result.status, 0) << result.standardError;
    ASSERT_EQ(app.commands().size(), 1u);
    EXPECT_TRUE(app.commands()[0].starts_with("wait 1")) << app.commands()[0];
}

TEST_F(CommandsTest, OutputThatCannotBeWrittenFailsTheRun)
{
    // On Linux, /dev/full accepts being opened and fails each write for lack of space. The list
    // mixes commands that print their own text with tabs, which prints the app's answer. The ping
    // on standard input is there for mcp, which needs a request before it has a reply to write.
    for (std::vector<std::string> arguments : std::vector<std::vector<std::string>> {{"help"}, {"docs"}, {"tabs"}, {"mcp-config"}, {"mcp"}}) {
        ToolRun result = runTool(tool, arguments, {.home = home.path.string(), .standardInput = R"({"id":1,"method":"ping"})" "\n", .standardOutputFile = "/dev/full"});
        EXPECT_EQ(result.status, 1) << arguments[0];
        EXPECT_EQ(result.standardError, "Error: could not write to standard output: No space left on device\n") << arguments[0];
    }
}

TEST_F(CommandsTest, RequestLinesNameAFreshResponseFile)
{
    run({"tabs"});
    run({"tabs"});
    std::vector<std::string> lines = app.lines();
    ASSERT_EQ(lines.size(), 2u);
    // The identifier has the 8-4-4-4-12 form of a UUID in upper-case hexadecimal. regex_match must
    // cover the whole line, so anything after .json fails as well.
    std::regex form("tabs --response-file response_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.json");
    EXPECT_TRUE(std::regex_match(lines[0], form)) << lines[0];
    // Both runs send the same command, so the lines can differ only in the identifier. A repeated
    // name would let two requests share one response file.
    EXPECT_NE(lines[0], lines[1]);
}

// A command used wrongly prints only its own usage line, on standard error, and not the whole
// usage text that an unknown command brings.
TEST_F(CommandsTest, BadArgumentsPrintTheCommandsUsageLine)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // 9223372036854775808 is one more than the largest signed 64-bit integer, so it is refused,
    // while the lowest one passes in the table of valid commands. For wait, the infinities and NaN
    // spellings are read as numbers that are not finite and are refused, as is 1e309, which
    // overflows a double. That differs from a word such as "soon", which is no number and gives
    // the default.
    for (const Case& row : std::vector<Case> {
             {{"open"}, "Usage: corvctl open [--new] <url>\n"},
             {{"open", "--new"}, "Usage: corvctl open [--new] <url>\n"},
             {{"search"}, "Usage: corvctl search <query>\n"},
             {{"notify"}, "Usage: corvctl notify <message>\n"},
             {{"switch"}, "Usage: corvctl switch <index>   (1-based, see `corvctl tabs`)\n"},
             {{"switch", ""}, "Usage: corvctl switch <index>   (1-based, see `corvctl tabs`)\n"},
             {{"switch", "two"}, "Usage: corvctl switch <index>   (1-based, see `corvctl tabs`)\n"},
             {{"switch", " 2"}, "Usage: corvctl switch <index>   (1-based, see `corvctl tabs`)\n"},
             {{"switch", "+-2"}, "Usage: corvctl switch <index>   (1-based, see `corvctl tabs`)\n"},
             {{"switch", "9223372036854775808"}, "Usage: corvctl switch <index>   (1-based, see `corvctl tabs`)\n"},
             {{"js"}, "Usage: corvctl js <code>\n"},
             {{"click"}, "Usage: corvctl click [--real] <css-selector>\n"},
             {{"click", "--real"}, "Usage: corvctl click [--real] <css-selector>\n"},
             {{"type", "#q"}, "Usage: corvctl type <css-selector> <text...>\n"},
             {{"wait", "inf"}, "Usage: corvctl wait [seconds]   (a finite number)\n"},
             {{"wait", "-Infinity"}, "Usage: corvctl wait [seconds]   (a finite number)\n"},
             {{"wait", "1e309"}, "Usage: corvctl wait [seconds]   (a finite number)\n"},
             {{"wait", "nan"}, "Usage: corvctl wait [seconds]   (a finite number)\n"},
             {{"wait", "-NAN(1)"}, "Usage: corvctl wait [seconds]   (a finite number)\n"},
         }) {
        ToolRun result = run(row.arguments);
        EXPECT_EQ(result.status, 1) << row.message;
        EXPECT_EQ(result.standardOutput, "") << row.message;
        EXPECT_EQ(result.standardError, row.message);
    }
    // Checked once after the loop, since lines pile up: arguments must be refused before anything
    // is sent, in each of the rows.
    EXPECT_TRUE(app.lines().empty());
}

TEST_F(CommandsTest, AnswersArePrintedAsReceivedUnlessTheyCarryAnError)
{
    struct Case {
        std::string answer;
        int status;
        std::string standardOutput, standardError;
    };
    // What decides is an "error" key at the top level of an object, whatever its value: null
    // counts, while a key inside "detail" or inside an array does not. "ok":false alone is no
    // failure. Spacing and key order come through unchanged, so the answer is not written anew
    // from parsed JSON. Text that is not JSON is passed on too, but bytes that are not valid UTF-8
    // leave just the line feed.
    for (const Case& row : std::vector<Case> {
             {R"({"tabs":[{"index":1,"url":"https://a.example/","active":true}],"b":2})", 0, R"({"tabs":[{"index":1,"url":"https://a.example/","active":true}],"b":2})" "\n", ""},
             {R"({"error":"no such tab: 9"})", 1, "", R"({"error":"no such tab: 9"})" "\n"},
             {R"({"error":null})", 1, "", R"({"error":null})" "\n"},
             {R"({"ok":false, "detail": {"error": 1}})", 0, R"({"ok":false, "detail": {"error": 1}})" "\n", ""},
             {R"([{"error":"x"}])", 0, R"([{"error":"x"}])" "\n", ""},
             {"not json at all", 0, "not json at all\n", ""},
             {"\xff\xfe not text", 0, "\n", ""},
         }) {
        // The responder stays in the app after this iteration, so it holds its own copy of the
        // answer instead of a reference to the row.
        answerWith([answer = row.answer](const std::string&) { return FakeAnswer {answer}; });
        ToolRun result = run({"tabs"});
        EXPECT_EQ(result.status, row.status) << row.answer;
        EXPECT_EQ(result.standardOutput, row.standardOutput) << row.answer;
        EXPECT_EQ(result.standardError, row.standardError) << row.answer;
    }
}

TEST_F(CommandsTest, ScriptClickAndTypeRunTheirProgramsAndPrintOk)
{
    // The answer carries a "result", yet click and type print only {"ok":true}; the tool builds
    // that line itself here instead of passing the answer on.
    answerWith([](const std::string&) { return FakeAnswer {R"({"ok":true,"result":"clicked"})"}; });
    ToolRun click = run({"click", "a#more"});
    EXPECT_EQ(click.status, 0);
    EXPECT_EQ(click.standardOutput, "{\"ok\":true}\n");
    ToolRun type = run({"type", "input[name=\"q\"]", "hello", "w\xc3\xb6rld"});
    EXPECT_EQ(type.status, 0);
    EXPECT_EQ(type.standardOutput, "{\"ok\":true}\n");

    std::vector<std::string> programs;
    // Both commands travel as js requests, so dropping the three characters of "js " leaves the
    // Base64 program. A payload that cannot be decoded is replaced by a readable note, which then
    // shows up in the failed comparison.
    for (const std::string& command : app.commands())
        programs.push_back(platform::base64Decode(command.substr(3)).value_or("(not Base64)"));
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_TRUE(programs[0].starts_with("var el = document.querySelector(\"a#more\");\n")) << programs[0];
    EXPECT_TRUE(programs[0].ends_with("\nel.click();\n'clicked'")) << programs[0];
    // The words are joined with a space, and the same text must appear in both branches: the one
    // that calls a setter and the one that assigns value directly.
    EXPECT_NE(programs[1].find("set.call(el, \"hello w\xc3\xb6rld\");\n} else {\n    el.value = \"hello w\xc3\xb6rld\";\n}"), std::string::npos) << programs[1];
    // The quotes inside the selector must arrive escaped; unescaped, they would end the JavaScript
    // string early and break the program.
    EXPECT_TRUE(programs[1].starts_with("var el = document.querySelector(\"input[name=\\\"q\\\"]\");\n")) << programs[1];
}

TEST_F(CommandsTest, ScriptFailuresEndTheRun)
{
    struct Case {
        std::string answer, standardError;
    };
    // Click has to understand its answer, so text that tabs would print with status 0 is an error
    // here: it must be a JSON object that can be parsed. The array is valid JSON but no object,
    // and the last row is nested too deeply to be read. An error object is printed as received,
    // without the "malformed response" prefix, and the byte that is no UTF-8 leaves nothing after
    // that prefix.
    for (const Case& row : std::vector<Case> {
             {R"({"error":"no element matches selector: #nope"})", R"({"error":"no element matches selector: #nope"})" "\n"},
             {"<html>oops</html>", "Error: malformed response: <html>oops</html>\n"},
             {"[1,2]", "Error: malformed response: [1,2]\n"},
             {"\xff", "Error: malformed response: \n"},
             {"{\"ok\":true,\"result\":" + nestedArrays(100000) + "}", "Error: malformed response: {\"ok\":true,\"result\":" + nestedArrays(100000) + "}\n"},
         }) {
        answerWith([answer = row.answer](const std::string&) { return FakeAnswer {answer}; });
        ToolRun result = run({"click", "#nope"});
        EXPECT_EQ(result.status, 1) << row.answer;
        EXPECT_EQ(result.standardOutput, "") << row.answer;
        EXPECT_EQ(result.standardError, row.standardError);
    }
}

TEST_F(CommandsTest, ScreenshotWritesThePNGAndPrintsItsAbsolutePath)
{
    const std::string png = "\x89PNG\r\n\x1a\n fake image bytes";
    answerWith([png](const std::string&) { return FakeAnswer {png}; });
    TemporaryDirectory work;
    // The existing file is longer than the new image, so bytes left over from an overwrite in
    // place would make the comparison below fail.
    writeFile(work.path / "shot.png", "an older file, longer than the new one ......................");

    // The app receives the flags in a fixed order, --full-page before --shared, however they were
    // typed. The file name stays with the tool, which writes the image itself, and the word after
    // it is ignored.
    ToolRun result = run({"screenshot", "--shared", "--full-page", "shot.png", "extra"}, work.path);
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "{\"ok\":true,\"path\":" + platform::jsonLiteral((work.path / "shot.png").string()) + "}\n");
    // Confirms that the printed path has its slashes escaped as \/, which the comparison above,
    // built with jsonLiteral, would not reveal by itself.
    EXPECT_NE(result.standardOutput.find("\\/shot.png"), std::string::npos);
    EXPECT_EQ(readFile(work.path / "shot.png"), png);
    EXPECT_EQ(app.commands().back(), "screenshot --full-page --shared");

    // Without a name the image goes to screenshot.png in the working directory, and asking for the
    // clipboard does not stop the file from being written.
    ToolRun defaultPath = run({"screenshot", "--clipboard"}, work.path);
    EXPECT_EQ(defaultPath.status, 0);
    EXPECT_EQ(readFile(work.path / "screenshot.png"), png);
    EXPECT_EQ(app.commands().back(), "screenshot --clipboard");

    // The error names the path as it was typed, unlike the success line, which gives it in
    // absolute form. The missing folder is not created.
    ToolRun unwritable = run({"screenshot", "missing/shot.png"}, work.path);
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.standardOutput, "");
    EXPECT_EQ(unwritable.standardError, "Error: could not write missing/shot.png: No such file or directory\n");
}

TEST_F(CommandsTest, SnapshotOfAnAnswerNestedTooDeepIsMalformed)
{
    // The nesting makes an otherwise successful answer unreadable. The message must still repeat
    // it whole, so its length is no reason to cut it.
    std::string deep = "{\"ok\":true,\"result\":" + nestedArrays(60000) + "}";
    answerWith([deep](const std::string&) { return FakeAnswer {deep}; });
    ToolRun result = run({"snapshot"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "Error: malformed response: " + deep + "\n");
}

TEST_F(CommandsTest, ScreenshotRefusesATargetThatIsNotARegularFile)
{
    answerWith([](const std::string&) { return FakeAnswer {"\x89PNG\r\n\x1a\n image"}; });
    TemporaryDirectory work;
    // Opening a FIFO for writing normally blocks until someone reads it, so a tool that opened its
    // target before checking the kind would hang here.
    ASSERT_EQ(mkfifo((work.path / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(work.path / "folder");
    // Stays -1 unless the watchdog had to step in. It lives outside the loop so that the
    // descriptor remains open for the blocked writer and can be closed at the end.
    int reader = -1;
    for (std::string target : {"fifo", "folder", "/dev/null"}) {
        // A tool that blocked on the FIFO nobody reads would be let go after a long while.
        Watchdog watchdog([&] { reader = open((work.path / "fifo").c_str(), O_RDONLY | O_NONBLOCK); });
        ToolRun result = run({"screenshot", target}, work.path);
        EXPECT_EQ(result.status, 1) << target;
        EXPECT_EQ(result.standardOutput, "") << target;
        EXPECT_EQ(result.standardError, "Error: could not write " + target + ": not a regular file\n");
    }
    if (reader >= 0)
        close(reader);
}

TEST_F(CommandsTest, ScreenshotAnswerThatIsNotAPNGFails)
{
    TemporaryDirectory work;
    // One answer is a JSON error and the other a different image format. Both lack the PNG
    // signature, and both go to standard error unchanged with no attempt to tell them apart.
    for (std::string answer : {R"({"error":"window not ready"})", "GIF89a not a png"}) {
        answerWith([answer](const std::string&) { return FakeAnswer {answer}; });
        ToolRun result = run({"screenshot", "out.png"}, work.path);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, answer + "\n");
        // The answer must be checked before the file is opened, or a failed screenshot would leave
        // an empty or wrong out.png behind.
        EXPECT_FALSE(std::filesystem::exists(work.path / "out.png"));
    }
}
