// The decoding helpers shared by JSONValue, AgentJSONSchema and the descriptors.
#include "catalog/jsoncoding.h"

#include <cmath>

namespace {

// The branches above the fallback handle the types for which "a " plus the library's type name
// would read wrongly, such as "a object"; strings and booleans fall through.
std::string describeType(const nlohmann::json& value)
{
    if (value.is_number())
        return "a number";
    if (value.is_null())
        return "null";
    if (value.is_object())
        return "an object";
    if (value.is_array())
        return "an array";
    return std::string("a ") + value.type_name();
}

// Being noreturn lets callers go straight on to read the value after their type check.
[[noreturn]] void throwTypeMismatch(std::string_view expected, const nlohmann::json& found, const CodingPath& path)
{
    throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, path,
        "Expected to decode " + std::string(expected) + " but found " + describeType(found) + " instead.");
}

// Without a path the description stands alone, with no stray ": " in front.
std::string errorText(const CodingPath& path, const std::string& debugDescription)
{
    if (path.empty())
        return debugDescription;
    return codingPathText(path) + ": " + debugDescription;
}

// -2^63 and 2^63 as doubles: the signed 64-bit range is [lowest, limit).
constexpr double int64Lowest = -9223372036854775808.0;
// The upper bound is exclusive because the largest signed 64-bit integer, 2^63 - 1, has no exact
// double and would round up to 2^63.
constexpr double int64Limit = 9223372036854775808.0;

bool isWholeInt64(double value)
{
    return std::round(value) == value && value >= int64Lowest && value < int64Limit;
}

}

// The components "visibility" and "0" give "visibility.0"; an empty path gives an empty string.
std::string codingPathText(const CodingPath& path)
{
    std::string text;
    for (const std::string& component : path) {
        if (!text.empty())
            text += '.';
        text += component;
    }
    return text;
}

// The base class is initialized before the members, so errorText still sees the path and
// description before they are moved into the fields.
JSONDecodingError::JSONDecodingError(Kind kind, CodingPath codingPath, std::string debugDescription)
    : std::runtime_error(errorText(codingPath, debugDescription))
    , kind(kind)
    , codingPath(std::move(codingPath))
    , debugDescription(std::move(debugDescription))
{
}

JSONEncodingError::JSONEncodingError(CodingPath codingPath, std::string debugDescription)
    : std::runtime_error(errorText(codingPath, debugDescription))
    , codingPath(std::move(codingPath))
    , debugDescription(std::move(debugDescription))
{
}

// Returns an extended copy, so a caller can derive the paths of several members from the same
// parent.
CodingPath appending(const CodingPath& path, std::string component)
{
    CodingPath result = path;
    result.push_back(std::move(component));
    return result;
}

// The reference points into value, so the tree must outlive its use; nothing is copied.
const nlohmann::json::object_t& decodeObject(const nlohmann::json& value, const CodingPath& path)
{
    if (!value.is_object())
        throwTypeMismatch("an object", value, path);
    return value.get_ref<const nlohmann::json::object_t&>();
}

const nlohmann::json::array_t& decodeArray(const nlohmann::json& value, const CodingPath& path)
{
    if (!value.is_array())
        throwTypeMismatch("an array", value, path);
    return value.get_ref<const nlohmann::json::array_t&>();
}

std::string decodeString(const nlohmann::json& value, const CodingPath& path)
{
    if (!value.is_string())
        throwTypeMismatch("a string", value, path);
    return value.get<std::string>();
}

bool decodeBoolean(const nlohmann::json& value, const CodingPath& path)
{
    if (!value.is_boolean())
        throwTypeMismatch("a boolean", value, path);
    return value.get<bool>();
}

// Integers are accepted too, but those beyond 2^53 may be rounded to the nearest double.
double decodeDouble(const nlohmann::json& value, const CodingPath& path)
{
    if (!value.is_number())
        throwTypeMismatch("a number", value, path);
    return value.get<double>();
}

// Accepts a number in whichever form the library holds it, as long as it is whole and fits: 3 and
// 3.0 both give 3. A non-number is a typeMismatch, while 3.5 or 9223372036854775808 falls through
// to the dataCorrupted error at the end.
std::int64_t decodeInteger(const nlohmann::json& value, const CodingPath& path)
{
    // is_number_integer is also true for unsigned values, so the second test leaves just the
    // signed ones, which need no range check.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        std::uint64_t unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue <= static_cast<std::uint64_t>(INT64_MAX))
            return static_cast<std::int64_t>(unsignedValue);
    } else if (value.is_number_float()) {
        double doubleValue = value.get<double>();
        if (isWholeInt64(doubleValue))
            return static_cast<std::int64_t>(doubleValue);
    } else {
        throwTypeMismatch("an integer", value, path);
    }
    throw JSONDecodingError(JSONDecodingError::Kind::dataCorrupted, path,
        "Parsed JSON number <" + value.dump() + "> does not fit in a signed 64-bit integer.");
}

// A missing key is reported at the object's path, a null at the key's own path. The returned
// reference points into object and lives no longer than it.
const nlohmann::json& requiredMember(const nlohmann::json::object_t& object, const std::string& key, const CodingPath& objectPath)
{
    auto member = object.find(key);
    if (member == object.end())
        throw JSONDecodingError(JSONDecodingError::Kind::keyNotFound, objectPath, "No value associated with key \"" + key + "\".");
    if (member->second.is_null())
        throw JSONDecodingError(JSONDecodingError::Kind::valueNotFound, appending(objectPath, key), "Expected a value but found null instead.");
    return member->second;
}

// The pointer refers into object, so it must not be kept after the object changes or goes away.
const nlohmann::json* optionalMember(const nlohmann::json::object_t& object, const std::string& key)
{
    auto member = object.find(key);
    if (member == object.end() || member->second.is_null())
        return nullptr;
    return &member->second;
}

// Whole values become integers, so 2.0 is written as 2, not 2.0; 0.5 and 2^63 stay doubles. NaN
// and infinities pass through unchanged, which is why encodeDouble refuses them first.
nlohmann::json jsonNumber(double value)
{
    if (isWholeInt64(value))
        return static_cast<std::int64_t>(value);
    return value;
}

nlohmann::json encodeDouble(double value, const CodingPath& path)
{
    if (!std::isfinite(value))
        throw JSONEncodingError(path, std::string("Unable to encode ") + (std::isnan(value) ? "NaN" : value > 0 ? "infinity" : "-infinity") + " directly in JSON.");
    return jsonNumber(value);
}
