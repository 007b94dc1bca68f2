/*
 * Covers validationErrors, which walks a value along its schema and returns a list of messages,
 * and boundText, which spells number bounds. Each table row has its value as JSON text, which is
 * decoded to a JSONValue before it is validated. The whole list is compared, so the order and the
 * number of messages count as much as their wording. An empty list means that the value fits the
 * schema. A message begins with the path to the value it is about, starting from $ or from a root
 * that the caller names.
 */
#include "catalog/schemavalidation.h"

#include <gtest/gtest.h>

namespace {

using Schema = AgentJSONSchema;
using Messages = std::vector<std::string>;

// Numbers lose their spelling on this route, so 3.0 and 3 reach the validator as equal values and
// both pass as integers.
JSONValue decodeValue(const std::string& text)
{
    return nlohmann::json::parse(text).get<JSONValue>();
}

TEST(SchemaValidation, Table)
{
    // Both bounds are inclusive: the table accepts 0.1 and 60 and rejects 0 and 61. The message
    // for 61 says 60.0, because a number bound keeps its fraction where an integer bound would
    // not.
    const Schema timeout = Schema::number(std::nullopt, 0.1, 60.0);
    const Schema action = Schema::string(std::nullopt, std::vector<std::string> { "back", "forward", "reload", "stop" });
    const Schema link = Schema::object({ { "url", Schema::string() } }, { "url" });
    struct Case {
        std::string name;
        Schema schema;
        std::string value;
        Messages messages;
    };
    // Checks on one integer add up: 0.5 against a minimum of 1 is both no integer and too low. A
    // value of the wrong type gets that one message and is not looked into. For an object, the
    // missing required names come first, sorted, then its members in key order; in the c, a, b, z
    // row the value lists z first, yet z is reported last. An unsupported node rejects whatever
    // value reaches it, even null, but goes unnoticed when its property is absent.
    const Case cases[] = {
        { "whole integer", Schema::integer(), "3", {} },
        { "integer written with a fraction", Schema::integer(), "3.0", {} },
        { "fractional integer", Schema::integer(), "3.5", { "$ must be an integer" } },
        { "integer checks add up", Schema::integer(std::nullopt, 1), "0.5", { "$ must be an integer", "$ is below 1" } },
        { "integer at its minimum", Schema::integer(std::nullopt, 1), "1", {} },
        { "integer above", Schema::integer(std::nullopt, 1, 20), "21", { "$ is above 20" } },
        { "negative integer bound", Schema::integer(std::nullopt, -5), "-6", { "$ is below -5" } },
        { "number below", timeout, "0", { "$ is below 0.1" } },
        { "number above", timeout, "61", { "$ is above 60.0" } },
        { "number at its minimum", timeout, "0.1", {} },
        { "number at its maximum", timeout, "60", {} },
        { "number for a boolean", Schema::boolean(), "1", { "$ has the wrong JSON type" } },
        { "boolean for an integer", Schema::integer(), "true", { "$ has the wrong JSON type" } },
        { "null for a string", Schema::string(), "null", { "$ has the wrong JSON type" } },
        { "string not allowed", action, "\"home\"", { "$ must be one of back, forward, reload, stop" } },
        { "string allowed", action, "\"stop\"", {} },
        { "nothing allowed", Schema::string(std::nullopt, std::vector<std::string> {}), "\"x\"", { "$ must be one of " } },
        { "equivalent spelling allowed", Schema::string(std::nullopt, std::vector<std::string> { "caf\xC3\xA9" }), "\"cafe\xCC\x81\"", {} },
        { "empty object", Schema::object(), "{}", {} },
        { "member not allowed", Schema::object(), R"({"a":1})", { "$.a is not allowed" } },
        { "keys are written verbatim", Schema::object(), R"({"a.b[0] c":1})", { "$.a.b[0] c is not allowed" } },
        { "additional members accepted", Schema::object({}, {}, true), R"({"a":null})", {} },
        { "required sorted", Schema::object({}, { "b", "a" }), "{}", { "$.a is required", "$.b is required" } },
        { "required null is present", Schema::object({ { "a", Schema::string() } }, { "a" }), R"({"a":null})", { "$.a has the wrong JSON type" } },
        { "required before members, members in key order",
            Schema::object({ { "b", Schema::boolean() }, { "z", Schema::boolean() } }, { "c" }),
            R"({"z":1,"b":2,"a":3})", { "$.c is required", "$.a is not allowed", "$.b has the wrong JSON type", "$.z has the wrong JSON type" } },
        { "array elements", Schema::array(Schema::integer()), R"([1, "x", 2.5])", { "$[1] has the wrong JSON type", "$[2] must be an integer" } },
        { "empty array", Schema::array(Schema::integer()), "[]", {} },
        { "nested paths", Schema::object({ { "items", Schema::array(link) } }),
            R"({"items":[{"url":"a"},{"url":"b"},{"href":"c"}]})", { "$.items[2].url is required", "$.items[2].href is not allowed" } },
        { "wrong type is not looked into", Schema::array(Schema::integer()), R"({"0":"x"})", { "$ has the wrong JSON type" } },
        { "unsupported with a value", Schema::unsupported("k"), "5", { "$ uses unsupported schema keyword k" } },
        { "unsupported with null", Schema::unsupported("k"), "null", { "$ uses unsupported schema keyword k" } },
        { "unsupported property never met", Schema::object({ { "a", Schema::unsupported("k") } }), "{}", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validationErrors(c.schema, decodeValue(c.value)), c.messages);
    }
}

TEST(SchemaValidation, PathGivenByTheCaller)
{
    // "id" is required without having a schema of its own, so it can only be reported as missing.
    // Its message comes before the one for the member "pages".
    Schema schema = Schema::object({ { "pages", Schema::array(Schema::string()) } }, { "id" });
    EXPECT_EQ(validationErrors(schema, decodeValue(R"({"pages":[1]})"), "args"),
        (Messages { "args.id is required", "args.pages[0] has the wrong JSON type" }));
}

TEST(SchemaValidation, NumberBoundsAreShortestRoundTripTexts)
{
    struct Case {
        double bound;
        std::string text;
    };
    // A whole bound gets ".0", as in 60.0, unless it is written with an exponent, as 1e+16 is.
    // Small values change to the exponent form between 0.0001 and 0.00001. 1.0 / 3 needs sixteen
    // digits to read back as the same double.
    const Case cases[] = {
        { 0.1, "0.1" },
        { 60, "60.0" },
        { 0, "0.0" },
        { -0.0, "-0.0" },
        { -2.5, "-2.5" },
        { 1000000, "1000000.0" },
        { 1.0 / 3, "0.3333333333333333" },
        { 0.0001, "0.0001" },
        { 0.00001, "1e-05" },
        { 1e16, "1e+16" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boundText(c.bound), c.text);
        // Reading the text back must give the very same double, without tolerance. For -0.0 this
        // proves little, since it equals 0.0; there the text comparison alone guards the sign.
        EXPECT_EQ(std::stod(c.text), c.bound);
    }
}

}
