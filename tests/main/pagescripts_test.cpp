// The page programs of snapshot, click and type, run by the built tool in the
// app's real browser against small fixture pages.
#include "tests/app/appsession.h"

#include "app/model/navigation.h"

#include "platform/json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace fs = std::filesystem;
using platform::JSON;

namespace {

// Drives one running app through the command line tool and checks what the page programs report
// and change in real pages. The app is started once for the whole suite, so the page left open by
// one test is still there when the next begins; each test therefore opens its own page first. show
// opens an address and waits for it, snapshotOf builds on show, and evaluate reads values back
// from whatever page is open. Two free functions cut a snapshot into its list of controls and its
// text.
const fs::path pages = PAGES_DIRECTORY;

class PageScripts : public testing::Test {
protected:
    // Shared by the tests of the suite and null outside it, so the helpers below may be used only
    // between SetUpTestSuite and TearDownTestSuite.
    static inline AppSession* app = nullptr;

    static void SetUpTestSuite() { app = new AppSession(CORVCTL_PATH); }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }

    static ToolRun run(const std::vector<std::string>& arguments) { return app->run(arguments); }

    // Returns nothing because ASSERT macros need a void function. A failure leaves only this
    // function, and the calling test goes on.
    static void show(const std::string& address)
    {
        ASSERT_EQ(run({"open", address}).status, 0);
        // open alone does not make the page ready to be read, so wait has to succeed before a
        // snapshot or script runs.
        ToolRun loaded = run({"wait", "10"});
        ASSERT_EQ(loaded.status, 0) << loaded.standardError;
    }

    // The snapshot text of the page, without its final line feed.
    static std::string snapshotOf(const std::string& address)
    {
        show(address);
        ToolRun snapshot = run({"snapshot"});
        EXPECT_EQ(snapshot.status, 0) << snapshot.standardError;
        EXPECT_TRUE(snapshot.standardOutput.ends_with("\n"));
        // If the output is empty, size() - 1 wraps round to npos and the result is an empty
        // string, so the failed checks above are reported without an exception.
        return snapshot.standardOutput.substr(0, snapshot.standardOutput.size() - 1);
    }

    // The value of an expression in the page.
    static JSON evaluate(const std::string& expression)
    {
        ToolRun result = run({"js", expression});
        EXPECT_EQ(result.status, 0) << result.standardError;
        // The js command prints an object whose "result" holds the value. Output that cannot be
        // parsed becomes a null value, which then fails the caller's comparison.
        return platform::readJSON(result.standardOutput).value_or(JSON())["result"];
    }
};

// Gathers the lines between the INTERACTIVE heading and the next empty line, leaving out both.
std::vector<std::string> interactiveLines(const std::string& snapshot)
{
    std::vector<std::string> lines;
    std::istringstream text(snapshot);
    bool inside = false;
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("INTERACTIVE ("))
            inside = true;
        else if (line.empty())
            inside = false;
        else if (inside)
            lines.push_back(line);
    }
    return lines;
}

std::string textPart(const std::string& snapshot)
{
    // The marker is seven characters long with its two line feeds, so the result starts at the
    // first character of the page's text.
    return snapshot.substr(snapshot.find("\nTEXT:\n") + 7);
}

} // namespace

TEST_F(PageScripts, SnapshotOutlinesVisibleControlsAndTheText)
{
    std::string expected = readFile(pages / "controls.outline");
    // The outline contains addresses of the fixture folder, which depend on where the sources lie,
    // so the placeholder is filled in at run time.
    expected = std::regex_replace(expected, std::regex("\\{pages\\}"), fileAddress(pages));
    EXPECT_EQ(snapshotOf(fileAddress(pages / "controls.html")) + "\n", expected);

    // With no controls the heading stays, with a count of 0, and so does the empty line that
    // separates it from the text.
    EXPECT_EQ(snapshotOf(fileAddress(pages / "no-controls.html")),
        "URL: " + fileAddress(pages / "no-controls.html") + "\nTITLE: Only text\n\nINTERACTIVE (0):\n\nTEXT:\nNothing to click here.\n\nJust words.");
}

TEST_F(PageScripts, SnapshotShowsTheFirst150Controls)
{
    std::string snapshot = snapshotOf(fileAddress(pages / "many-buttons.html"));
    // The page has one control more than is listed. The heading must give the full count, so that
    // a reader knows something was left out.
    EXPECT_NE(snapshot.find("\n\nINTERACTIVE (151, showing first 150):\n"), std::string::npos) << snapshot.substr(0, 200);
    std::vector<std::string> lines = interactiveLines(snapshot);
    ASSERT_EQ(lines.size(), 150u);
    EXPECT_EQ(lines.front(), "  button \"Button 1\" body>button:nth-of-type(1)");
    // The last line being button 150 shows that the list keeps the first controls in page order
    // and drops the rest.
    EXPECT_EQ(lines.back(), "  button \"Button 150\" body>button:nth-of-type(150)");
}

TEST_F(PageScripts, SnapshotCutsTheTextAfter6000Characters)
{
    // Both sides of the limit are tried. At 6000 characters the final y must survive and no notice
    // appears; at 6001 the text stops after 6000 and the notice follows on a line of its own.
    std::string whole = std::string(5999, 'x') + "y";
    EXPECT_EQ(textPart(snapshotOf(fileAddress(pages / "body-text.html") + "?length=6000")), whole);
    EXPECT_EQ(textPart(snapshotOf(fileAddress(pages / "body-text.html") + "?length=6001")),
        std::string(6000, 'x') + "\n\u2026[truncated, use `get` for full text]");
}

TEST_F(PageScripts, SelectorPathsFindTheSameElementAgain)
{
    std::vector<std::string> lines = interactiveLines(snapshotOf(fileAddress(pages / "selector-paths.html")));
    std::vector<std::string> paths, names;
    for (const std::string& line : lines) {
        // Finds the quote that closes the control's name, then steps over it and the space. In a
        // line such as "  button "Button 1" body>button:nth-of-type(1)" the closing quote is at
        // 18, so the path starts at 20.
        size_t start = line.find("\" ", line.find('"') + 1) + 2;
        // A link's line goes on with an arrow and its address, which must be cut off; for other
        // controls the path runs to the end of the line.
        size_t end = line.find(" -> ", start);
        paths.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    // A path starts at the nearest ancestor with an id, or at body if there is none, and counts
    // siblings of the same tag from 1. Ids are escaped for CSS: one that begins with a digit
    // cannot be written directly, so 1st becomes \31 st, where 31 is the hexadecimal code of the
    // digit 1 and the space ends the escape.
    EXPECT_EQ(paths, (std::vector<std::string> {
                         "#\\31 st>button:nth-of-type(1)",
                         "#a\\:b",
                         "#has\\ space",
                         "body>section:nth-of-type(1)>p:nth-of-type(2)>a:nth-of-type(1)",
                         "#outer>span:nth-of-type(1)>button:nth-of-type(1)",
                         "#outer>span:nth-of-type(1)>button:nth-of-type(2)",
                         "#caf\xc3\xa9\\\"q",
                     }));
    // Uses each path in the page that is still open and reads a name from the element found. The
    // right text of a path is not enough; it has to lead back to its own control.
    for (const std::string& path : paths)
        names.push_back(evaluate("document.querySelector(" + platform::jsonLiteral(path) + ").dataset.name").get<std::string>());
    EXPECT_EQ(names, (std::vector<std::string> {"digit-first id above", "colon id", "space id", "second paragraph link", "first in span", "second in span", "quote id"}));
}

TEST_F(PageScripts, TypeSetsTheValueAndFiresInputThenChange)
{
    show(fileAddress(pages / "typing.html"));
    // Mixes a line feed, both kinds of character that need escaping, and text beyond ASCII. The
    // literal is split before c and d because a hexadecimal escape in C++ takes in all hexadecimal
    // digits that follow it, so \xaf followed by c would be read as one number.
    const std::string awkward = "line one\nline \"two\" \\ back \xe2\x80\x94 \xc3\xbcn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9 \xe2\x9c\x93";
    struct Case {
        std::vector<std::string> arguments;
        // The element is named by its id, so the result is looked up without relying on the
        // selector under test.
        std::string element, value;
    };
    for (const Case& row : std::vector<Case> {
             {{"type", "#field", "hello", "world"}, "field", "hello world"},
             {{"type", "textarea[data-note='say \"hi\" \\\\ ok']", awkward}, "notes", awkward},
             {{"type", "#editor", "rich", "text"}, "editor", "rich text"},
         }) {
        // Empties the page's record of events, so that each row sees only those caused by its own
        // type command.
        evaluate("seen.length = 0");
        ToolRun typed = run(row.arguments);
        EXPECT_EQ(typed.status, 0) << typed.standardError;
        EXPECT_EQ(typed.standardOutput, "{\"ok\":true}\n");
        EXPECT_EQ(evaluate("document.getElementById('" + row.element + "').value"), row.value);
        // Comparing the whole record shows that input comes before change and that each fires
        // once, on the element that was typed into.
        EXPECT_EQ(evaluate("seen.join(' ')"), "input:" + row.element + ":true change:" + row.element + ":true");
    }
}

TEST_F(PageScripts, ClickRunsTheElementsClickOrNamesTheSelectorThatMatchedNothing)
{
    show(fileAddress(pages / "typing.html"));
    ToolRun clicked = run({"click", "button[title='h\xc3\xa9llo \"x\"']"});
    EXPECT_EQ(clicked.status, 0) << clicked.standardError;
    EXPECT_EQ(clicked.standardOutput, "{\"ok\":true}\n");
    // The counter in the title shows that the click handler ran exactly once.
    EXPECT_EQ(evaluate("document.title"), "clicked 1");

    for (std::vector<std::string> arguments : {std::vector<std::string> {"click", "#missing-\xc3\xbc"}, {"type", "#missing-\xc3\xbc", "text"}}) {
        ToolRun missing = run(arguments);
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.standardOutput, "");
        std::optional<JSON> error = platform::readJSON(missing.standardError);
        ASSERT_TRUE(error && error->contains("error")) << missing.standardError;
        EXPECT_NE((*error)["error"].dump(-1, ' ', false).find("no element matches selector: #missing-\xc3\xbc"), std::string::npos) << missing.standardError;
    }
}
