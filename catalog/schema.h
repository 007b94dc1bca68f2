// AgentJSONSchema: the small subset of JSON Schema in which tools describe
// their input and output. A schema is stored in a compact tagged form
// ({"integer":{"minimum":0}}) when a descriptor is read or written, and is
// rendered as a standard JSON Schema object (jsonValue) for MCP and
// function-calling tool lists. Constructs outside the subset are carried as
// `unsupported` nodes so that catalog validation can point at them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/canonicalstring.h"
#include "catalog/jsonvalue.h"

struct AgentJSONSchema {
    using Properties = std::map<std::string, AgentJSONSchema, CanonicalLess>;
    using Required = std::set<std::string, CanonicalLess>;

    struct String {
        std::optional<std::string> description;
        std::optional<std::vector<std::string>> allowedValues;
    };
    struct Boolean {
        std::optional<std::string> description;
    };
    struct Integer {
        std::optional<std::string> description;
        std::optional<std::int64_t> minimum;
        std::optional<std::int64_t> maximum;
    };
    struct Number {
        std::optional<std::string> description;
        std::optional<double> minimum;
        std::optional<double> maximum;
    };
    struct Array {
        std::optional<std::string> description;
        // Never null. Nested schemas are immutable, so copies share them.
        std::shared_ptr<const AgentJSONSchema> items;
    };
    struct Object {
        std::optional<std::string> description;
        Properties properties;
        Required required; // need not be keys of `properties`
        bool additionalProperties = false;
    };
    struct Unsupported {
        std::string keyword;
    };

    enum class Kind { string, boolean, integer, number, array, object, unsupported };

    static AgentJSONSchema string(std::optional<std::string> description = {}, std::optional<std::vector<std::string>> allowedValues = {});
    static AgentJSONSchema boolean(std::optional<std::string> description = {});
    static AgentJSONSchema integer(std::optional<std::string> description = {}, std::optional<std::int64_t> minimum = {}, std::optional<std::int64_t> maximum = {});
    static AgentJSONSchema number(std::optional<std::string> description = {}, std::optional<double> minimum = {}, std::optional<double> maximum = {});
    static AgentJSONSchema array(AgentJSONSchema items, std::optional<std::string> description = {});
    // An object without description; `required` collapses into a set.
    static AgentJSONSchema object(Properties properties = {}, const std::vector<std::string>& required = {}, bool additionalProperties = false);
    static AgentJSONSchema unsupported(std::string keyword);

    Kind kind() const { return static_cast<Kind>(node.index()); }

    // The JSON Schema rendering, always an object.
    JSONValue jsonValue() const;
    // The keyword of an unsupported node in this schema, its items or its
    // properties; which one, when there are several, is not fixed.
    std::optional<std::string> unsupportedKeyword() const;

    // Structural: `required` as a set, `allowedValues` as a list, texts by
    // canonical equivalence, bounds as doubles or integers.
    friend bool operator==(const AgentJSONSchema&, const AgentJSONSchema&);

    // Alternatives in the order of Kind.
    std::variant<String, Boolean, Integer, Number, Array, Object, Unsupported> node;
};

// The tagged form: `json.get<AgentJSONSchema>()` throws JSONDecodingError,
// `nlohmann::json json = schema` throws JSONEncodingError for a NaN or infinite bound.
AgentJSONSchema decodeAgentJSONSchema(const nlohmann::json&, const std::vector<std::string>& codingPath = {});
nlohmann::json encodeAgentJSONSchema(const AgentJSONSchema&, const std::vector<std::string>& codingPath = {});

namespace nlohmann {
template<>
struct adl_serializer<AgentJSONSchema> {
    static AgentJSONSchema from_json(const json& tree) { return decodeAgentJSONSchema(tree); }
    static void to_json(json& tree, const AgentJSONSchema& schema) { tree = encodeAgentJSONSchema(schema); }
};
}
