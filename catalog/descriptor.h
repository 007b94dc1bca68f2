// The tool descriptor model: what an agent may call (AgentToolDescriptor),
// alternative names for it (AgentToolAlias) and deprecation notices. All plain
// values; the catalog's rules on names, versions and sets are checked by
// catalog validation, not here.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/enumerations.h"
#include "catalog/schema.h"

class AgentToolDeprecation {
public:
    AgentToolDeprecation(std::int64_t sinceVersion, std::optional<std::string> replacement, std::string message);

    // The catalog version from which the tool or alias is deprecated.
    std::int64_t sinceVersion() const { return m_sinceVersion; }
    // The tool to use instead, if there is one.
    const std::optional<std::string>& replacement() const { return m_replacement; }
    const std::string& message() const { return m_message; }

    friend bool operator==(const AgentToolDeprecation&, const AgentToolDeprecation&);

private:
    // Fixed at construction; a deprecation is replaced only as a whole.
    std::int64_t m_sinceVersion;
    std::optional<std::string> m_replacement;
    std::string m_message;
};

class AgentToolAlias {
public:
    AgentToolAlias(std::string name, std::string targetName, std::optional<AgentToolDeprecation> deprecation = std::nullopt);

    const std::string& name() const { return m_name; }
    // The name of the canonical descriptor the alias stands for.
    const std::string& targetName() const { return m_targetName; }

    friend bool operator==(const AgentToolAlias&, const AgentToolAlias&);

    // The one field that may change after construction.
    std::optional<AgentToolDeprecation> deprecation;

private:
    std::string m_name;
    std::string m_targetName;
};

struct AgentToolDescriptor {
    AgentToolDescriptor(std::string name, std::int64_t version, std::string description,
        AgentJSONSchema inputSchema, AgentJSONSchema outputSchema,
        std::set<AgentCapability> requiredCapabilities, AgentToolRisk risk, AgentToolOrigin origin,
        AgentToolRoute route, std::set<AgentToolVisibility> visibility,
        std::optional<AgentToolDeprecation> deprecation = std::nullopt);

    friend bool operator==(const AgentToolDescriptor&, const AgentToolDescriptor&);

    std::string name;
    std::int64_t version;
    std::string description;
    AgentJSONSchema inputSchema;
    AgentJSONSchema outputSchema;
    // Sets hold each member once; no code may depend on their order.
    std::set<AgentCapability> requiredCapabilities;
    AgentToolRisk risk;
    AgentToolOrigin origin;
    AgentToolRoute route;
    std::set<AgentToolVisibility> visibility;
    std::optional<AgentToolDeprecation> deprecation;
};

// JSON form: enumerations as raw values, sets as arrays, schemas in their
// tagged form, absent optionals left out. Reading throws JSONDecodingError
// (missing key, wrong type, unknown raw value); null reads as absent.
AgentToolDeprecation decodeAgentToolDeprecation(const nlohmann::json&, const std::vector<std::string>& codingPath = {});
AgentToolAlias decodeAgentToolAlias(const nlohmann::json&, const std::vector<std::string>& codingPath = {});
AgentToolDescriptor decodeAgentToolDescriptor(const nlohmann::json&, const std::vector<std::string>& codingPath = {});
nlohmann::json encodeAgentToolDeprecation(const AgentToolDeprecation&);
nlohmann::json encodeAgentToolAlias(const AgentToolAlias&);
nlohmann::json encodeAgentToolDescriptor(const AgentToolDescriptor&);

namespace nlohmann {
template<>
struct adl_serializer<AgentToolDeprecation> {
    static AgentToolDeprecation from_json(const json& tree) { return decodeAgentToolDeprecation(tree); }
    static void to_json(json& tree, const AgentToolDeprecation& deprecation) { tree = encodeAgentToolDeprecation(deprecation); }
};
template<>
struct adl_serializer<AgentToolAlias> {
    static AgentToolAlias from_json(const json& tree) { return decodeAgentToolAlias(tree); }
    static void to_json(json& tree, const AgentToolAlias& alias) { tree = encodeAgentToolAlias(alias); }
};
template<>
struct adl_serializer<AgentToolDescriptor> {
    static AgentToolDescriptor from_json(const json& tree) { return decodeAgentToolDescriptor(tree); }
    static void to_json(json& tree, const AgentToolDescriptor& descriptor) { tree = encodeAgentToolDescriptor(descriptor); }
};
}
