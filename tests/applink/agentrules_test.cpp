// The rules an agent's requests carry: which addresses its pages may open,
// read the same way by corvctl mcp and by the app.
#include "applink/agentrules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

// Runs addressRefusal over rule sets built in the tests, then takes such rules through their JSON
// form and back. addressRefusal gives an empty optional when an address may be opened and
// otherwise the reason as text, so most checks ask only whether a value is there. The second test
// needs a real directory tree, because symbolic links have to be resolved on disk.
TEST(AgentRules, OriginListsDecideByHostSchemeAndPort)
{
    AgentRules rules;
    rules.places = {"/srv/work"};
    rules.blockedOrigins = parseOriginList("*.ads.example; http://127.0.0.1:8702, [::1]");
    rules.allowedOrigins = parseOriginList("example.com;127.0.0.1;*.ads.example;[::1]:8080");
    struct Case {
        std::string address;
        bool refused;
    };
    // The file rows depend on places, not on the origin lists: /srv/workshop begins with the text
    // /srv/work but is a different directory, so a plain prefix comparison would wrongly let it
    // through.
    for (const Case& row : std::vector<Case> {
             {"https://example.com/a", false},
             {"https://EXAMPLE.com:443", false},
             {"https://www.example.com/", true},       // a subdomain is not the host
             {"https://notexample.com/", true},
             {"http://127.0.0.1:8701/", false},
             {"http://127.0.0.1:8702/x", true},        // blocked by scheme and port
             {"https://127.0.0.1:8702/x", false},      // another scheme
             {"ws://127.0.0.1:8702/socket", false},
             {"https://a.b.ads.example/t.js", true},   // blocked beats allowed
             {"https://a.ads.example./t.js", true},    // the same host with its root dot
             {"http://127.0.0.1.:8702/x", true},
             {"https://ads.example/", true},           // not allowed: "*." is subdomains only
             {"http://user:pw@127.0.0.1:8702/", true}, // the user is not the host
             {"http://[::1]:8080/", true},
             {"blob:http://127.0.0.1:8702/1-2", true},
             {"example.com", false},                   // opened over https
             {"data:text/html,x", false},
             {"javascript:1", false},
             {"about:blank", false},
             {"about:version", true},
             {"view-source:https://example.com/", true},
             {"file:///srv/work/page.html", false},
             {"file:///srv/workshop/page.html", true},
             {"FILE:///etc/passwd", true},
         })
        EXPECT_EQ(addressRefusal(rules, row.address).has_value(), row.refused) << row.address << ": " << addressRefusal(rules, row.address).value_or("");
}

TEST(AgentRules, FilesAreJudgedWhereTheirLinksLead)
{
    fs::path root = fs::temp_directory_path() / ("agentrules-" + std::to_string(getpid()));
    fs::create_directories(root / "work");
    fs::create_directories(root / "private");
    // work/out/key lies inside the permitted place by its spelling, yet resolves to private/key.
    // No key file is created, so the link must be followed even when the last part of the path is
    // missing.
    fs::create_directory_symlink(root / "private", root / "work" / "out");
    AgentRules rules {{(root / "work").string()}};
    std::optional<std::string> refusal = addressRefusal(rules, "file://" + (root / "work" / "out" / "key").string());
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->starts_with("it leads to " + (root / "private" / "key").string() + ", which is outside the places this agent may use (")) << *refusal;
    EXPECT_FALSE(addressRefusal(rules, "file://" + (root / "work" / "a%20b.html").string() + "?q#f"));
    // Cut at the NUL, the path would be work/a.html and pass; read whole, the two ".." steps climb
    // out of work and end in private/key.
    EXPECT_TRUE(addressRefusal(rules, "file://" + (root / "work" / "a.html%00/../../private/key").string())) << "a NUL ends no path early";
    EXPECT_TRUE(addressRefusal(rules, "file://" + (root / "work" / ".." / "private").string()));
    rules.anyFile = true;
    EXPECT_FALSE(addressRefusal(rules, "file:///etc/passwd"));
    EXPECT_TRUE(addressRefusal(rules, "chrome://settings")) << "the browser's own pages stay closed";
    fs::remove_all(root);
}

TEST(AgentRules, TravelAsJSONAndRefuseAnyOtherShape)
{
    // Fields are filled by position, with the blocked list last; swapping the two lists would
    // still compile.
    AgentRules rules {{"/w", "/tmp"}, false, parseOriginList("https://a.test:8443"), parseOriginList("*.b.test;*")};
    EXPECT_EQ(agentRulesFromJSON(agentRulesJSON(rules)), rules);
    EXPECT_EQ(agentRulesJSON(rules)["blockedOrigins"], platform::JSON({"*.b.test", "*"}));
    EXPECT_THROW(parseOriginList("bücher.example"), std::invalid_argument) << "hosts are given in their xn-- form";
    EXPECT_EQ(parseOriginList("Example.COM."), parseOriginList("example.com"));
    // Each text is well-formed JSON, so parse succeeds and the empty result comes from
    // agentRulesFromJSON.
    for (const char* text : {R"([])", R"({"places":"/w"})", R"({"places":["relative"]})", R"({"anyFile":"yes"})", R"({"blockedOrigins":["a/b"]})"})
        EXPECT_FALSE(agentRulesFromJSON(platform::JSON::parse(text))) << text;
    // Absent keys keep their defaults, so an empty object is valid where an empty array is not.
    EXPECT_EQ(agentRulesFromJSON(platform::JSON::object()), AgentRules {});
}
