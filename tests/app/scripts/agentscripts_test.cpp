// The agent tools' page scripts in the app's real browser: each expression is
// run with `corvctl js` on a small fixture page, and its value checked.
#include "app/model/navigation.h"
#include "app/scripts/agentscripts.h"
#include "tests/app/appsession.h"

#include "platform/json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace fs = std::filesystem;
using platform::JSON;

namespace {

// PAGES_DIRECTORY, like CORVCTL_PATH below, is a macro that has to come from the build.
const fs::path pages = PAGES_DIRECTORY;

std::string page(const std::string& name)
{
    return fileAddress(pages / name);
}

// The fixture's text with {pages} standing for the pages' folder address.
std::string expected(const std::string& name)
{
    // The braces are escaped because a bare { is a repeat count in a regular expression.
    return std::regex_replace(readFile(pages / name), std::regex("\\{pages\\}"), fileAddress(pages));
}

// The tests share one app, so the browser's state carries over from one test to the next. Each
// test therefore starts by loading the page it needs, which also gives it a document without
// element IDs.
class AgentScripts : public testing::Test {
protected:
    static inline AppSession* app = nullptr;

    static void SetUpTestSuite()
    {
        // GoogleTest calls this once, before the suite's first test. The loop below stops at the
        // first "tabs" that succeeds and gives up after six tries without failing here; the first
        // show() then reports the trouble.
        app = new AppSession(CORVCTL_PATH);
        // The first command starts the app; on a busy machine its browser can
        // still be starting when the app answers it ("window not ready").
        for (int attempt = 0; attempt < 6 && app->run({"tabs"}).status != 0; ++attempt) {
        }
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }

    // Loads the address and waits for it, so that the scripts run in the new document and not in
    // the one before. ASSERT needs a function that returns void, and it leaves only this function:
    // the calling test goes on after a failure here.
    static void show(const std::string& address)
    {
        ToolRun opened = app->run({"open", address});
        ASSERT_EQ(opened.status, 0) << opened.standardError;
        ToolRun loaded = app->run({"wait", "10"});
        ASSERT_EQ(loaded.status, 0) << loaded.standardError;
    }

    // The value of the expression in the page.
    static JSON evaluate(const std::string& expression)
    {
        ToolRun run = app->run({"js", expression});
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(run.status, 0) << run.standardError;
        // Output that cannot be read as JSON becomes a null value, and looking up "result" in null
        // gives null again, so the test fails on its comparison and shows the expression's error
        // output from the line above.
        return platform::readJSON(run.standardOutput).value_or(JSON())["result"];
    }

    // What the element script finds: the element's data-name, or the error.
    static JSON resolved(const ElementTarget& target, int64_t firstElementNumber = 1)
    {
        // The element script yields either an element or a string with the error. An element
        // cannot be sent back as JSON, so the wrapper turns it into its data-name, or its tag when
        // it has none, and puts an error under another key so that the two cannot be confused.
        return evaluate("(() => { const found = " + elementScript(target, firstElementNumber)
            + "; return typeof found === 'string' ? {error: found} : {name: found.dataset.name || found.localName}; })()");
    }

    static std::string snapshot(int64_t firstElementNumber = 1)
    {
        // The number is where counting starts in a document that has given out no IDs yet. Once it
        // has, the page counts on by itself: calls that pass 1 again still get fresh numbers.
        return evaluate(snapshotScript(firstElementNumber)).value("snapshot", "");
    }
};

JSON named(const std::string& name)
{
    return {{"name", name}};
}

JSON failure(const std::string& message)
{
    return {{"error", message}};
}

TEST_F(AgentScripts, OutlineOfAControlsPage)
{
    show(page("controls.html"));
    JSON result = evaluate(snapshotScript());
    // The fixture file ends with a newline and the snapshot does not, hence the one added here.
    EXPECT_EQ(result["snapshot"].get<std::string>() + "\n", expected("controls.outline"));
    // This is the next free number, so the page's controls took 1 to 34.
    EXPECT_EQ(result["nextElementNumber"], 35);
    // The key is left out when nothing was cut, and is not set to false.
    EXPECT_FALSE(result.contains("truncated"));

    JSON cut = evaluate(snapshotScript(1, 50));
    // The outline is cut between lines: these three take 6 + 20 + 20 characters and two newlines,
    // 48 of the 50 allowed, and the next line no longer fits. Page content and HTML, tested below,
    // are cut in mid-text instead.
    EXPECT_EQ(cut["snapshot"], std::string("banner\n h1 Account settings\n navigation Sections"));
    EXPECT_EQ(cut["truncated"], true);
}

TEST_F(AgentScripts, ShadowRootsAndSameOriginFramesAreOutlined)
{
    show(page("shadow-and-frames.html"));
    // The enhanced script gives the same kind of outline and, beside it, a list of the elements
    // with their boxes and states.
    JSON result = evaluate(enhancedSnapshotScript());
    EXPECT_EQ(result["snapshot"],
        "h1 Nested trees\n"
        "h2 Slotted title\n"
        "button Inside shadow [sub-1]\n"
        "button Light [sub-2]\n"
        "text In the default slot\n"
        "iframe Inner form\n"
        " h2 Inside the frame\n"
        " button Framed [sub-3]\n"
        "iframe Elsewhere cross-origin");
    // ASSERT, since the third element is looked up by its index below.
    ASSERT_EQ(result["elements"].size(), 3u);
    std::vector<std::string> ids;
    for (const JSON& element : result["elements"])
        ids.push_back(element["id"]);
    // The list follows the outline's order, so an agent can match the two line by line.
    EXPECT_EQ(ids, (std::vector<std::string> {"sub-1", "sub-2", "sub-3"}));
    // The frame's button, in the top viewport: the frame sits at (40, 300).
    EXPECT_EQ(result["elements"][2], JSON::parse(R"({"id": "sub-3", "role": "button", "name": "Framed", "tag": "button",
        "value": null, "states": [], "box": {"x": 50, "y": 320, "width": 100, "height": 30}})"));
}

// A custom element without an open shadow root may hide a closed one, which
// only the app can find: the reading scripts count each such element once.
TEST_F(AgentScripts, CustomElementsThatMayHideAClosedRootAreCountedOnce)
{
    show(page("shadow-and-frames.html"));
    // The order of these three calls matters: the first reports the element, and the later
    // snapshot and the search both leave it out, so the mark that it was counted is shared between
    // the scripts and stays in the page.
    EXPECT_EQ(evaluate(snapshotScript())["closedHosts"], 1);
    EXPECT_FALSE(evaluate(snapshotScript()).contains("closedHosts"));
    EXPECT_FALSE(evaluate(searchDOMScript("closed-box", "css")).contains("closedHosts"));
}

// Widgets as libraries build them: one line per control, the rows and
// headers of a grid, the items of a list that takes clicks, what can be
// dragged, and a frame whose editable body is the field.
TEST_F(AgentScripts, WidgetsShowWhatAPersonActsOn)
{
    show(page("widgets.html"));
    // The IDs are not consecutive: the outline starts at sub-2 and goes from sub-18 to sub-20, so
    // an ID may be given to an element that gets no line of its own. The numbers are compared too,
    // so a change in which elements are numbered shows up here.
    EXPECT_EQ(snapshot(),
        "button Create account [sub-2]\n"
        "grid People\n"
        " row [sub-3]\n"
        "  columnheader Name [sub-4]\n"
        "  columnheader Age [sub-5]\n"
        " row [sub-6]\n"
        "  gridcell Ada [sub-7]\n"
        "  gridcell 36 [sub-8]\n"
        " row [sub-9]\n"
        "  gridcell Grace [sub-10]\n"
        "  gridcell 85 [sub-11]\n"
        "textbox Fruit [sub-12]: an\n"
        "list [sub-13]\n"
        " listitem Banana [sub-14]\n"
        " listitem Mango [sub-15]\n"
        "listitem Alpha [sub-16]\n"
        "listitem Beta [sub-17]\n"
        "listitem Gamma [sub-18]\n"
        "text Plain item\n"
        "iframe Rich Text Area\n"
        " textbox Rich Text Area [sub-20]: Hello world");
    // The button's centre shows the host's slotted text: that is the button.
    JSON button = evaluate(describeElementScript({"sub-2", ""}));
    EXPECT_EQ(button["element"]["name"], "Create account");
    EXPECT_FALSE(button.contains("coveredBy")) << button;
}

TEST_F(AgentScripts, ElementsAreFoundByIdThenSelectorOrTheErrorSaysWhatToDo)
{
    show(page("shadow-and-frames.html"));
    // Called only for its effect: it gives out the IDs that the rows below use.
    snapshot();
    struct Case {
        ElementTarget target;
        JSON answer;
    };
    // With both given, the ID wins over the selector, as in the fourth row. A selector also
    // reaches into shadow roots and frames, but the top document comes first: "button" finds the
    // light button, although the outline lists the one in the shadow root before it. An ID that is
    // well formed but unknown, text that is no ID, and an invalid selector each get a message of
    // their own, which the agent reads to decide what to do next.
    for (const Case& row : std::vector<Case> {
             {{"sub-1", ""}, named("shadow button")},
             {{"sub-3", ""}, named("framed button")},
             {{"[sub-2]", ""}, named("light button")},
             {{"sub-1", "#framed"}, named("shadow button")},
             {{"", "#framed"}, named("framed button")},
             {{"", "[data-name='shadow button']"}, named("shadow button")},
             {{"", "button"}, named("light button")},
             {{"sub-99", ""}, failure("element sub-99 was never given out on this page; take a new snapshot and use an ID from it")},
             {{"12", ""}, failure("element ID \"12\" is not one that take_snapshot gives out (they look like sub-12); take a snapshot and use an ID from it")},
             {{"", "#nope"}, failure("no element matches selector: #nope")},
             {{"", "[["}, failure("Failed to execute 'querySelector' on 'Document': '[[' is not a valid selector.")},
             {{"", ""}, failure("no element given: pass elementId (from take_snapshot) or selector")},
         })
        EXPECT_EQ(resolved(row.target), row.answer) << row.target.elementId << " " << row.target.selector;
}

TEST_F(AgentScripts, IdsStayWithTheirElementsAndAreNeverReused)
{
    show(page("changing-list.html"));
    EXPECT_EQ(snapshot(), "button First [sub-1]\nbutton Second [sub-2]\nbutton Third [sub-3]\ntext Plain text, not a control.");

    // Removes the second item and puts a new one at the front, so that position in the list and
    // order of numbering no longer agree.
    evaluate("document.querySelector('[data-name=second]').parentElement.remove();"
             "const item = document.createElement('li'); item.innerHTML = '<button data-name=zeroth>Zeroth</button>';"
             "document.getElementById('list').prepend(item)");
    // The new button stands first but gets 4, although 2 is free again, and the others keep their
    // numbers. An agent that still holds sub-2 can thus never hit a different element with it.
    EXPECT_EQ(snapshot(), "button Zeroth [sub-4]\nbutton First [sub-1]\nbutton Third [sub-3]\ntext Plain text, not a control.");
    // The page remembers that sub-2 was given out, so the message differs from the one for an ID
    // that never was.
    EXPECT_EQ(resolved({"sub-2", ""}), failure("element sub-2 is no longer in the page; take a new snapshot"));
    EXPECT_EQ(resolved({"sub-3", ""}), named("third"));

    // A search gives IDs from the same numbers, and a snapshot shows them.
    JSON found = evaluate(searchDOMScript("#note", "css"));
    // The note had no ID, since the snapshot shows it as plain text. The search gives it the next
    // number after the buttons' 1, 3 and 4 and the removed 2.
    EXPECT_EQ(found["matches"][0]["id"], "sub-5");
    EXPECT_EQ(found["nextElementNumber"], 6);
}

TEST_F(AgentScripts, IdsOfAReplacedDocumentAreRefused)
{
    show(page("changing-list.html"));
    JSON first = evaluate(snapshotScript());
    // Three buttons took 1 to 3. This value has to be handed to the first script in the next
    // document, as snapshot(4) does below.
    ASSERT_EQ(first["nextElementNumber"], 4);

    // The same address again, but a new document: IDs belong to the document and not to the
    // address.
    show(page("changing-list.html"));
    const JSON earlier = failure("element sub-1 belongs to an earlier document: the page has loaded a new one since that snapshot; take a new snapshot");
    // Checked before the new document has given out any ID, and once more below after it has.
    EXPECT_EQ(resolved({"sub-1", ""}), earlier);
    // The new document numbers on from where the old one stopped.
    EXPECT_EQ(snapshot(4), "button First [sub-4]\nbutton Second [sub-5]\nbutton Third [sub-6]\ntext Plain text, not a control.");
    // Had the new document started at 1 again, sub-1 would now silently name its first button.
    EXPECT_EQ(resolved({"sub-1", ""}), earlier);
    EXPECT_EQ(resolved({"sub-4", ""}), named("first"));
}

TEST_F(AgentScripts, ContentIsMarkdownOfTheMainPart)
{
    show(page("article.html"));
    JSON result = evaluate(pageContentScript());
    EXPECT_EQ(result["content"].get<std::string>() + "\n", expected("article.md"));
    EXPECT_FALSE(result.contains("truncated"));

    // The limit counts the text without the ellipsis: the heading takes 18 characters, the two
    // newlines make 20, and the "T" is the 21st.
    JSON cut = evaluate(pageContentScript(21));
    EXPECT_EQ(cut, JSON::parse(R"({"content": "# Reading the page\n\nT\u2026", "truncated": true})"));
}

TEST_F(AgentScripts, LinksAreAbsoluteAndListedOnce)
{
    show(page("links.html"));
    // The whole answer is compared, so the order counts as well. Addresses that differ only in the
    // fragment are different links, hidden links are listed too, and those in shadow roots come
    // after the document's own.
    EXPECT_EQ(evaluate(pageLinksScript()), JSON::parse(R"({"links": [
        {"text": "Relative", "url": "https://example.com/docs/page.html"},
        {"text": "Logo", "url": "https://example.com/logo"},
        {"text": "Fragment", "url": "https://example.com/logo#top"},
        {"text": "Mail", "url": "mailto:someone@example.com"},
        {"text": "Later text", "url": "https://example.com/later"},
        {"text": "Area", "url": "https://example.com/docs/area.html"},
        {"text": "Hidden", "url": "https://example.com/docs/hidden.html"},
        {"text": "In a shadow root", "url": "https://example.com/docs/shadow.html"}
    ]})"));
}

TEST_F(AgentScripts, DomOfTheDocumentOrOfTheFirstMatch)
{
    show(page("article.html"));
    JSON whole = evaluate(domScript(""));
    // The doctype is not part of the html element, so the script has to add it in front.
    EXPECT_TRUE(whole["html"].get<std::string>().starts_with("<!DOCTYPE html>\n<html lang=\"en\"><head>")) << whole;
    EXPECT_NE(whole["html"].get<std::string>().find("<footer><p>Footer text</p></footer>"), std::string::npos);

    struct Case {
        std::string selector;
        size_t limit;
        JSON answer;
    };
    // The limit of 5 keeps "<h2>S" and then adds the ellipsis, so cut HTML is not well formed; the
    // truncated key tells the reader so.
    for (const Case& row : std::vector<Case> {
             {"h2", agentTextLimit, {{"html", "<h2>Steps</h2>"}}},
             {"h2", 5, {{"html", "<h2>S\u2026"}, {"truncated", true}}},
             {"#nope", agentTextLimit, failure("no element matches selector: #nope")},
             {"p:nth(", agentTextLimit, failure("Failed to execute 'querySelector' on 'Document': 'p:nth(' is not a valid selector.")},
         })
        EXPECT_EQ(evaluate(domScript(row.selector, row.limit)), row.answer) << row.selector;
}

TEST_F(AgentScripts, SearchByTextSelectorOrXPath)
{
    struct Case {
        std::string page, query, mode;
        int limit;
        JSON answer; // the matches as [tag, text, selector], and the total; or the error
    };
    // Builds the expected answer in the shape that the loop below collects. The rows hold three
    // strings each; a list of pairs would be taken for an object with keys.
    auto matches = [](JSON list, int total) { return JSON {{"matches", list}, {"total", total}}; };
    // The text search ignores case and runs of spaces and answers with the cell that holds
    // "apples", not with the table around it. The total goes on past the limit: "li" lists 2 of 4.
    // An XPath that selects an attribute is answered with the element that carries it. Selectors
    // are relative to the element's own tree, which is why the button in the shadow root is just
    // "button".
    for (const Case& row : std::vector<Case> {
             {"article.html", "QUICK   brown", "text", 20, matches({{"p", "The quick brown fox reads the guide and jumps over lazy_dog().", "#intro"}}, 1)},
             {"article.html", "apples", "text", 20, matches({{"td", "Apples", "body>main>table>tbody>tr:nth-of-type(1)>td:nth-of-type(1)"}}, 1)},
             {"article.html", "li", "css", 2, matches({{"li", "Open the page", "body>main>ol>li:nth-of-type(1)"}, {"li", "Read it slowly twice", "body>main>ol>li:nth-of-type(2)"}}, 4)},
             {"article.html", "//h2", "xpath", 20, matches({{"h2", "Steps", "body>main>h2:nth-of-type(1)"}, {"h2", "Numbers", "body>main>h2:nth-of-type(2)"}}, 2)},
             {"article.html", "//main//a/@href", "xpath", 20, matches({{"a", "the guide", "#intro>a"}, {"a", "script link", "body>main>p:nth-of-type(5)>a"}}, 2)},
             {"shadow-and-frames.html", "[data-name]", "css", 20, matches({{"button", "Light", "body>fancy-card>button"}, {"button", "Inside shadow", "button"}, {"button", "Framed", "#framed"}}, 3)},
             {"shadow-and-frames.html", "framed", "text", 20, matches({{"button", "Framed", "#framed"}}, 1)},
             {"article.html", "//[", "xpath", 20, failure("Failed to execute 'evaluate' on 'Document': The string '//[' is not a valid XPath expression.")},
             {"article.html", "[[", "css", 20, failure("Failed to execute 'querySelectorAll' on 'Document': '[[' is not a valid selector.")},
             {"article.html", "x", "regex", 20, failure("unknown search mode \"regex\": use text, css or xpath")},
         }) {
        show(page(row.page));
        JSON result = evaluate(searchDOMScript(row.query, row.mode, row.limit));
        // An error answer has no matches to collect, so it is compared as it is.
        if (row.answer.contains("error")) {
            EXPECT_EQ(result, row.answer) << row.query;
            continue;
        }
        JSON seen = JSON::array();
        for (const JSON& match : result["matches"]) {
            seen.push_back({match["tag"], match["text"], match["selector"]});
            // Every match has an ID that finds it again.
            JSON again = evaluate("(() => { const found = " + elementScript({match["id"], ""})
                + "; return typeof found === 'string' ? found : found.localName; })()");
            EXPECT_EQ(again, match["tag"]) << match;
        }
        // A missing total becomes -1, which no row expects.
        EXPECT_EQ(matches(seen, result.value("total", -1)), row.answer) << row.query << " " << row.mode;
    }
}

TEST_F(AgentScripts, DescribingAnElementNamesWhatCoversIt)
{
    show(page("covered-button.html"));
    JSON covered = evaluate(describeElementScript({"", "#covered"}));
    EXPECT_EQ(covered["element"]["name"], "Under the backdrop");
    // Being covered does not make an element invisible: the two are reported separately.
    EXPECT_EQ(covered["visible"], true);
    EXPECT_EQ(covered["coveredBy"], "div.modal-backdrop");

    // A label is drawn over its own control, and that is no cover.
    JSON labelled = evaluate(describeElementScript({"", "#agree"}));
    EXPECT_EQ(labelled["element"]["role"], "checkbox");
    EXPECT_EQ(labelled["element"]["name"], "I agree");
    EXPECT_FALSE(labelled.contains("coveredBy")) << labelled;

    JSON below = evaluate(describeElementScript({"", "#below"}));
    EXPECT_EQ(below["inViewport"], false);
    // The second argument asks for scrolling into view first. The element is named by the ID that
    // the first description gave it, and the next check shows that describing it again gives no
    // second ID.
    JSON scrolled = evaluate(describeElementScript({below["element"]["id"], ""}, true));
    EXPECT_EQ(scrolled["element"]["id"], below["element"]["id"]);
    EXPECT_EQ(scrolled["inViewport"], true);
    EXPECT_FALSE(scrolled.contains("coveredBy")) << scrolled;

    // The hit test looks inside shadow roots and frames, where the element is drawn.
    show(page("shadow-and-frames.html"));
    for (const char* selector : {"#framed", "[data-name='shadow button']"}) {
        JSON inner = evaluate(describeElementScript({"", selector}));
        EXPECT_EQ(inner["visible"], true) << selector;
        EXPECT_EQ(inner["inViewport"], true) << selector;
        EXPECT_FALSE(inner.contains("coveredBy")) << inner;
    }
    // A hidden frame hides what is inside it, although the frame's own
    // document does not know.
    evaluate("document.querySelector('iframe').style.visibility = 'hidden'");
    // The check has to look at the frame from outside, since the button's style in its own
    // document has not changed.
    EXPECT_EQ(evaluate(describeElementScript({"", "#framed"}))["visible"], false);
    // The numbers come from the descriptions above: #framed took sub-1 and the shadow button
    // sub-2, so the light button is next with sub-3. The hidden frame loses its own line along
    // with its contents.
    EXPECT_EQ(snapshot(), "h1 Nested trees\nh2 Slotted title\nbutton Inside shadow [sub-2]\nbutton Light [sub-3]\n"
                          "text In the default slot\niframe Elsewhere cross-origin");
}

} // namespace
