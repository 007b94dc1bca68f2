/*
 * Walks a schema and a JSON value side by side and collects the mismatches as text. The function
 * check is the hub: it compares the kinds, unwraps the value and hands it to the helper for that
 * kind. The array and object helpers call back into check with a longer path, so the recursion
 * follows the nesting of the value. All of them append to the one vector that validationErrors
 * owns, so messages come out in visiting order.
 */
#include "catalog/schemavalidation.h"

#include <charconv>
#include <cmath>

namespace {

// Declared ahead because checkArray and checkObject recurse through it, while its body needs them
// in turn.
void check(const AgentJSONSchema& schema, const JSONValue& value, const std::string& path, std::vector<std::string>& errors);

// Which value kind each schema kind accepts, in the order of AgentJSONSchema::Kind;
// `unsupported` accepts none, but reports its keyword instead.
bool accepts(AgentJSONSchema::Kind schemaKind, JSONValue::Kind valueKind)
{
    // Integer and number share a case because a JSON value has one number kind; checkInteger
    // rejects fractions later. There is no default label, so the return after the switch covers a
    // value outside the enumerators.
    switch (schemaKind) {
    case AgentJSONSchema::Kind::string:
        return valueKind == JSONValue::Kind::string;
    case AgentJSONSchema::Kind::boolean:
        return valueKind == JSONValue::Kind::boolean;
    case AgentJSONSchema::Kind::integer:
    case AgentJSONSchema::Kind::number:
        return valueKind == JSONValue::Kind::number;
    case AgentJSONSchema::Kind::array:
        return valueKind == JSONValue::Kind::array;
    case AgentJSONSchema::Kind::object:
        return valueKind == JSONValue::Kind::object;
    case AgentJSONSchema::Kind::unsupported:
        return false;
    }
    return false;
}

// Builds the list for the message while it searches, and drops it on a match. With allowed values
// a and b, the value c gives "$ must be one of a, b". No list means any string passes, but an
// empty list rejects every string.
void checkString(const AgentJSONSchema::String& schema, const std::string& value, const std::string& path, std::vector<std::string>& errors)
{
    if (!schema.allowedValues)
        return;
    std::string allowed;
    for (const std::string& allowedValue : *schema.allowedValues) {
        if (canonicallyEqual(allowedValue, value))
            return;
        if (!allowed.empty())
            allowed += ", ";
        allowed += allowedValue;
    }
    errors.push_back(path + " must be one of " + allowed);
}

// The three tests are independent, so one value can give two messages: 2.5 against a minimum of 3
// is both "must be an integer" and "is below 3". A value equal to a bound passes.
void checkInteger(const AgentJSONSchema::Integer& schema, double value, const std::string& path, std::vector<std::string>& errors)
{
    // Infinities round to themselves but are no integers.
    if (!std::isfinite(value) || std::round(value) != value)
        errors.push_back(path + " must be an integer");
    if (schema.minimum && value < static_cast<double>(*schema.minimum))
        errors.push_back(path + " is below " + std::to_string(*schema.minimum));
    if (schema.maximum && value > static_cast<double>(*schema.maximum))
        errors.push_back(path + " is above " + std::to_string(*schema.maximum));
}

void checkNumber(const AgentJSONSchema::Number& schema, double value, const std::string& path, std::vector<std::string>& errors)
{
    if (schema.minimum && value < *schema.minimum)
        errors.push_back(path + " is below " + boundText(*schema.minimum));
    if (schema.maximum && value > *schema.maximum)
        errors.push_back(path + " is above " + boundText(*schema.maximum));
}

// An empty array gives no messages, as the schema sets no length limits. The index is counted from
// 0 and added to the path, so the third element of $.items is checked as $.items[2].
void checkArray(const AgentJSONSchema::Array& schema, const JSONValue::Array& value, const std::string& path, std::vector<std::string>& errors)
{
    for (size_t index = 0; index < value.size(); ++index)
        check(*schema.items, value[index], path + "[" + std::to_string(index) + "]", errors);
}

void checkObject(const AgentJSONSchema::Object& schema, const JSONValue::Object& value, const std::string& path, std::vector<std::string>& errors)
{
    // The set iterates in ascending order, so these come sorted. A member
    // counts as present whatever its value, null included.
    for (const std::string& name : schema.required) {
        // Looks in the value, not in the schema's properties. A required name that is no declared
        // property is therefore still reported when absent.
        if (!value.count(name))
            errors.push_back(path + "." + name + " is required");
    }
    // Goes through the members that are there, so a declared property that is absent and not
    // required gives no message. The additionalProperties flag matters only for undeclared names;
    // a declared one is checked against its schema either way.
    for (const auto& [key, member] : value) {
        auto property = schema.properties.find(key);
        if (property != schema.properties.end())
            check(property->second, member, path + "." + key, errors);
        else if (!schema.additionalProperties)
            errors.push_back(path + "." + key + " is not allowed");
    }
}

void check(const AgentJSONSchema& schema, const JSONValue& value, const std::string& path, std::vector<std::string>& errors)
{
    // Must come before the kind test: accepts returns false for this kind, and the message would
    // then blame the value's type instead of naming the keyword.
    if (const auto* unsupported = std::get_if<AgentJSONSchema::Unsupported>(&schema.node)) {
        errors.push_back(path + " uses unsupported schema keyword " + unsupported->keyword);
        return;
    }
    // The dereferences below rely on this test, since each asks the value for exactly the kind
    // that was accepted here.
    if (!accepts(schema.kind(), value.kind())) {
        errors.push_back(path + " has the wrong JSON type");
        return;
    }
    if (const auto* string = std::get_if<AgentJSONSchema::String>(&schema.node))
        checkString(*string, *value.ifString(), path, errors);
    else if (const auto* integer = std::get_if<AgentJSONSchema::Integer>(&schema.node))
        checkInteger(*integer, *value.ifNumber(), path, errors);
    else if (const auto* number = std::get_if<AgentJSONSchema::Number>(&schema.node))
        checkNumber(*number, *value.ifNumber(), path, errors);
    else if (const auto* array = std::get_if<AgentJSONSchema::Array>(&schema.node))
        checkArray(*array, *value.ifArray(), path, errors);
    else if (const auto* object = std::get_if<AgentJSONSchema::Object>(&schema.node))
        checkObject(*object, *value.ifObject(), path, errors);
}

}

std::vector<std::string> validationErrors(const AgentJSONSchema& schema, const JSONValue& value, const std::string& path)
{
    std::vector<std::string> errors;
    check(schema, value, path, errors);
    return errors;
}

std::string boundText(double bound)
{
    // NaN is tested before the sign because it compares false with 0 and would otherwise come out
    // as "-inf".
    if (!std::isfinite(bound))
        return std::isnan(bound) ? "nan" : bound > 0 ? "inf" : "-inf";
    // Plain decimals between 1e-4 and 2^53, exponent form beyond, as the
    // platform prints doubles; both are the shortest text that reads back.
    double magnitude = std::fabs(bound);
    // Zero needs its own test, being smaller than 1e-4; without it, zero would be written in
    // exponent form.
    bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
    // Ample for both forms: a double needs at most 17 significant digits, plus sign, point,
    // leading zeros or exponent. to_chars writes no terminating null, so the text is built from
    // the end pointer it returns.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, bound, plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    // 60 is written as "60" and becomes "60.0", while 0.1 already has its point. Exponent forms
    // such as "1e+20" are left alone.
    if (plain && text.find('.') == std::string::npos)
        text += ".0";
    return text;
}
