#include "catalog/schema.h"

#include <array>
#include <string_view>

#include "catalog/jsoncoding.h"

namespace {

// The keys of the tagged form, in the order of AgentJSONSchema::Kind.
constexpr std::array<std::string_view, 7> kindKeys { "string", "boolean", "integer", "number", "array", "object", "unsupported" };

template<class... Functions>
struct Overloaded : Functions... {
    using Functions::operator()...;
};
// Spelled out for compilers without deduction from aggregates (clang 14, which builds the fuzz targets).
template<class... Functions>
Overloaded(Functions...) -> Overloaded<Functions...>;

std::optional<std::string> decodeOptionalString(const nlohmann::json::object_t& object, const std::string& key, const CodingPath& path)
{
    if (const nlohmann::json* member = optionalMember(object, key))
        return decodeString(*member, appending(path, key));
    return std::nullopt;
}

std::vector<std::string> decodeStrings(const nlohmann::json& value, const CodingPath& path)
{
    std::vector<std::string> strings;
    const nlohmann::json::array_t& array = decodeArray(value, path);
    for (size_t index = 0; index < array.size(); ++index)
        strings.push_back(decodeString(array[index], appending(path, std::to_string(index))));
    return strings;
}

template<class Bound, class Decode>
std::optional<Bound> decodeOptionalBound(const nlohmann::json::object_t& object, const std::string& key, const CodingPath& path, Decode decode)
{
    if (const nlohmann::json* member = optionalMember(object, key))
        return decode(*member, appending(path, key));
    return std::nullopt;
}

AgentJSONSchema decodeKind(AgentJSONSchema::Kind kind, const nlohmann::json::object_t& fields, const CodingPath& path)
{
    // Every kind but `unsupported` has a description; members a kind does not list are ignored.
    std::optional<std::string> description;
    if (kind != AgentJSONSchema::Kind::unsupported)
        description = decodeOptionalString(fields, "description", path);
    switch (kind) {
    case AgentJSONSchema::Kind::string: {
        std::optional<std::vector<std::string>> allowedValues;
        if (const nlohmann::json* member = optionalMember(fields, "allowedValues"))
            allowedValues = decodeStrings(*member, appending(path, "allowedValues"));
        return { AgentJSONSchema::String { description, allowedValues } };
    }
    case AgentJSONSchema::Kind::boolean:
        return { AgentJSONSchema::Boolean { description } };
    case AgentJSONSchema::Kind::integer:
        return { AgentJSONSchema::Integer { description,
            decodeOptionalBound<std::int64_t>(fields, "minimum", path, decodeInteger),
            decodeOptionalBound<std::int64_t>(fields, "maximum", path, decodeInteger) } };
    case AgentJSONSchema::Kind::number:
        return { AgentJSONSchema::Number { description,
            decodeOptionalBound<double>(fields, "minimum", path, decodeDouble),
            decodeOptionalBound<double>(fields, "maximum", path, decodeDouble) } };
    case AgentJSONSchema::Kind::array: {
        CodingPath itemsPath = appending(path, "items");
        AgentJSONSchema items = decodeAgentJSONSchema(requiredMember(fields, "items", path), itemsPath);
        return { AgentJSONSchema::Array { description, std::make_shared<const AgentJSONSchema>(std::move(items)) } };
    }
    case AgentJSONSchema::Kind::object: {
        AgentJSONSchema::Object object { description, {}, {}, false };
        CodingPath propertiesPath = appending(path, "properties");
        for (const auto& [name, property] : decodeObject(requiredMember(fields, "properties", path), propertiesPath))
            object.properties.insert_or_assign(name, decodeAgentJSONSchema(property, appending(propertiesPath, name)));
        for (std::string& name : decodeStrings(requiredMember(fields, "required", path), appending(path, "required")))
            object.required.insert(std::move(name));
        object.additionalProperties = decodeBoolean(requiredMember(fields, "additionalProperties", path), appending(path, "additionalProperties"));
        return { std::move(object) };
    }
    case AgentJSONSchema::Kind::unsupported:
        return { AgentJSONSchema::Unsupported { decodeString(requiredMember(fields, "keyword", path), appending(path, "keyword")) } };
    }
    throw std::logic_error("unknown schema kind");
}

void setDescription(JSONValue::Object& rendering, const std::optional<std::string>& description)
{
    if (description)
        rendering["description"] = JSONValue::string(*description);
}

bool equalNodes(const AgentJSONSchema::String& left, const AgentJSONSchema::String& right)
{
    if (!canonicallyEqualOptional(left.description, right.description) || left.allowedValues.has_value() != right.allowedValues.has_value())
        return false;
    if (!left.allowedValues)
        return true;
    const std::vector<std::string>& leftValues = *left.allowedValues;
    const std::vector<std::string>& rightValues = *right.allowedValues;
    if (leftValues.size() != rightValues.size())
        return false;
    for (size_t index = 0; index < leftValues.size(); ++index) {
        if (!canonicallyEqual(leftValues[index], rightValues[index]))
            return false;
    }
    return true;
}

bool equalNodes(const AgentJSONSchema::Boolean& left, const AgentJSONSchema::Boolean& right)
{
    return canonicallyEqualOptional(left.description, right.description);
}

bool equalNodes(const AgentJSONSchema::Integer& left, const AgentJSONSchema::Integer& right)
{
    return canonicallyEqualOptional(left.description, right.description) && left.minimum == right.minimum && left.maximum == right.maximum;
}

bool equalNodes(const AgentJSONSchema::Number& left, const AgentJSONSchema::Number& right)
{
    return canonicallyEqualOptional(left.description, right.description) && left.minimum == right.minimum && left.maximum == right.maximum;
}

bool equalNodes(const AgentJSONSchema::Array& left, const AgentJSONSchema::Array& right)
{
    return canonicallyEqualOptional(left.description, right.description) && (left.items == right.items || *left.items == *right.items);
}

bool equalNodes(const AgentJSONSchema::Object& left, const AgentJSONSchema::Object& right)
{
    if (!canonicallyEqualOptional(left.description, right.description) || left.additionalProperties != right.additionalProperties)
        return false;
    if (!canonicallyEqualKeys(left.required, right.required) || !canonicallyEqualKeys(left.properties, right.properties))
        return false;
    for (auto l = left.properties.begin(), r = right.properties.begin(); l != left.properties.end(); ++l, ++r) {
        if (!(l->second == r->second))
            return false;
    }
    return true;
}

bool equalNodes(const AgentJSONSchema::Unsupported& left, const AgentJSONSchema::Unsupported& right)
{
    return canonicallyEqual(left.keyword, right.keyword);
}

}

AgentJSONSchema AgentJSONSchema::string(std::optional<std::string> description, std::optional<std::vector<std::string>> allowedValues)
{
    return { String { std::move(description), std::move(allowedValues) } };
}

AgentJSONSchema AgentJSONSchema::boolean(std::optional<std::string> description)
{
    return { Boolean { std::move(description) } };
}

AgentJSONSchema AgentJSONSchema::integer(std::optional<std::string> description, std::optional<std::int64_t> minimum, std::optional<std::int64_t> maximum)
{
    return { Integer { std::move(description), minimum, maximum } };
}

AgentJSONSchema AgentJSONSchema::number(std::optional<std::string> description, std::optional<double> minimum, std::optional<double> maximum)
{
    return { Number { std::move(description), minimum, maximum } };
}

AgentJSONSchema AgentJSONSchema::array(AgentJSONSchema items, std::optional<std::string> description)
{
    return { Array { std::move(description), std::make_shared<const AgentJSONSchema>(std::move(items)) } };
}

AgentJSONSchema AgentJSONSchema::object(Properties properties, const std::vector<std::string>& required, bool additionalProperties)
{
    return { Object { std::nullopt, std::move(properties), Required(required.begin(), required.end()), additionalProperties } };
}

AgentJSONSchema AgentJSONSchema::unsupported(std::string keyword)
{
    return { Unsupported { std::move(keyword) } };
}

JSONValue AgentJSONSchema::jsonValue() const
{
    JSONValue::Object rendering = std::visit(Overloaded {
        [](const String& string) {
            JSONValue::Object members { { "type", JSONValue::string("string") } };
            if (string.allowedValues) {
                JSONValue::Array allowedValues;
                for (const std::string& value : *string.allowedValues)
                    allowedValues.push_back(JSONValue::string(value));
                members["enum"] = JSONValue::array(std::move(allowedValues));
            }
            setDescription(members, string.description);
            return members;
        },
        [](const Boolean& boolean) {
            JSONValue::Object members { { "type", JSONValue::string("boolean") } };
            setDescription(members, boolean.description);
            return members;
        },
        [](const Integer& integer) {
            JSONValue::Object members { { "type", JSONValue::string("integer") } };
            if (integer.minimum)
                members["minimum"] = JSONValue::number(static_cast<double>(*integer.minimum));
            if (integer.maximum)
                members["maximum"] = JSONValue::number(static_cast<double>(*integer.maximum));
            setDescription(members, integer.description);
            return members;
        },
        [](const Number& number) {
            JSONValue::Object members { { "type", JSONValue::string("number") } };
            if (number.minimum)
                members["minimum"] = JSONValue::number(*number.minimum);
            if (number.maximum)
                members["maximum"] = JSONValue::number(*number.maximum);
            setDescription(members, number.description);
            return members;
        },
        [](const Array& array) {
            JSONValue::Object members { { "type", JSONValue::string("array") }, { "items", array.items->jsonValue() } };
            setDescription(members, array.description);
            return members;
        },
        [](const Object& object) {
            JSONValue::Object properties;
            for (const auto& [name, property] : object.properties)
                properties.emplace(name, property.jsonValue());
            JSONValue::Object members {
                { "type", JSONValue::string("object") },
                { "properties", JSONValue::object(std::move(properties)) },
                { "additionalProperties", JSONValue::boolean(object.additionalProperties) },
            };
            // The set iterates in ascending order already.
            if (!object.required.empty()) {
                JSONValue::Array required;
                for (const std::string& name : object.required)
                    required.push_back(JSONValue::string(name));
                members["required"] = JSONValue::array(std::move(required));
            }
            setDescription(members, object.description);
            return members;
        },
        [](const Unsupported& unsupported) {
            return JSONValue::Object { { unsupported.keyword, JSONValue::boolean(true) } };
        },
    },
        node);
    return JSONValue::object(std::move(rendering));
}

std::optional<std::string> AgentJSONSchema::unsupportedKeyword() const
{
    if (const auto* unsupported = std::get_if<Unsupported>(&node))
        return unsupported->keyword;
    if (const auto* array = std::get_if<Array>(&node))
        return array->items->unsupportedKeyword();
    if (const auto* object = std::get_if<Object>(&node)) {
        for (const auto& [name, property] : object->properties) {
            if (std::optional<std::string> keyword = property.unsupportedKeyword())
                return keyword;
        }
    }
    return std::nullopt;
}

bool operator==(const AgentJSONSchema& left, const AgentJSONSchema& right)
{
    if (left.node.index() != right.node.index())
        return false;
    return std::visit([&](const auto& leftNode) {
        return equalNodes(leftNode, std::get<std::decay_t<decltype(leftNode)>>(right.node));
    },
        left.node);
}

AgentJSONSchema decodeAgentJSONSchema(const nlohmann::json& tree, const std::vector<std::string>& codingPath)
{
    const nlohmann::json::object_t& outer = decodeObject(tree, codingPath);
    // Keys that name no kind are ignored; exactly one kind must be named.
    std::optional<size_t> kindIndex;
    size_t kindCount = 0;
    for (size_t index = 0; index < kindKeys.size(); ++index) {
        if (outer.count(std::string(kindKeys[index]))) {
            kindIndex = index;
            ++kindCount;
        }
    }
    if (kindCount != 1)
        throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, codingPath, "Invalid number of keys found, expected one.");
    std::string key(kindKeys[*kindIndex]);
    CodingPath fieldsPath = appending(codingPath, key);
    return decodeKind(static_cast<AgentJSONSchema::Kind>(*kindIndex), decodeObject(outer.at(key), fieldsPath), fieldsPath);
}

nlohmann::json encodeAgentJSONSchema(const AgentJSONSchema& schema, const std::vector<std::string>& codingPath)
{
    std::string key(kindKeys[schema.node.index()]);
    CodingPath path = appending(codingPath, key);
    // Always an object, even when every optional field is absent.
    nlohmann::json fields = nlohmann::json::object();
    auto writeDescription = [&](const std::optional<std::string>& description) {
        if (description)
            fields["description"] = *description;
    };
    std::visit(Overloaded {
        [&](const AgentJSONSchema::String& string) {
            writeDescription(string.description);
            if (string.allowedValues)
                fields["allowedValues"] = *string.allowedValues;
        },
        [&](const AgentJSONSchema::Boolean& boolean) {
            writeDescription(boolean.description);
        },
        [&](const AgentJSONSchema::Integer& integer) {
            writeDescription(integer.description);
            if (integer.minimum)
                fields["minimum"] = *integer.minimum;
            if (integer.maximum)
                fields["maximum"] = *integer.maximum;
        },
        [&](const AgentJSONSchema::Number& number) {
            writeDescription(number.description);
            if (number.minimum)
                fields["minimum"] = encodeDouble(*number.minimum, appending(path, "minimum"));
            if (number.maximum)
                fields["maximum"] = encodeDouble(*number.maximum, appending(path, "maximum"));
        },
        [&](const AgentJSONSchema::Array& array) {
            writeDescription(array.description);
            fields["items"] = encodeAgentJSONSchema(*array.items, appending(path, "items"));
        },
        [&](const AgentJSONSchema::Object& object) {
            writeDescription(object.description);
            CodingPath propertiesPath = appending(path, "properties");
            nlohmann::json properties = nlohmann::json::object();
            for (const auto& [name, property] : object.properties)
                properties[name] = encodeAgentJSONSchema(property, appending(propertiesPath, name));
            fields["properties"] = std::move(properties);
            fields["required"] = std::vector<std::string>(object.required.begin(), object.required.end());
            fields["additionalProperties"] = object.additionalProperties;
        },
        [&](const AgentJSONSchema::Unsupported& unsupported) {
            fields["keyword"] = unsupported.keyword;
        },
    },
        schema.node);
    return nlohmann::json::object({ { key, std::move(fields) } });
}
