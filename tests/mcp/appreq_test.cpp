// The bridge's request to the app when the app does not answer in time.
#include "tests/support/fakeapp.h"
#include "tests/support/toolrun.h"

#include "mcp/bridge.h"

#include <gtest/gtest.h>

TEST(MCPAppRequest, AnAppThatDoesNotAnswerInTimeGivesTheTimeOutAsAnError)
{
    TemporaryDirectory home;
    FakeApp app(home.path.string(), [](const std::string&) { return FakeAnswer {"{}", 0, true}; });
    AppLink link = makeAppLink(home.path.string(), {"", testBundleIdentifier, ""});

    platform::JSON answer = mcpAppRequest(link, "wait_for", {{"timeout", 45}}, 0.3);
    EXPECT_EQ(answer, platform::JSON({{"error", "Timed out waiting for the browser response."}}));
    ASSERT_EQ(app.commands().size(), 1u);
    EXPECT_TRUE(app.commands()[0].starts_with("agent ")) << app.commands()[0];
}
