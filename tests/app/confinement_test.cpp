// An agent's rules in the app: the browser holds a page's requests only as
// far as the rules need (holding any slows every load of the web), and the
// app lets each held request go on or fails it.
#include "tests/app/fakebrowser.h"

#include "app/tools/agent.h"

#include <gtest/gtest.h>

using platform::JSON;

namespace {

// The Fetch commands sent since the last look, as "method pattern".
std::vector<std::string> holding(FakeBrowser& fake)
{
    std::vector<std::string> seen;
    for (const cdp::Command& command : fake.takeSent()) {
        if (command.method == "Fetch.enable")
            seen.push_back("hold " + command.params["patterns"][0].value("urlPattern", ""));
        else if (command.method == "Fetch.disable")
            seen.push_back("release");
        else if (command.method == "Page.navigate")
            seen.push_back("navigate " + command.params.value("url", ""));
    }
    return seen;
}

} // namespace

TEST(Confinement, ThePagesRequestsAreHeldOnlyWhileItsRulesNeedIt)
{
    FakeBrowser fake;
    AgentRules places {{"/srv/work"}};
    AgentRules lists = places;
    lists.blockedOrigins = parseOriginList("ads.example");

    JSON opened = answerToolCall(fake.app, "new_hidden_page", {{"url", "https://example.com/"}}, places);
    ASSERT_TRUE(opened.value("ok", false)) << opened;
    std::string pageId = opened["page"]["pageId"];
    auto go = [&](const std::string& url, const AgentRules& rules) {
        JSON answer = answerToolCall(fake.app, "navigate_page", {{"pageId", pageId}, {"url", url}}, rules);
        EXPECT_TRUE(answer.value("ok", false)) << answer;
        return holding(fake);
    };
    using Seen = std::vector<std::string>;
    EXPECT_EQ(holding(fake), Seen({"navigate https://example.com/"})) << "a page of the web can reach no file";
    EXPECT_EQ(go("file:///srv/work/a.html", places), Seen({"hold file:*", "navigate file:///srv/work/a.html"})) << "held before the file loads";
    EXPECT_EQ(go("file:///srv/work/b.html", places), Seen({"navigate file:///srv/work/b.html"}));
    EXPECT_EQ(go("https://example.org/", places), Seen({"navigate https://example.org/", "release"}));
    EXPECT_EQ(go("https://example.org/", lists), Seen({"hold *", "navigate https://example.org/"})) << "origin lists judge every request";

    JSON refused = answerToolCall(fake.app, "navigate_page", {{"pageId", pageId}, {"url", "file:///etc/passwd"}}, lists);
    EXPECT_TRUE(refused.value("error", "").starts_with("page " + pageId + " may not open file:///etc/passwd: it is outside the places")) << refused;
    EXPECT_EQ(holding(fake), Seen {}) << "nothing was sent";

    // Held requests: the page's file, a file outside, a blocked origin.
    std::string session = fake.browser.model.page(pageId)->sessionId;
    std::string targetId = fake.browser.model.page(pageId)->targetId;
    struct Case {
        std::string url, type, answer;
    };
    for (const Case& row : std::vector<Case> {
             {"https://example.org/app.js", "Script", "Fetch.continueRequest"},
             {"https://ads.example/pixel.png", "Image", "Fetch.failRequest BlockedByClient"},
             {"file:///srv/work/c.html", "Document", "Fetch.continueRequest"},
             {"file:///etc/passwd", "Document", "Fetch.failRequest Aborted"},
         }) {
        fake.emit("Fetch.requestPaused", {{"requestId", "r-" + row.url}, {"request", {{"url", row.url}}}, {"resourceType", row.type}, {"frameId", targetId}}, session);
        // The page's own work (its outline made ready after a load) may come between.
        std::vector<cdp::Command> sent = fake.takeSent();
        std::erase_if(sent, [](const cdp::Command& command) { return !command.method.starts_with("Fetch."); });
        ASSERT_EQ(sent.size(), 1u) << row.url;
        EXPECT_EQ(sent[0].method + (sent[0].method == "Fetch.failRequest" ? " " + sent[0].params.value("errorReason", "") : ""), row.answer) << row.url;
        EXPECT_EQ(sent[0].params.value("requestId", ""), "r-" + row.url);
    }
    EXPECT_TRUE(fake.browser.model.page(pageId)->lastRefusal.starts_with("page " + pageId + " tried to open file:///etc/passwd, and was kept from it"));

    // Another agent with no lists takes the page over: its rules hold.
    EXPECT_EQ(go("https://ads.example/", places), Seen({"release", "navigate https://ads.example/"}));
}
