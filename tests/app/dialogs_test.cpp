// Dialogs at the moments the browser's events may come in: while a dialog is
// being settled, while a terminal command starts. Whatever the moment, the
// model and the calls in the page agree on whether a dialog holds the page.
#include "tests/app/fakebrowser.h"

#include "app/host/dispatcher.h"
#include "app/tools/answers.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

using platform::JSON;

namespace {

// A call in the page, as the app's calls reach the browser: why it failed, or "" when it was answered.
std::string failureOfCallIn(FakeBrowser& fake, const std::string& sessionId)
{
    try {
        fake.call(cdp::Command {"Runtime.evaluate", {{"expression", "1"}}, sessionId}, cdp::after(10));
        return "";
    } catch (const cdp::Error& error) {
        return error.what();
    }
}

} // namespace

// Settling fails when the browser gives no answer, or says there is no
// dialog: the terminal command goes on all the same, and the dialog is gone
// both from what handle_dialog sees and from what holds the page's calls.
TEST(Dialogs, ATerminalCommandWhoseSettlingFailsGoesOnInAPageNoLongerHeld)
{
    struct Case {
        cdp::Failure failure;
        std::string message;
    };
    for (const Case& row : std::vector<Case> {
             {cdp::Failure::timedOut, "the browser did not answer Page.handleJavaScriptDialog in time"},
             {cdp::Failure::refused, "No dialog is showing"},
         }) {
        FakeBrowser fake;
        fake.openDialog("T1", "alert", "One");
        fake.respondTo("Page.handleJavaScriptDialog", [&](const cdp::Command& command) -> JSON {
            throw cdp::Error(row.failure, row.message, command.sessionId);
        });
        fake.respondTo("Runtime.evaluate", [](const cdp::Command&) { return JSON({{"result", {{"type", "number"}, {"value", 2}}}}); });

        EXPECT_EQ(answerRequest(fake.app, {"js", platform::base64Encode("1 + 1"), "response"}), jsonAnswer({{"ok", true}, {"result", 2}})) << row.message;
        EXPECT_EQ(fake.call("handle_dialog"), JSON({{"error", "page page-1 has no dialog open"}})) << row.message;
        EXPECT_EQ(failureOfCallIn(fake, "S1"), "") << row.message;
    }
}

// The page opens the next dialog just as the last one is settled: after the
// model has let the last one go, before the settling call returns. The next
// one holds the page all the same.
TEST(Dialogs, TheNextDialogHoldsThePageWhenItOpensAsTheLastIsSettled)
{
    FakeBrowser fake;
    Model& model = fake.browser.model;
    fake.openDialog("T1", "alert", "One");

    std::promise<void> answering, modelHeld, modelFreed;
    std::future<void> modelHeldNow = modelHeld.get_future();
    std::future<void> modelFreedNow = modelFreed.get_future();
    fake.respondTo("Page.handleJavaScriptDialog", [&](const cdp::Command&) {
        answering.set_value();
        modelHeldNow.wait();
        return JSON::object();
    });
    fake.respondTo("Browser.getVersion", [&](const cdp::Command&) {
        modelFreed.set_value();
        EXPECT_TRUE(fake.browser.changes.waitUntil([&] { return !model.dialogIn("page-1"); }, cdp::after(10)));
        fake.openDialog("T1", "alert", "Two");
        return JSON::object();
    });
    std::future<void> answeringNow = answering.get_future();
    std::future<JSON> settling = std::async(std::launch::async, [&] { return fake.call("handle_dialog"); });
    answeringNow.wait();
    // Holding the model keeps the settling from going on past its answer
    // until this thread has the fake browser, which answers one call at a
    // time. The call this thread makes then frees the model, waits until the
    // settling has let the first dialog go there, and opens the next.
    std::future<void> holdingModel = std::async(std::launch::async, [&] {
        model.changePage("page-1", [&](PageDetails&) {
            modelHeld.set_value();
            modelFreedNow.wait();
            return false;
        });
    });
    fake.call(cdp::Command {"Browser.getVersion"}, cdp::after(10));
    holdingModel.get();

    EXPECT_EQ(settling.get(), JSON({{"ok", true}, {"dialog", {{"type", "alert"}, {"message", "One"}, {"defaultPrompt", ""}}}, {"accepted", true}}));
    EXPECT_EQ(model.dialogIn("page-1"), Dialog({"alert", "Two", ""}));
    EXPECT_EQ(failureOfCallIn(fake, "S1"), "a dialog in the page holds up Runtime.evaluate");
}

// A dialog that opens as a terminal command starts is either seen by the
// command (which settles it) or accepted at once: never recorded behind its
// back. Round by round the page opens a dialog while a command starts; its
// long message keeps the app reading the event a while, the moment in which
// the command's start most likely falls.
TEST(Dialogs, ADialogThatOpensAsATerminalCommandStartsIsSeenByItOrAcceptedAtOnce)
{
    FakeBrowser fake;
    Model& model = fake.browser.model;
    fake.holdEvents();
    constexpr int rounds = 20;
    std::string longMessage(1 << 24, 'x');
    std::atomic<int> delivering {0}, handled {0}, checked {0};
    std::thread page([&] {
        for (int round = 1; round <= rounds; ++round) {
            fake.openDialog("T1", "alert", longMessage);
            delivering = round;
            delivering.notify_all();
            fake.deliver(1);
            handled = round;
            handled.notify_all();
            checked.wait(round - 1);
        }
    });
    int missed = 0;
    for (int round = 1; round <= rounds; ++round) {
        delivering.wait(round - 1);
        {
            Model::AutoAccept accepting = model.autoAcceptingDialogs("page-1");
            bool openAtStart = model.dialogOpening("page-1") != 0;
            handled.wait(round - 1);
            if (!openAtStart && model.dialogOpening("page-1") != 0)
                ++missed;
        }
        // The command settles what was open at its start.
        model.dialogClosed("page-1");
        checked = round;
        checked.notify_all();
    }
    page.join();
    EXPECT_EQ(missed, 0) << "dialogs recorded while a terminal command ran that had not seen them";
}
