// The catalog's rules, one small hand-built catalog per case, and lookup by
// profile, name and alias.
#include "catalog/catalog.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using Schema = AgentJSONSchema;
using Error = AgentToolCatalog::ValidationError;

// A descriptor that breaks no rule; `change` spoils it for one case.
AgentToolDescriptor descriptorTool(std::string name, const std::function<void(AgentToolDescriptor&)>& change = {})
{
    // The values are the least the rules ask for: version 1, a non-blank description, one
    // capability and one visibility. Both schemas are bare objects. The single visibility,
    // browserOSMCP, also decides which profile lists a tool that a case leaves unchanged.
    AgentToolDescriptor descriptor(std::move(name), 1, "Does one thing.", Schema::object(), Schema::object(),
        { AgentCapability::pageRead }, AgentToolRisk::observe, AgentToolOrigin::browser,
        AgentToolRoute::browserNative, { AgentToolVisibility::browserOSMCP });
    // A std::function left at its default is empty and tests false. Calling it anyway would throw
    // std::bad_function_call, so tools built without a change skip this step.
    if (change)
        change(descriptor);
    return descriptor;
}

// Turns the throwing check into a value, so that a table row can hold either an expected error or
// std::nullopt for a valid catalog. Only ValidationError is caught; an exception of another type
// passes through and fails the running test.
std::optional<Error> validationError(const AgentToolCatalog& catalog)
{
    try {
        catalog.validate();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

// Joins count copies of text, where a copy may be several bytes long. With "e" plus the combining
// acute (1 + 2 bytes), 64 copies make 192 bytes and 128 scalars but 64 visible characters. A count
// of 0 gives an empty string.
std::string repeated(const std::string& text, size_t count)
{
    std::string result;
    for (size_t index = 0; index < count; ++index)
        result += text;
    return result;
}

TEST(ToolNameRule, LettersMarksDigitsUnderscoreAndHyphenUpTo64Characters)
{
    // This is U+0301 in UTF-8. It joins the letter before it into one visible character, which
    // lets the length cases below tell characters from scalars and bytes.
    const std::string combiningAcute = "\xCC\x81";
    struct Case {
        std::string name;
        bool valid;
    };
    // Lengths come in pairs around the limit, 64 accepted and 65 refused, once with plain letters
    // and once with combined ones. The rest probe the allowed characters: letters and digits
    // outside ASCII pass, while spaces, dots, slashes, tabs, symbols and malformed bytes do not.
    const Case cases[] = {
        { "get_dom", true },
        { "tool-2", true },
        { repeated("a", 64), true },
        { repeated("a", 65), false },
        // Length counts user-perceived characters, not scalars or bytes.
        { repeated("e" + combiningAcute, 64), true },
        { repeated("e" + combiningAcute, 65), false },
        { repeated("\xE3\x83\x84", 64), true }, // katakana, three bytes each
        { "caf\xC3\xA9", true },
        { "\xD9\xA3tool", true }, // an Arabic-Indic digit
        { "", false },
        { "get dom", false },
        { "get.dom", false },
        { "get/dom", false },
        { "get\tdom", false },
        { "tool\xF0\x9F\x98\x80", false }, // an emoji is a symbol
        { "tool\xFF", false }, // not UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(validName(c.name), c.valid) << c.name;
}

// Validation stops at one error, so the order of its checks is part of what callers see. Rows with
// two faults fix that order, and rows with one fault fix which error it gives.
TEST(CatalogValidation, ReportsTheFirstBrokenRule)
{
    // Builds an alias without a deprecation. The row that needs one calls the AgentToolAlias
    // constructor directly.
    auto alias = [](std::string name, std::string target) { return AgentToolAlias(std::move(name), std::move(target)); };
    struct Case {
        std::string label;
        AgentToolCatalog catalog;
        std::optional<Error> error;
    };
    // Descriptors are checked one after another, not rule by rule: version 0 on "a" is reported
    // before the bad name "b c" that follows. Within a descriptor the rows place duplicate before
    // description, name before version, and capabilities before visibility. For an alias, the
    // missing target comes before the name clash, so "a" to "missing" is unresolved although a
    // tool "a" exists.
    const Case cases[] = {
        { "empty", AgentToolCatalog({}), std::nullopt },
        { "valid with alias", AgentToolCatalog({ descriptorTool("a") }, { alias("b", "a") }), std::nullopt },
        { "deprecated alias of a deprecated tool",
            AgentToolCatalog({ descriptorTool("a", [](auto& d) { d.deprecation = AgentToolDeprecation(1, std::nullopt, "Gone."); }) },
                { AgentToolAlias("b", "a", AgentToolDeprecation(1, "a", "Use a.")) }),
            std::nullopt },
        { "duplicate before any other check of the second",
            AgentToolCatalog({ descriptorTool("a"), descriptorTool("a", [](auto& d) { d.description = ""; }) }),
            Error::duplicateName("a") },
        { "duplicate by canonical equivalence",
            AgentToolCatalog({ descriptorTool("caf\xC3\xA9"), descriptorTool("cafe\xCC\x81") }), Error::duplicateName("caf\xC3\xA9") },
        { "first descriptor's fault first",
            AgentToolCatalog({ descriptorTool("a", [](auto& d) { d.version = 0; }), descriptorTool("b c") }), Error::invalidVersion("a") },
        { "name before version", AgentToolCatalog({ descriptorTool("a.b", [](auto& d) { d.version = 0; }) }), Error::invalidName("a.b") },
        { "empty name", AgentToolCatalog({ descriptorTool("") }), Error::invalidName("") },
        { "version 0", AgentToolCatalog({ descriptorTool("a", [](auto& d) { d.version = 0; }) }), Error::invalidVersion("a") },
        { "negative version", AgentToolCatalog({ descriptorTool("a", [](auto& d) { d.version = -3; }) }), Error::invalidVersion("a") },
        { "empty description", AgentToolCatalog({ descriptorTool("a", [](auto& d) { d.description = ""; }) }), Error::missingDescription("a") },
        { "spaces and a newline", AgentToolCatalog({ descriptorTool("a", [](auto& d) { d.description = "   \n"; }) }), Error::missingDescription("a") },
        { "no-break, em space, line separator",
            AgentToolCatalog({ descriptorTool("a", [](auto& d) { d.description = "\xC2\xA0\xE2\x80\x83\xE2\x80\xA8"; }) }), Error::missingDescription("a") },
        { "padded text is a description", AgentToolCatalog({ descriptorTool("a", [](auto& d) { d.description = "\n Reads. \t"; }) }), std::nullopt },
        { "capabilities before visibility",
            AgentToolCatalog({ descriptorTool("a", [](auto& d) { d.requiredCapabilities = {}; d.visibility = {}; }) }), Error::missingCapabilities("a") },
        { "no visibility", AgentToolCatalog({ descriptorTool("a", [](auto& d) { d.visibility = {}; }) }), Error::missingVisibility("a") },
        { "unsupported output schema",
            AgentToolCatalog({ descriptorTool("a", [](auto& d) { d.outputSchema = Schema::object({ { "x", Schema::unsupported("oneOf") } }); }) }),
            Error::unsupportedSchema("a", "oneOf") },
        { "unsupported deep in the input schema",
            AgentToolCatalog({ descriptorTool("a", [](auto& d) {
                // The unsupported part sits inside an object property, an array's items and
                // another object property, so the search has to go through both kinds of nesting.
                // The error carries the tool's name and the keyword "anyOf", not the path to the
                // cell.
                d.inputSchema = Schema::object({ { "rows", Schema::array(Schema::object({ { "cell", Schema::unsupported("anyOf") } })) } });
            }) }),
            Error::unsupportedSchema("a", "anyOf") },
        { "descriptors before aliases",
            AgentToolCatalog({ descriptorTool("a", [](auto& d) { d.visibility = {}; }) }, { alias("b", "missing") }), Error::missingVisibility("a") },
        { "alias without descriptors", AgentToolCatalog({}, { alias("b", "a") }), Error::unresolvedAlias("b") },
        { "unresolved names the alias, even one named like a tool",
            AgentToolCatalog({ descriptorTool("a") }, { alias("a", "missing") }), Error::unresolvedAlias("a") },
        { "alias named like a tool", AgentToolCatalog({ descriptorTool("a"), descriptorTool("b") }, { alias("b", "a") }), Error::duplicateAlias("b") },
        { "alias repeated", AgentToolCatalog({ descriptorTool("a") }, { alias("b", "a"), alias("c", "a"), alias("b", "a") }), Error::duplicateAlias("b") },
        { "alias names are not held to the name rule", AgentToolCatalog({ descriptorTool("a") }, { alias("old name/1", "a") }), std::nullopt },
    };
    for (const Case& c : cases) {
        std::optional<Error> error = validationError(c.catalog);
        // Comparing the optionals covers both outcomes: two empty ones are equal, and an empty one
        // never equals an error. The message tests error before reading it, because a valid
        // catalog leaves nothing to dereference.
        EXPECT_EQ(error, c.error) << c.label << ": " << (error ? error->what() : "valid") << " " << (error ? error->name : "");
    }
}

// The table above relies on this equality. If it ignored the case or the payload, a row could pass
// with the wrong error.
TEST(CatalogValidation, ErrorsCompareByCaseAndPayload)
{
    EXPECT_EQ(Error::unsupportedSchema("t", "oneOf"), Error::unsupportedSchema("t", "oneOf"));
    EXPECT_NE(Error::unsupportedSchema("t", "oneOf"), Error::unsupportedSchema("t", "anyOf"));
    // Both errors carry "a", so only the kind of error can tell them apart; the next line keeps
    // the kind and varies the name.
    EXPECT_NE(Error::duplicateName("a"), Error::invalidName("a"));
    EXPECT_NE(Error::duplicateName("a"), Error::duplicateName("b"));
    EXPECT_NE(Error::unresolvedAlias("a"), Error::duplicateAlias("a"));
}

TEST(CatalogLookup, FindsByExactNameThenByAliasInOneStep)
{
    // This catalog breaks the alias rules on purpose, with a clash, a repeat and missing targets,
    // and is not validated here. Lookup has to give a definite answer even then.
    AgentToolCatalog catalog(
        { descriptorTool("get_dom"), descriptorTool("wait_for"), descriptorTool("shared"), descriptorTool("caf\xC3\xA9") },
        {
            AgentToolAlias("shared", "wait_for"), // loses to the descriptor of that name
            AgentToolAlias("wait_for_page", "wait_for"),
            AgentToolAlias("broken", "missing"),
            AgentToolAlias("broken", "get_dom"), // never tried: the first "broken" decides
            AgentToolAlias("chained", "wait_for_page"), // targets are descriptors only
        });
    struct Case {
        std::string named;
        std::optional<std::string> found;
    };
    // Matching is exact in case and spacing but treats canonically equivalent text as equal, so
    // "e" plus a combining acute finds the name spelled with the single letter. "chained" fails
    // because its target, "wait_for_page", is itself an alias and the search does not go on to a
    // second one.
    const Case cases[] = {
        { "get_dom", "get_dom" },
        { "GET_DOM", std::nullopt },
        { " get_dom", std::nullopt },
        { "get_dom ", std::nullopt },
        { "wait_for_page", "wait_for" },
        { "shared", "shared" },
        { "broken", std::nullopt },
        { "chained", std::nullopt },
        { "cafe\xCC\x81", "caf\xC3\xA9" },
        { "", std::nullopt },
    };
    for (const Case& c : cases) {
        std::optional<AgentToolDescriptor> found = catalog.descriptor(c.named);
        // The name compared is that of the descriptor found, not the one asked for, which shows
        // that "wait_for_page" really led to "wait_for".
        EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.found) << c.named;
    }
}

TEST(CatalogLookup, FiltersByProfileInCatalogOrder)
{
    using enum AgentToolVisibility;
    // The names run c, a, b so that a result sorted by name would differ from catalog order. Tool
    // "b" keeps the helper's default visibility, browserOSMCP.
    AgentToolCatalog catalog({
        descriptorTool("c", [](auto& d) { d.visibility = { builtInAgent, browserOSMCP }; }),
        descriptorTool("a", [](auto& d) { d.visibility = { builtInAgent }; }),
        descriptorTool("b"),
    });
    auto names = [&](AgentToolVisibility profile) {
        std::vector<std::string> result;
        for (const AgentToolDescriptor& descriptor : catalog.descriptors(profile))
            result.push_back(descriptor.name);
        return result;
    };
    EXPECT_EQ(names(builtInAgent), (std::vector<std::string> { "c", "a" }));
    EXPECT_EQ(names(browserOSMCP), (std::vector<std::string> { "c", "b" }));
    // A profile that no tool lists gives an empty result, not an error.
    EXPECT_EQ(names(scheduler), std::vector<std::string> {});
}

}
