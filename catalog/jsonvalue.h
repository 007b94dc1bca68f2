// JSONValue: the catalog's own JSON document. Schemas render into it, the
// schema validator checks it and the exports hand it to the JSON writer.
// Numbers are all doubles and object members keep no order of their own, so
// two documents compare equal whenever they mean the same JSON.
//
// nlohmann::json stands in for the platform's loosely typed tree: decoding and
// encoding go through it, and so do fromFoundationValue and foundationValue.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/canonicalstring.h"

struct JSONValue {
    using Array = std::vector<JSONValue>;
    // Sorted by key, so "in the value's member order" means "in key order".
    using Object = std::map<std::string, JSONValue, CanonicalLess>;

    enum class Kind { boolean, number, string, array, object, null };

    // The tree held something JSON cannot express (nlohmann's binary and
    // discarded values); `unsupported` names its type.
    struct ConversionError : std::runtime_error {
        explicit ConversionError(std::string unsupported);
        friend bool operator==(const ConversionError& left, const ConversionError& right) { return left.unsupported == right.unsupported; }

        std::string unsupported;
    };

    static JSONValue boolean(bool);
    static JSONValue number(double);
    static JSONValue string(std::string);
    static JSONValue array(Array);
    static JSONValue object(Object);
    static JSONValue null();

    // Throws ConversionError for the first value met, depth first, that has no JSON kind.
    static JSONValue fromFoundationValue(const nlohmann::json& foundationValue);
    // The tree for the JSON writer; whole numbers within signed 64 bits become integers.
    nlohmann::json foundationValue() const;

    Kind kind() const { return static_cast<Kind>(storage.index()); }
    bool isNull() const { return kind() == Kind::null; }
    // The payload when the value is of that kind, otherwise nullptr.
    const bool* ifBoolean() const { return std::get_if<bool>(&storage); }
    const double* ifNumber() const { return std::get_if<double>(&storage); }
    const std::string* ifString() const { return std::get_if<std::string>(&storage); }
    const Array* ifArray() const { return std::get_if<Array>(&storage); }
    const Object* ifObject() const { return std::get_if<Object>(&storage); }

    // Numbers compare as doubles (NaN equals nothing), strings and keys by
    // canonical equivalence, objects whatever order their members came in.
    friend bool operator==(const JSONValue&, const JSONValue&);

    // Alternatives in the order of Kind.
    std::variant<bool, double, std::string, Array, Object, std::nullptr_t> storage { nullptr };
};

// Decoding (`json.get<JSONValue>()`) throws JSONDecodingError for a tree that
// holds no JSON kind; encoding throws JSONEncodingError for NaN and infinities.
void from_json(const nlohmann::json&, JSONValue&);
void to_json(nlohmann::json&, const JSONValue&);
