// The DevTools connection against a scripted far end on two pipes: while a
// page's dialog is open, calls in that page end at once instead of waiting
// out their deadline, all but the one that settles the dialog; a browser that
// stops reading holds no caller past its deadline; and the reader thread may
// not call.
#include "app/cdp/connection.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>

using platform::JSON;

namespace {

// The browser's end: reads the commands the connection writes and answers
// them. The sessions whose page a dialog holds stand in for the model's.
struct FarEnd {
    int commands[2] {-1, -1}; // the connection writes [1], we read [0]
    int answers[2] {-1, -1};  // we write [1], the connection reads [0]
    std::mutex dialogMutex;
    std::set<std::string> sessionsWithDialog;
    std::unique_ptr<cdp::Connection> connection;

    explicit FarEnd(cdp::EventHandler onEvent = [](const JSON&) {})
    {
        EXPECT_EQ(pipe(commands), 0);
        EXPECT_EQ(pipe(answers), 0);
        connection = std::make_unique<cdp::Connection>(commands[1], answers[0], std::move(onEvent), [] {}, [this](const std::string& sessionId) {
            std::lock_guard lock(dialogMutex);
            return sessionsWithDialog.contains(sessionId);
        });
    }
    void dialogOpened(const std::string& sessionId)
    {
        std::lock_guard lock(dialogMutex);
        sessionsWithDialog.insert(sessionId);
    }
    void dialogClosed(const std::string& sessionId)
    {
        std::lock_guard lock(dialogMutex);
        sessionsWithDialog.erase(sessionId);
    }
    ~FarEnd()
    {
        close(answers[1]); // the reader sees the end
        connection.reset();
        close(commands[0]);
    }

    // The next command the connection wrote.
    JSON nextCommand()
    {
        std::string text;
        char character = 0;
        while (read(commands[0], &character, 1) == 1 && character != '\0')
            text += character;
        return JSON::parse(text);
    }
    void answer(const JSON& command)
    {
        std::string text = JSON {{"id", command["id"]}, {"result", JSON::object()}}.dump();
        text += '\0';
        ASSERT_EQ(write(answers[1], text.data(), text.size()), ssize_t(text.size()));
    }
    // Answers the next command on a thread of its own; the method it had.
    std::thread answering(std::string& method)
    {
        return std::thread([this, &method] {
            JSON command = nextCommand();
            method = command.value("method", "");
            answer(command);
        });
    }
    bool wroteNothing()
    {
        int flags = fcntl(commands[0], F_GETFL);
        fcntl(commands[0], F_SETFL, flags | O_NONBLOCK);
        char character = 0;
        bool nothing = read(commands[0], &character, 1) < 0 && errno == EAGAIN;
        fcntl(commands[0], F_SETFL, flags);
        return nothing;
    }
};

TEST(Connection, AnOpenDialogEndsLaterCallsInItsPageAtOnceButNotTheOneThatSettlesIt)
{
    FarEnd far;
    cdp::Connection& connection = *far.connection;
    far.dialogOpened("page-session");

    try {
        connection.call({"Runtime.evaluate", {{"expression", "1"}}, "page-session"}, cdp::after(60));
        FAIL() << "the call waited on a page whose dialog is open";
    } catch (const cdp::Error& error) {
        EXPECT_EQ(error.failure, cdp::Failure::heldByDialog);
        EXPECT_EQ(error.sessionId, "page-session");
    }
    EXPECT_TRUE(far.wroteNothing()) << "a call held by the dialog still reached the browser";

    for (const auto& [method, session] : {std::pair {"Page.handleJavaScriptDialog", "page-session"}, std::pair {"Runtime.evaluate", "other-session"}}) {
        std::string sent;
        std::thread browser = far.answering(sent);
        EXPECT_NO_THROW(connection.call({method, JSON::object(), session}, cdp::after(60))) << method << " in " << session;
        browser.join();
        EXPECT_EQ(sent, method);
    }

    far.dialogClosed("page-session");
    std::string sent;
    std::thread browser = far.answering(sent);
    EXPECT_NO_THROW(connection.call({"Runtime.evaluate", JSON::object(), "page-session"}, cdp::after(60)));
    browser.join();
    EXPECT_EQ(sent, "Runtime.evaluate");
}

} // namespace

// The browser never answers a call in a page whose renderer has gone, or
// which has closed: the call ends when the app learns of it, with why; calls
// in other pages wait on, and later calls in the page are sent as usual (a
// crashed page loads anew by them).
TEST(Connection, APageThatCrashesOrClosesEndsTheCallsWaitingInIt)
{
    for (cdp::Failure failure : {cdp::Failure::pageCrashed, cdp::Failure::pageClosed}) {
        FarEnd far;
        cdp::Connection& connection = *far.connection;
        auto waiting = std::async(std::launch::async, [&] {
            return connection.call({"Runtime.evaluate", {{"expression", "1"}}, "page-session"}, cdp::after(60));
        });
        auto elsewhere = std::async(std::launch::async, [&] {
            return connection.call({"Runtime.evaluate", {{"expression", "2"}}, "other-session"}, cdp::after(60));
        });
        JSON first = far.nextCommand();
        JSON second = far.nextCommand();
        connection.endCallsOf("page-session", failure);
        try {
            waiting.get();
            FAIL() << "the call in the page was answered";
        } catch (const cdp::Error& error) {
            EXPECT_EQ(error.failure, failure);
            EXPECT_EQ(error.sessionId, "page-session");
        }
        EXPECT_EQ(elsewhere.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "a call in another page ended";
        far.answer(first.value("sessionId", "") == "other-session" ? first : second);
        EXPECT_NO_THROW(elsewhere.get());

        std::string sent;
        std::thread browser = far.answering(sent);
        EXPECT_NO_THROW(connection.call({"Page.navigate", {{"url", "about:blank"}}, "page-session"}, cdp::after(60)));
        browser.join();
        EXPECT_EQ(sent, "Page.navigate");
    }
}

TEST(Connection, ABrowserThatStopsReadingHoldsNoCallerPastItsDeadline)
{
    FarEnd browser; // reads nothing: the pipe fills up
    cdp::Command large {"Runtime.evaluate", {{"expression", std::string(1 << 21, 'x')}}};
    for (int call = 0; call < 2; ++call) {
        try {
            browser.connection->call(large, cdp::after(0.05));
            ADD_FAILURE() << "a call that the browser never read was answered";
        } catch (const cdp::Error& error) {
            EXPECT_EQ(error.failure, cdp::Failure::timedOut) << error.what();
        }
    }
    browser.connection->post({"Page.enable"});
    // The connection closes at once all the same.
}

TEST(Connection, TheReaderThreadMayNotWaitOnItself)
{
    std::promise<std::string> refused;
    std::atomic<cdp::Connection*> connection {nullptr};
    FarEnd browser([&](const JSON&) {
        try {
            connection.load()->call({"Page.enable"}, cdp::after(10));
            refused.set_value("");
        } catch (const std::logic_error& error) {
            refused.set_value(error.what());
        }
    });
    connection = browser.connection.get();
    std::string event = JSON {{"method", "Page.loadEventFired"}, {"params", JSON::object()}}.dump() + '\0';
    ASSERT_EQ(write(browser.answers[1], event.data(), event.size()), ssize_t(event.size()));
    EXPECT_EQ(refused.get_future().get(), "the browser's reader thread called Page.enable, and would wait on itself");
}

// An event handler that throws, of any kind, loses that event alone: the
// reader goes on with the next message in the same read, and answers still
// reach their calls.
TEST(Connection, TheReaderOutlivesAnEventHandlerThatThrows)
{
    std::vector<std::string> handled;
    FarEnd far([&](const JSON& event) {
        std::string method = event.value("method", "");
        handled.push_back(method);
        if (method == "Out.ofMemory")
            throw std::bad_alloc();
        if (method == "Unknown.failure")
            throw 42;
    });
    std::string events;
    for (const char* method : {"Out.ofMemory", "Unknown.failure", "Page.loadEventFired"})
        events += JSON {{"method", method}, {"params", JSON::object()}}.dump() + '\0';
    ASSERT_EQ(write(far.answers[1], events.data(), events.size()), ssize_t(events.size()));

    std::string sent;
    std::thread browser = far.answering(sent);
    EXPECT_NO_THROW(far.connection->call({"Page.enable"}, cdp::after(60)));
    browser.join();
    // The events came before the answer, on the reader thread.
    EXPECT_EQ(handled, (std::vector<std::string> {"Out.ofMemory", "Unknown.failure", "Page.loadEventFired"}));
}
