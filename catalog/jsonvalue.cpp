#include "catalog/jsonvalue.h"

#include "catalog/jsoncoding.h"

namespace {

// Decoding and conversion share the walk and differ only in what they throw
// for a value of no JSON kind.
template<class OnUnsupported>
JSONValue convert(const nlohmann::json& tree, const CodingPath& path, const OnUnsupported& onUnsupported)
{
    switch (tree.type()) {
    case nlohmann::json::value_t::null:
        return JSONValue::null();
    // Booleans are tested before numbers, so true never becomes 1.
    case nlohmann::json::value_t::boolean:
        return JSONValue::boolean(tree.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        return JSONValue::number(tree.get<double>());
    case nlohmann::json::value_t::string:
        return JSONValue::string(tree.get<std::string>());
    case nlohmann::json::value_t::array: {
        JSONValue::Array elements;
        elements.reserve(tree.size());
        for (size_t index = 0; index < tree.size(); ++index)
            elements.push_back(convert(tree[index], appending(path, std::to_string(index)), onUnsupported));
        return JSONValue::array(std::move(elements));
    }
    case nlohmann::json::value_t::object: {
        JSONValue::Object members;
        for (const auto& [key, value] : tree.items())
            members.insert_or_assign(key, convert(value, appending(path, key), onUnsupported));
        return JSONValue::object(std::move(members));
    }
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        break;
    }
    onUnsupported(tree, path);
    throw std::logic_error("unreachable");
}

nlohmann::json encode(const JSONValue& value, const CodingPath& path)
{
    return std::visit([&](const auto& payload) -> nlohmann::json {
        using Payload = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Payload, double>) {
            return encodeDouble(payload, path);
        } else if constexpr (std::is_same_v<Payload, JSONValue::Array>) {
            nlohmann::json array = nlohmann::json::array();
            for (size_t index = 0; index < payload.size(); ++index)
                array.push_back(encode(payload[index], appending(path, std::to_string(index))));
            return array;
        } else if constexpr (std::is_same_v<Payload, JSONValue::Object>) {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [key, member] : payload)
                object[key] = encode(member, appending(path, key));
            return object;
        } else {
            return payload;
        }
    },
        value.storage);
}

}

JSONValue::ConversionError::ConversionError(std::string unsupported)
    : std::runtime_error("cannot convert a value of type " + unsupported + " to JSON")
    , unsupported(std::move(unsupported))
{
}

JSONValue JSONValue::boolean(bool value) { return JSONValue { value }; }
JSONValue JSONValue::number(double value) { return JSONValue { value }; }
JSONValue JSONValue::string(std::string value) { return JSONValue { std::move(value) }; }
JSONValue JSONValue::array(Array value) { return JSONValue { std::move(value) }; }
JSONValue JSONValue::object(Object value) { return JSONValue { std::move(value) }; }
JSONValue JSONValue::null() { return JSONValue {}; }

JSONValue JSONValue::fromFoundationValue(const nlohmann::json& foundationValue)
{
    return convert(foundationValue, {}, [](const nlohmann::json& tree, const CodingPath&) {
        throw ConversionError(tree.type_name());
    });
}

nlohmann::json JSONValue::foundationValue() const
{
    return std::visit([](const auto& payload) -> nlohmann::json {
        using Payload = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Payload, double>) {
            return jsonNumber(payload);
        } else if constexpr (std::is_same_v<Payload, Array>) {
            nlohmann::json array = nlohmann::json::array();
            for (const JSONValue& element : payload)
                array.push_back(element.foundationValue());
            return array;
        } else if constexpr (std::is_same_v<Payload, Object>) {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [key, member] : payload)
                object[key] = member.foundationValue();
            return object;
        } else {
            return payload;
        }
    },
        storage);
}

bool operator==(const JSONValue& left, const JSONValue& right)
{
    if (left.storage.index() != right.storage.index())
        return false;
    return std::visit([&](const auto& leftPayload) {
        using Payload = std::decay_t<decltype(leftPayload)>;
        const Payload& rightPayload = std::get<Payload>(right.storage);
        if constexpr (std::is_same_v<Payload, std::string>) {
            return canonicallyEqual(leftPayload, rightPayload);
        } else if constexpr (std::is_same_v<Payload, JSONValue::Object>) {
            if (!canonicallyEqualKeys(leftPayload, rightPayload))
                return false;
            for (auto l = leftPayload.begin(), r = rightPayload.begin(); l != leftPayload.end(); ++l, ++r) {
                if (!(l->second == r->second))
                    return false;
            }
            return true;
        } else {
            return leftPayload == rightPayload;
        }
    },
        left.storage);
}

void from_json(const nlohmann::json& tree, JSONValue& value)
{
    value = convert(tree, {}, [](const nlohmann::json& unsupported, const CodingPath& path) {
        // The last attempt, as an object, is the one whose failure is reported.
        decodeObject(unsupported, path);
    });
}

void to_json(nlohmann::json& tree, const JSONValue& value)
{
    tree = encode(value, {});
}
