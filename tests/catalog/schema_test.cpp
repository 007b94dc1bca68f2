/*
 * Covers the two JSON forms of AgentJSONSchema and the operations on its tree. The tagged form,
 * read and written through nlohmann conversions, wraps each node in an object whose key names the
 * node's kind. The rendering, made by jsonValue(), spells the same node with JSON Schema keywords
 * and cannot be told apart from plain JSON values. Further tables cover the search for an
 * unsupported keyword and the rules of equality. Trees are built with factory functions, and an
 * object's description is set afterwards through its node variant.
 */
#include "catalog/schema.h"

#include <gtest/gtest.h>

#include "catalog/jsoncoding.h"

namespace {

using Schema = AgentJSONSchema;

// Malformed text fails in the parser with nlohmann's own exception. A JSONDecodingError means that
// the text was good JSON but not a good schema.
Schema decodeSchema(const std::string& text)
{
    return nlohmann::json::parse(text).get<Schema>();
}

// The rendering as the JSON writer receives it, so whole bounds show as integers.
std::string renderingText(const Schema& schema)
{
    return schema.jsonValue().foundationValue().dump();
}

// A property that shows the tagged form of a bound integer.
const Schema moveIndex = Schema::integer("Zero-based destination index.", 0);

TEST(SchemaTaggedForm, EveryKindRoundTrips)
{
    // The object is made without a description, which is then set on the node itself. std::get
    // throws if the node holds another alternative than Object.
    Schema describedObject = Schema::object({ { "url", Schema::string() } }, { "url" });
    std::get<Schema::Object>(describedObject.node).description = "A link.";
    struct Case {
        Schema schema;
        std::string tagged;
    };
    // Options that are not set are left out of the tagged form, but an empty list of allowed
    // values is written as [] and stays distinct from no list. An object writes properties,
    // required and additionalProperties even when they have their defaults. The row with the
    // 64-bit extremes shows that integer bounds do not pass through a double, where
    // 9223372036854775807 would round up to 2^63.
    const Case cases[] = {
        { Schema::string(), R"({"string":{}})" },
        { Schema::string("Action.", std::vector<std::string> { "back", "forward" }), R"({"string":{"description":"Action.","allowedValues":["back","forward"]}})" },
        { Schema::string(std::nullopt, std::vector<std::string> {}), R"({"string":{"allowedValues":[]}})" },
        { Schema::boolean(), R"({"boolean":{}})" },
        { Schema::boolean("Flag."), R"({"boolean":{"description":"Flag."}})" },
        { moveIndex, R"({"integer":{"description":"Zero-based destination index.","minimum":0}})" },
        { Schema::integer(std::nullopt, INT64_MIN, INT64_MAX), R"({"integer":{"minimum":-9223372036854775808,"maximum":9223372036854775807}})" },
        { Schema::number("Seconds.", 0.1, 60.0), R"({"number":{"description":"Seconds.","minimum":0.1,"maximum":60}})" },
        { Schema::number(), R"({"number":{}})" },
        { Schema::array(Schema::string(), "Paths."), R"({"array":{"description":"Paths.","items":{"string":{}}}})" },
        { Schema::object(), R"({"object":{"properties":{},"required":[],"additionalProperties":false}})" },
        { describedObject, R"({"object":{"description":"A link.","properties":{"url":{"string":{}}},"required":["url"],"additionalProperties":false}})" },
        { Schema::array(Schema::object({ { "index", moveIndex }, { "tags", Schema::array(Schema::unsupported("oneOf")) } }, { "index" }, true)),
            R"({"array":{"items":{"object":{"properties":{"index":{"integer":{"description":"Zero-based destination index.","minimum":0}},
               "tags":{"array":{"items":{"unsupported":{"keyword":"oneOf"}}}}},"required":["index"],"additionalProperties":true}}}})" },
        { Schema::unsupported("anyOf"), R"({"unsupported":{"keyword":"anyOf"}})" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tagged);
        nlohmann::json encoded = c.schema;
        // Trees are compared here, not texts, so key order and line breaks in the table do not
        // matter. nlohmann also compares integers and floats by value, so a bound of 60.0 matches
        // the 60 in the table.
        EXPECT_EQ(encoded, nlohmann::json::parse(c.tagged));
        EXPECT_EQ(decodeSchema(c.tagged), c.schema);
        // The schema is read back from the encoded tree as well as from the text. The two trees
        // can hold the same number in different nlohmann number types, and both have to be
        // accepted.
        EXPECT_EQ(encoded.get<Schema>(), c.schema);
    }
}

TEST(SchemaTaggedForm, LenientReading)
{
    struct Case {
        std::string tagged;
        Schema expected;
    };
    // Unknown members are skipped, both beside the tag and inside it, and null counts as absent
    // for the optional members. An integer bound may be written 3.0 or 1e3 as long as it is whole.
    // Bounds are not checked against each other: a minimum of 1 with a maximum of -0.5 is read as
    // it stands. In required, repeats collapse, so ["b","a","b"] equals {"a","b"}. An unsupported
    // node does not look at its description, hence the 5 does no harm.
    const Case cases[] = {
        { R"({"string":{},"note":1})", Schema::string() },
        { R"({"string":{"description":null,"allowedValues":null,"pattern":"x"}})", Schema::string() },
        { R"({"integer":{"minimum":3.0,"maximum":1e3}})", Schema::integer(std::nullopt, 3, 1000) },
        { R"({"number":{"minimum":1,"maximum":-0.5}})", Schema::number(std::nullopt, 1, -0.5) },
        { R"({"object":{"properties":{},"required":["b","a","b"],"additionalProperties":true}})", Schema::object({}, { "a", "b" }, true) },
        { R"({"unsupported":{"keyword":"oneOf","description":5}})", Schema::unsupported("oneOf") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tagged);
        EXPECT_EQ(decodeSchema(c.tagged), c.expected);
    }
}

TEST(SchemaTaggedForm, ReadingFailures)
{
    // The same message covers no known tag and more than one. A misspelt tag such as "strin" is
    // not counted, so its object ends up with none.
    const std::string keyCount = "Invalid number of keys found, expected one.";
    using ErrorKind = JSONDecodingError::Kind;
    struct Case {
        std::string tagged;
        ErrorKind kind;
        CodingPath path;
        std::string description; // checked when not empty
    };
    // A missing member gives keyNotFound at the path of the object that lacks it, whereas a null
    // gives valueNotFound at the member itself. A value of the wrong type is a typeMismatch, and 0
    // does not pass for false. A number that is no 64-bit integer is dataCorrupted instead: 1.5
    // has a fraction, and 9223372036854775808 is one above the largest value.
    const Case cases[] = {
        { "{}", ErrorKind::typeMismatch, {}, keyCount },
        { R"({"string":{},"number":{}})", ErrorKind::typeMismatch, {}, keyCount },
        { R"({"array":{"items":{"strin":{}}}})", ErrorKind::typeMismatch, { "array", "items" }, keyCount },
        { R"({"object":{"properties":{"a":{}},"required":[],"additionalProperties":false}})", ErrorKind::typeMismatch, { "object", "properties", "a" }, keyCount },
        { R"("string")", ErrorKind::typeMismatch, {}, "" },
        { R"({"boolean":[]})", ErrorKind::typeMismatch, { "boolean" }, "" },
        { R"({"string":{"description":3}})", ErrorKind::typeMismatch, { "string", "description" }, "" },
        { R"({"string":{"allowedValues":["a",1]}})", ErrorKind::typeMismatch, { "string", "allowedValues", "1" }, "" },
        { R"({"object":{"properties":{},"additionalProperties":false}})", ErrorKind::keyNotFound, { "object" }, "" },
        { R"({"object":{"properties":{},"required":[]}})", ErrorKind::keyNotFound, { "object" }, "" },
        { R"({"object":{"properties":{},"required":[],"additionalProperties":null}})", ErrorKind::valueNotFound, { "object", "additionalProperties" }, "" },
        { R"({"object":{"properties":{},"required":[],"additionalProperties":0}})", ErrorKind::typeMismatch, { "object", "additionalProperties" }, "" },
        { R"({"array":{}})", ErrorKind::keyNotFound, { "array" }, "" },
        { R"({"unsupported":{}})", ErrorKind::keyNotFound, { "unsupported" }, "" },
        { R"({"integer":{"minimum":1.5}})", ErrorKind::dataCorrupted, { "integer", "minimum" }, "" },
        { R"({"integer":{"maximum":9223372036854775808}})", ErrorKind::dataCorrupted, { "integer", "maximum" }, "" },
        { R"({"integer":{"maximum":1e19}})", ErrorKind::dataCorrupted, { "integer", "maximum" }, "" },
        { R"({"integer":{"minimum":"1"}})", ErrorKind::typeMismatch, { "integer", "minimum" }, "" },
        { R"({"number":{"minimum":true}})", ErrorKind::typeMismatch, { "number", "minimum" }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tagged);
        try {
            decodeSchema(c.tagged);
            // This records the failure and goes on with the next row, where FAIL would end the
            // whole table.
            ADD_FAILURE() << "decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind, c.kind);
            EXPECT_EQ(error.codingPath, c.path);
            if (!c.description.empty()) {
                EXPECT_EQ(error.debugDescription, c.description);
            }
        }
    }
}

TEST(SchemaTaggedForm, NaNBoundCannotBeWritten)
{
    // The NaN is the number's minimum. JSON text has no way to write it, so encoding must throw.
    Schema schema = Schema::object({ { "delay", Schema::number(std::nullopt, std::nan("")) } });
    try {
        nlohmann::json tree = schema;
        FAIL() << "encoded NaN";
    } catch (const JSONEncodingError& error) {
        // The path follows the tagged form, with tags and member names as steps of their own:
        // object, properties, delay, number, minimum.
        EXPECT_EQ(error.codingPath, (CodingPath { "object", "properties", "delay", "number", "minimum" }));
    }
}

TEST(SchemaRendering, Table)
{
    // The required names are given out of order, so that the expected ["a","b"] shows they are
    // sorted in the output.
    Schema describedObject = Schema::object({ { "on", Schema::boolean("Switch.") } }, { "b", "a" }, true);
    std::get<Schema::Object>(describedObject.node).description = "Settings.";
    struct Case {
        Schema schema;
        std::string rendering;
    };
    // Unlike the tagged form, the rendering drops required when it is empty, as in the first row.
    // The enum keeps its given order, reload before back, and an empty one is still written. An
    // unsupported keyword is rendered as a member of its own name with the value true, without a
    // type.
    const Case cases[] = {
        { Schema::object(), R"({"type":"object","properties":{},"additionalProperties":false})" },
        { describedObject, R"({"type":"object","description":"Settings.","additionalProperties":true,"required":["a","b"],
                               "properties":{"on":{"type":"boolean","description":"Switch."}}})" },
        { Schema::string(), R"({"type":"string"})" },
        { Schema::string("Action.", std::vector<std::string> { "reload", "back" }), R"({"type":"string","enum":["reload","back"],"description":"Action."})" },
        { Schema::string(std::nullopt, std::vector<std::string> {}), R"({"type":"string","enum":[]})" },
        { moveIndex, R"({"type":"integer","minimum":0,"description":"Zero-based destination index."})" },
        { Schema::integer(std::nullopt, -5, 20), R"({"type":"integer","minimum":-5,"maximum":20})" },
        { Schema::number(std::nullopt, 0.1, 60.0), R"({"type":"number","minimum":0.1,"maximum":60})" },
        { Schema::array(Schema::string(), "Files."), R"({"type":"array","items":{"type":"string"},"description":"Files."})" },
        { Schema::unsupported("k"), R"({"k":true})" },
        { Schema::array(Schema::object({ { "x", Schema::unsupported("oneOf") } })),
            R"({"type":"array","items":{"type":"object","properties":{"x":{"oneOf":true}},"additionalProperties":false}})" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rendering);
        EXPECT_EQ(c.schema.jsonValue().kind(), JSONValue::Kind::object);
        // The expected text is parsed and dumped again, which sorts its keys and removes its line
        // breaks. Since texts are compared, 60 and 60.0 would differ here, so the whole maximum
        // really has to come out as an integer.
        EXPECT_EQ(renderingText(c.schema), nlohmann::json::parse(c.rendering).dump());
    }
}

TEST(SchemaUnsupportedKeyword, SearchesItemsAndProperties)
{
    struct Case {
        std::string name;
        Schema schema;
        std::optional<std::string> keyword;
    };
    // The search goes down through array items and object properties, in any mix of the two. It
    // looks at nodes and not at strings: the allowed value "oneOf" in a string schema is no
    // finding.
    const Case cases[] = {
        { "unsupported node", Schema::unsupported("oneOf"), "oneOf" },
        { "array of objects", Schema::array(Schema::object({ { "a", Schema::string() }, { "b", Schema::unsupported("allOf") } })), "allOf" },
        { "property holding an array", Schema::object({ { "list", Schema::array(Schema::unsupported("not")) } }), "not" },
        { "clean object", Schema::object({ { "a", Schema::array(Schema::integer()) } }, { "a" }), std::nullopt },
        { "string", Schema::string("x", std::vector<std::string> { "oneOf" }), std::nullopt },
        { "boolean", Schema::boolean(), std::nullopt },
        { "integer", Schema::integer(), std::nullopt },
        { "number", Schema::number(), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.schema.unsupportedKeyword(), c.keyword);
    }

    // With two unsupported properties either keyword is accepted, so callers cannot count on which
    // one is reported.
    Schema two = Schema::object({ { "a", Schema::unsupported("oneOf") }, { "b", Schema::unsupported("anyOf") } });
    std::optional<std::string> keyword = two.unsupportedKeyword();
    // ASSERT_TRUE ends the test when there is no keyword, because the next line dereferences it.
    ASSERT_TRUE(keyword);
    EXPECT_TRUE(*keyword == "oneOf" || *keyword == "anyOf");
}

TEST(SchemaEquality, Table)
{
    struct Case {
        std::string name;
        Schema left, right;
        bool equal;
    };
    Schema withDescription = Schema::object();
    std::get<Schema::Object>(withDescription.node).description = "x";
    // Required names compare as a set, without order or repeats, while the order of allowed values
    // counts. No list of allowed values differs from an empty list, which allows nothing. An
    // integer and a number schema differ even with the same bound of 1, because the kind counts
    // too. Number bounds compare as doubles: the two zeros are equal, and a NaN bound makes a
    // schema unequal to one built the same way.
    const Case cases[] = {
        { "required order", Schema::object({}, { "b", "a" }), Schema::object({}, { "a", "b", "a" }), true },
        { "required members", Schema::object({}, { "a" }), Schema::object({}, { "a", "b" }), false },
        { "allowed values order", Schema::string(std::nullopt, std::vector<std::string> { "a", "b" }), Schema::string(std::nullopt, std::vector<std::string> { "b", "a" }), false },
        { "no allowed values and none allowed", Schema::string(), Schema::string(std::nullopt, std::vector<std::string> {}), false },
        { "equivalent descriptions", Schema::boolean("caf\xC3\xA9"), Schema::boolean("cafe\xCC\x81"), true },
        { "description absent and present", Schema::object(), withDescription, false },
        { "additional properties", Schema::object(), Schema::object({}, {}, true), false },
        { "property schema", Schema::object({ { "a", Schema::integer() } }), Schema::object({ { "a", Schema::number() } }), false },
        { "property name", Schema::object({ { "a", Schema::integer() } }), Schema::object({ { "b", Schema::integer() } }), false },
        { "items", Schema::array(Schema::integer(std::nullopt, 1)), Schema::array(Schema::integer(std::nullopt, 2)), false },
        { "equal items", Schema::array(Schema::integer(std::nullopt, 1)), Schema::array(Schema::integer(std::nullopt, 1)), true },
        { "integer and number bounds", Schema::integer(std::nullopt, 1), Schema::number(std::nullopt, 1), false },
        { "zero and negative zero", Schema::number(std::nullopt, 0.0), Schema::number(std::nullopt, -0.0), true },
        { "NaN bound", Schema::number(std::nullopt, std::nan("")), Schema::number(std::nullopt, std::nan("")), false },
        { "keyword", Schema::unsupported("oneOf"), Schema::unsupported("anyOf"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
        // Swapping the sides makes sure that neither operand's members are the only ones looked
        // at.
        EXPECT_EQ(c.right == c.left, c.equal);
    }
}

}
