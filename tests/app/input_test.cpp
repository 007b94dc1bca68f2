// The input tools against the fake browser: the key events a press makes,
// what an action set off (a load, a dialog), and downloads followed from the
// browser's events into the download folder. The pointer, the page scripts
// and real pages are in tests/mcp/sdkclient/app_test.mjs.
#include "tests/app/fakebrowser.h"
#include "tests/support/toolrun.h"

#include "app/model/pagescripts.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::JSON;

namespace {

// A page whose agent scripts find one link, in view and uncovered; the
// browser's own page-state script answers as the fake does.
void answerScriptsWithALink(FakeBrowser& fake)
{
    // One responder serves each script the app evaluates, so it tells them apart by the
    // expression. The lambda holds the fake by reference, so the fake must outlive its use.
    fake.respondTo("Runtime.evaluate", [&fake](const cdp::Command& command) -> JSON {
        if (command.params.value("expression", "") == pageStateScript()) {
            // The address is read when the script runs and not when the responder is set, so a
            // page loaded in between is reported with its own address.
            std::string url = fake.targets.begin()->second.url();
            return {{"result", {{"type", "object"}, {"value", {"complete", url, ""}}}}};
        }
        // The box fixes where a click must land: it starts at 10,20 and measures 100 by 20, so its
        // middle is 60,30. A test that checks the pointer's position depends on these numbers.
        JSON described = {
            {"element", {{"id", "sub-1"}, {"role", "link"}, {"name", "Get it"}, {"tag", "a"}, {"states", JSON::array()}, {"box", {{"x", 10}, {"y", 20}, {"width", 100}, {"height", 20}}}}},
            {"visible", true},
            {"inViewport", true},
            {"nextElementNumber", 2},
        };
        return {{"result", {{"type", "object"}, {"value", described}}}};
    });
}

// Reduces each key event sent to the four fields the tests compare, in the order of sending; key
// codes and other parameters are left out, so a change in them does not fail these tests.
std::vector<JSON> keyEvents(const FakeBrowser& fake)
{
    std::vector<JSON> events;
    for (const cdp::Command& command : fake.sentWith("Input.dispatchKeyEvent")) {
        // The copy is not const, so a missing "type", "key" or "modifiers" reads as null and shows
        // up as a mismatch in the comparison. A missing "text" counts as empty.
        JSON event = command.params;
        events.push_back({{"type", event["type"]}, {"key", event["key"]}, {"modifiers", event["modifiers"]}, {"text", event.value("text", "")}});
    }
    return events;
}

} // namespace

// The modifiers field tells what is held after the event: Control's own key down already carries
// 2, and its key up carries 0. The letter sends no text while Control is held, which is why it
// goes down as rawKeyDown.
TEST(PressKey, ModifiersGoDownFirstAndComeUpLast)
{
    FakeBrowser fake;
    // The fake page names no element with the focus.
    EXPECT_EQ(fake.call("press_key", {{"key", "Meta+A"}}), JSON({{"ok", true}, {"key", "Meta+A"}, {"element", nullptr}}));
    // Select all, as Linux spells it.
    EXPECT_EQ(keyEvents(fake), (std::vector<JSON> {
        {{"type", "rawKeyDown"}, {"key", "Control"}, {"modifiers", 2}, {"text", ""}},
        {{"type", "rawKeyDown"}, {"key", "a"}, {"modifiers", 2}, {"text", ""}},
        {{"type", "keyUp"}, {"key", "a"}, {"modifiers", 2}, {"text", ""}},
        {{"type", "keyUp"}, {"key", "Control"}, {"modifiers", 0}, {"text", ""}},
    }));
}

TEST(PressKey, EnterThatSendsAFormAnswersWithThePageItLoaded)
{
    FakeBrowser fake;
    std::string targetId = fake.targets.begin()->first;
    fake.titles["http://shop.test/done"] = "Order placed";
    // The page loads while the key event is still being answered, so the navigation has begun
    // before the app gets its reply. Only keyDown sets it off; the keyUp that follows must not
    // load the page a second time.
    fake.respondTo("Input.dispatchKeyEvent", [&](const cdp::Command& command) {
        if (command.params.value("type", "") == "keyDown") {
            FakeBrowser::Target& target = fake.targets.at(targetId);
            // The entry is added and made current before the load, because url() is then read for
            // the address to load. With the old index it would give the page the press came from.
            target.history.push_back("http://shop.test/done");
            target.current = target.history.size() - 1;
            fake.load(targetId, target.url());
        }
        return JSON::object();
    });
    JSON answer = fake.call("press_key", {{"key", "Enter"}});
    // Enter types "\r", so it goes down as keyDown, unlike the textless keys above that use
    // rawKeyDown. The responder's check of the type relies on this.
    EXPECT_EQ(keyEvents(fake).front(), JSON({{"type", "keyDown"}, {"key", "Enter"}, {"modifiers", 0}, {"text", "\r"}}));
    EXPECT_EQ(answer.value("navigated", false), true) << answer;
    EXPECT_EQ(answer["page"].value("url", ""), "http://shop.test/done") << answer;

    // rfind with position 0 can match only at the start, so this is a prefix check: the list of
    // accepted keys after "takes" may change without breaking it.
    EXPECT_EQ(fake.call("press_key", {{"key", "Hyper+A"}}).value("error", "").rfind("unknown key \"Hyper\" in \"Hyper+A\"; press_key takes", 0), 0U);
}

TEST(Click, AClickThatOpensADialogAnswersWithIt)
{
    FakeBrowser fake;
    answerScriptsWithALink(fake);
    std::string targetId = fake.targets.begin()->first;
    fake.respondTo("Input.dispatchMouseEvent", [&](const cdp::Command& command) {
        // The dialog opens on the release, the end of the click; the other mouse events get an
        // empty reply and change nothing.
        if (command.params.value("type", "") == "mouseReleased")
            fake.openDialog(targetId, "confirm", "Leave the page?");
        return JSON::object();
    });
    JSON answer = fake.call("click", {{"elementId", "sub-1"}});
    // The whole answer is compared, so a field beyond these three, such as "navigated", would fail
    // the test.
    EXPECT_EQ(answer, JSON({
        {"ok", true},
        {"element", {{"id", "sub-1"}, {"role", "link"}, {"name", "Get it"}}},
        {"dialog", {{"type", "confirm"}, {"message", "Leave the page?"}, {"defaultPrompt", ""}}},
    }));
    // The click went to the middle of the element's box.
    JSON released = fake.sentWith("Input.dispatchMouseEvent").back().params;
    // The last mouse event is the release: x is 10 + 100 / 2 = 60 and y is 20 + 20 / 2 = 30.
    EXPECT_EQ(released.value("x", 0.0), 60);
    EXPECT_EQ(released.value("y", 0.0), 30);
}

// A drop zone's button: the app clicks it with the page's file choosers
// intercepted, gives the chooser's input the files, and stops intercepting
// however the click ends, so that the person's own choosers show again.
TEST(UploadFile, GivesTheFilesToTheChooserTheClickOpensAndStopsIntercepting)
{
    TemporaryDirectory home;
    std::string photo = (home.path / "photo.png").string();
    writeFile(photo, "pixels");
    FakeBrowser fake;
    // A link, which is no file input.
    fake.respondTo("Runtime.evaluate", [](const cdp::Command& command) -> JSON {
        // The script that looks for a file input is known by the step named in its text. The
        // reason given here, "sub-1 is a link", comes back word for word in the error expected
        // further down.
        if (command.params.value("expression", "").find(R"("step":"fileInput")") != std::string::npos)
            return {{"result", {{"type", "object"}, {"value", {{"notFileInput", "sub-1 is a link \"Get it\""}, {"nextElementNumber", 2}}}}}};
        return {{"result", {{"type", "object"}, {"value", {
            {"element", {{"id", "sub-1"}, {"role", "link"}, {"name", "Get it"}, {"tag", "a"}, {"states", JSON::array()}, {"box", {{"x", 10}, {"y", 20}, {"width", 100}, {"height", 20}}}}},
            {"visible", true}, {"inViewport", true}, {"nextElementNumber", 2}}}}}};
    });
    FakeBrowser::Target& target = fake.targets.begin()->second;
    // The responder holds this by reference, so changing it between calls changes what the next
    // click opens without setting a new responder.
    std::string opens = "chooser";
    fake.respondTo("Input.dispatchMouseEvent", [&](const cdp::Command& command) {
        if (command.params.value("type", "") == "mouseReleased") {
            if (opens == "chooser")
                fake.emit("Page.fileChooserOpened", {{"frameId", target.targetId}, {"mode", "selectMultiple"}, {"backendNodeId", 42}}, target.sessionId);
            else
                fake.openDialog(target.targetId, "alert", "No files today");
        }
        return JSON::object();
    });
    // What the app asked of the browser's choosers, in order.
    auto chooserSteps = [&] {
        std::vector<std::string> steps;
        // Taking the sent commands also clears them, so each call gives only the steps since the
        // last one; the second expectation below would otherwise repeat the first click.
        for (const cdp::Command& command : fake.takeSent()) {
            if (command.method == "Page.setInterceptFileChooserDialog")
                steps.push_back(command.params.value("enabled", false) ? "intercept" : "stop intercepting");
            else if (command.method == "Input.dispatchMouseEvent" && command.params.value("type", "") == "mouseReleased")
                steps.push_back("click");
            else if (command.method == "DOM.setFileInputFiles")
                steps.push_back("files for node " + command.params.value("backendNodeId", JSON()).dump() + ": " + command.params.value("files", JSON()).dump());
        }
        return steps;
    };
    JSON element = {{"id", "sub-1"}, {"role", "link"}, {"name", "Get it"}};

    EXPECT_EQ(fake.call("upload_file", {{"elementId", "sub-1"}, {"paths", {photo}}}), JSON({{"ok", true}, {"element", element}, {"files", {"photo.png"}}}));
    // Interception ends before the files are handed over. That works because the files go to node
    // 42, named by the chooser event, and need no chooser left open.
    EXPECT_EQ(chooserSteps(), (std::vector<std::string> {"intercept", "click", "stop intercepting", "files for node 42: [\"" + photo + "\"]"}));

    opens = "dialog";
    EXPECT_EQ(fake.call("upload_file", {{"elementId", "sub-1"}, {"paths", {photo}}}), JSON({
        {"element", element},
        {"dialog", {{"type", "alert"}, {"message", "No files today"}, {"defaultPrompt", ""}}},
        {"error", "sub-1 is a link \"Get it\", not a file input, and clicking it opened no file chooser but a dialog; settle it with handle_dialog"},
    }));
    // With a dialog in place of a chooser there is no node to give files to, but the interception
    // is still switched off.
    EXPECT_EQ(chooserSteps(), (std::vector<std::string> {"intercept", "click", "stop intercepting"}));
}

TEST(DownloadFile, FollowsTheDownloadIntoTheFolderUnderASafeFreeName)
{
    TemporaryDirectory home;
    std::string staging = (home.path / "staging").string();
    std::string folder = (home.path / "Downloads").string();
    // Only the staging folder is made here, since the fake browser writes into it; the download
    // folder does not exist until the app needs it.
    std::filesystem::create_directories(staging);
    FakeBrowser fake;
    fake.browser.downloads.setFolders(staging, folder);
    answerScriptsWithALink(fake);
    std::string targetId = fake.targets.begin()->first;
    int number = 0;
    bool finishes = true;
    // A click on the link makes the browser download a file the server calls "../report.txt".
    fake.respondTo("Input.dispatchMouseEvent", [&](const cdp::Command& command) {
        if (command.params.value("type", "") != "mouseReleased")
            return JSON::object();
        // The counter gives guid-1, guid-2 and guid-3 to the three clicks. The last part of the
        // test finishes guid-3 by name, so another click before it would shift the numbers.
        std::string guid = "guid-" + std::to_string(++number);
        fake.emit("Browser.downloadWillBegin", {{"frameId", targetId}, {"guid", guid}, {"url", "http://files.test/report"}, {"suggestedFilename", "../report.txt"}});
        if (finishes) {
            // The file must be in staging, named by its guid, before the completed event goes out,
            // because that event is what makes the app move it. "figures\n" is 8 bytes, as the
            // event says.
            writeFile(std::filesystem::path(staging) / guid, "figures\n");
            fake.emit("Browser.downloadProgress", {{"guid", guid}, {"totalBytes", 8}, {"receivedBytes", 8}, {"state", "completed"}});
        } else {
            fake.emit("Browser.downloadProgress", {{"guid", guid}, {"totalBytes", 8000}, {"receivedBytes", 100}, {"state", "inProgress"}});
        }
        return JSON::object();
    });

    JSON element = {{"id", "sub-1"}, {"role", "link"}, {"name", "Get it"}};
    // The server's "../report.txt" becomes plain "report.txt", so the file stays inside the
    // download folder.
    EXPECT_EQ(fake.call("download_file", {{"elementId", "sub-1"}}), JSON({
        {"ok", true}, {"element", element}, {"path", folder + "/report.txt"}, {"bytes", 8},
        {"filename", "report.txt"}, {"url", "http://files.test/report"}, {"mimeType", "text/plain"},
    }));
    EXPECT_EQ(readFile(folder + "/report.txt"), "figures\n");
    // The same name is asked for again while report.txt is there, so a number goes before the
    // extension and the first file is kept.
    EXPECT_EQ(fake.call("download_file", {{"elementId", "sub-1"}}).value("path", ""), folder + "/report (1).txt");

    // Still under way when the budget runs out: the path it will have, and how far it got.
    finishes = false;
    EXPECT_EQ(fake.call("download_file", {{"elementId", "sub-1"}}), JSON({
        {"ok", true}, {"element", element}, {"state", "inProgress"}, {"path", folder + "/report (2).txt"},
        {"receivedBytes", 100}, {"totalBytes", 8000},
    }));
    // It lands there when the browser finishes it.
    writeFile(std::filesystem::path(staging) / "guid-3", "more figures\n");
    // "more figures\n" is 13 bytes. Again the file is written first and the event sent after it.
    fake.emit("Browser.downloadProgress", {{"guid", "guid-3"}, {"totalBytes", 13}, {"receivedBytes", 13}, {"state", "completed"}});
    // The state may change only some time after the event is emitted, so the test waits for it;
    // reading the file at once could come too early.
    ASSERT_TRUE(fake.browser.changes.waitUntil([&] { return fake.browser.model.download("guid-3")->state == DownloadState::completed; }, cdp::after(10)));
    EXPECT_EQ(readFile(folder + "/report (2).txt"), "more figures\n");
}
