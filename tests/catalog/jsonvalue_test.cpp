/*
 * Covers JSONValue's way in from JSON text and from a loosely typed nlohmann tree, its way back
 * out to such a tree, and its equality. Text is parsed by nlohmann first and only then turned into
 * a JSONValue, so both steps take part in the decoding tests. Several tests walk a table of cases,
 * with SCOPED_TRACE naming the row that failed. Failures to decode or encode are judged by the
 * path at which they happened. The other tests compare whole values and so rest on operator==,
 * whose own rules the last table pins down.
 */
#include "catalog/jsonvalue.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "catalog/jsoncoding.h"

namespace {

using Kind = JSONValue::Kind;

JSONValue decode(const std::string& text)
{
    // The parser throws its own exception for malformed text, before get<JSONValue>() runs.
    // JSONDecodingError therefore only arises from a well-formed tree.
    return nlohmann::json::parse(text).get<JSONValue>();
}

TEST(JSONValueDecoding, EachKindFromText)
{
    struct Case {
        std::string text;
        JSONValue expected;
    };
    // The rows "3" and "3.0" expect the same value, so the spelling of a number is lost.
    // 18446744073709551615 is 2^64 - 1, which a double cannot hold: it rounds to 2^64, and the
    // expected literal rounds the same way.
    const Case cases[] = {
        { "null", JSONValue::null() },
        { "true", JSONValue::boolean(true) },
        { "false", JSONValue::boolean(false) },
        { "1", JSONValue::number(1) },
        { "3", JSONValue::number(3) },
        { "3.0", JSONValue::number(3) },
        { "-2.5e3", JSONValue::number(-2500) },
        { "18446744073709551615", JSONValue::number(18446744073709551615.0) },
        { "\"a\\/b\"", JSONValue::string("a/b") },
        { "{}", JSONValue::object({}) },
        { "[]", JSONValue::array({}) },
        { "[1, \"a\", null, {\"k\": false}]",
            JSONValue::array({ JSONValue::number(1), JSONValue::string("a"), JSONValue::null(),
                JSONValue::object({ { "k", JSONValue::boolean(false) } }) }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JSONValue value = decode(c.text);
        // The kind is checked apart from equality, so an operator== that overlooked the kind could
        // not hide a wrong one.
        EXPECT_EQ(value.kind(), c.expected.kind());
        EXPECT_EQ(value, c.expected);
    }
}

TEST(JSONValueDecoding, ValueWithoutJSONKindFailsAtItsPath)
{
    // nlohmann reads a braced list of pairs that start with a string as an object, and other lists
    // as arrays. This tree is therefore an object whose "list" is an array, with the binary value
    // at index 1.
    nlohmann::json tree = { { "list", { 1, nlohmann::json::binary({ 1, 2 }) } } };
    try {
        tree.get<JSONValue>();
        FAIL() << "decoded binary data";
    } catch (const JSONDecodingError& error) {
        EXPECT_EQ(error.kind, JSONDecodingError::Kind::typeMismatch);
        // An array position enters the path as decimal text, next to the object keys.
        EXPECT_EQ(error.codingPath, (CodingPath { "list", "1" }));
    }
}

TEST(JSONValueConversion, FromTheLooselyTypedTree)
{
    nlohmann::json tree = nlohmann::json::parse(R"({"flag": true, "count": 2, "ratio": 0.5, "items": ["x", null]})");
    JSONValue value = JSONValue::fromFoundationValue(tree);
    EXPECT_EQ(value, JSONValue::object({
                         { "flag", JSONValue::boolean(true) },
                         { "count", JSONValue::number(2) },
                         { "ratio", JSONValue::number(0.5) },
                         { "items", JSONValue::array({ JSONValue::string("x"), JSONValue::null() }) },
                     }));
    // A boolean must stay a boolean on this route and not turn into the number 1.
    EXPECT_EQ(value.ifObject()->at("flag").kind(), Kind::boolean);
}

TEST(JSONValueConversion, FirstUnsupportedValueDepthFirstNamesItsType)
{
    struct Case {
        std::string name;
        nlohmann::json tree;
        std::string unsupported;
    };
    // A value with the discarded type stands for no JSON at all, so it serves as a second
    // unsupported type beside binary.
    const nlohmann::json discarded(nlohmann::json::value_t::discarded);
    // In the last row the binary value lies inside element 1 and the discarded one is element 2. A
    // depth-first walk meets the binary value first, although it is nested deeper.
    const Case cases[] = {
        { "top level", nlohmann::json::binary({ 1 }), "binary" },
        { "inside an object", { { "a", { { "b", discarded } } } }, "discarded" },
        { "earlier element wins", nlohmann::json::array({ 1, { { "x", nlohmann::json::binary({}) } }, discarded }), "binary" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            JSONValue::fromFoundationValue(c.tree);
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining rows still run.
            ADD_FAILURE() << "converted";
        } catch (const JSONValue::ConversionError& error) {
            EXPECT_EQ(error, JSONValue::ConversionError(c.unsupported));
        }
    }
}

TEST(JSONValueFoundationValue, WholeNumbersWithinSignedSixtyFourBitsBecomeIntegers)
{
    // 2^63, exact as a double, is one more than the largest signed 64-bit integer, while -2^63 is
    // the smallest one. The integer range thus includes its lower end and excludes this upper one.
    const double two63 = 9223372036854775808.0;
    struct Case {
        double number;
        bool integer;
        std::string text; // as the tree dumps it; empty for what JSON text cannot hold
    };
    // Being whole is not enough: 1e300 has no fraction but does not fit, so it stays a float. -0.0
    // becomes the integer 0 and loses its sign on the way.
    const Case cases[] = {
        { 60, true, "60" },
        { -3, true, "-3" },
        { 0.1, false, "0.1" },
        { 2.5, false, "2.5" },
        { -0.0, true, "0" },
        { 1e300, false, "1e+300" },
        { -two63, true, "-9223372036854775808" },
        { two63, false, "9.223372036854776e+18" },
        { std::numeric_limits<double>::infinity(), false, "" },
        { std::nan(""), false, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        nlohmann::json tree = JSONValue::number(c.number).foundationValue();
        EXPECT_EQ(tree.is_number_integer(), c.integer);
        EXPECT_EQ(tree.is_number_float(), !c.integer);
        // nlohmann dumps infinity and NaN as null, which would say nothing about the number kept
        // in the tree.
        if (!c.text.empty()) {
            EXPECT_EQ(tree.dump(), c.text);
        }
    }
}

TEST(JSONValueFoundationValue, KeepsStructure)
{
    // The keys are already in sorted order and the text has no spaces, because that is how dump()
    // writes a default nlohmann object. The 1 comes back without ".0" only because whole numbers
    // become integers.
    const std::string text = R"({"a":[1,0.5,true,null,"s/t"],"b":{}})";
    EXPECT_EQ(decode(text).foundationValue().dump(), text);
}

TEST(JSONValueEncoding, RoundTripsAndRefusesNumbersJSONCannotHold)
{
    // The -0.0 may come back as plain 0 without failing the test, since the two zeros compare
    // equal.
    JSONValue value = decode(R"({"a":[1,0.5,true,null,"x"],"b":{"c":-0.0}})");
    EXPECT_EQ(nlohmann::json(value).get<JSONValue>(), value);

    // The NaN sits at index 1 of the array under "a", so the error has to carry the path a, 1 and
    // not just report a failure.
    JSONValue withNaN = JSONValue::object({ { "a", JSONValue::array({ JSONValue::number(1), JSONValue::number(std::nan("")) }) } });
    try {
        nlohmann::json tree = withNaN;
        FAIL() << "encoded NaN";
    } catch (const JSONEncodingError& error) {
        EXPECT_EQ(error.codingPath, (CodingPath { "a", "1" }));
    }
    EXPECT_THROW(nlohmann::json(JSONValue::number(-std::numeric_limits<double>::infinity())), JSONEncodingError);
}

TEST(JSONValueEquality, Table)
{
    struct Case {
        std::string name;
        JSONValue left, right;
        bool equal;
    };
    // One NaN value is used for both sides of the first row. Since NaN differs even from itself, a
    // JSONValue that contains one cannot be checked with EXPECT_EQ against its own copy.
    const JSONValue nan = JSONValue::number(std::nan(""));
    // The equivalent strings and keys differ in bytes: one has the accented letter as a single
    // code point, the other as a plain e followed by a combining accent. Equality follows the
    // text, not the bytes, for object keys too.
    const Case cases[] = {
        { "NaN is not itself", nan, nan, false },
        { "zero and negative zero", JSONValue::number(0), JSONValue::number(-0.0), true },
        { "3 and 3.0", decode("3"), decode("3.0"), true },
        { "member order", decode(R"({"a":1,"b":[true]})"), decode(R"({"b":[true],"a":1})"), true },
        { "equivalent strings", JSONValue::string("caf\xC3\xA9"), JSONValue::string("cafe\xCC\x81"), true },
        { "equivalent keys", JSONValue::object({ { "\xC3\xA9", JSONValue::null() } }), JSONValue::object({ { "e\xCC\x81", JSONValue::null() } }), true },
        { "case matters", JSONValue::string("a"), JSONValue::string("A"), false },
        { "element order", decode("[1,2]"), decode("[2,1]"), false },
        { "extra member", decode(R"({"a":1})"), decode(R"({"a":1,"b":2})"), false },
        { "member value", decode(R"({"a":1})"), decode(R"({"a":2})"), false },
        { "true is not 1", decode("true"), decode("1"), false },
        { "\"1\" is not 1", decode("\"1\""), decode("1"), false },
        { "null is not false", JSONValue::null(), JSONValue::boolean(false), false },
        { "null", JSONValue::null(), JSONValue::null(), true },
        { "empty array is not empty object", decode("[]"), decode("{}"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
        // Comparing both ways round catches a one-sided check. If only the left side's members
        // were looked up on the right, {"a":1} would equal {"a":1,"b":2} in one direction.
        EXPECT_EQ(c.right == c.left, c.equal);
    }
}

}
