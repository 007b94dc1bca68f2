// The tool descriptor model: what an agent may call (AgentToolDescriptor),
// alternative names for it (AgentToolAlias), deprecation notices, and the five
// closed enumerations descriptors are written in. All plain values; the
// catalog's rules on names, versions and sets are checked by catalog
// validation, not here.
//
// Each enumeration's raw value is its case name, letter for letter; JSON holds
// raw values, and reading one that names no case fails.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "catalog/jsoncoding.h"
#include "catalog/schema.h"

enum class AgentToolOrigin { browser, cowork, mcp, internalTool };

enum class AgentToolRisk { observe, navigate, mutateLocal, externalEffect, destructive };

enum class AgentCapability {
    browserControl,
    pageRead,
    pageScript,
    screenshot,
    download,
    windowManagement,
    tabGroups,
    bookmarkRead,
    bookmarkWrite,
    historyRead,
    historyWrite,
    coworkRead,
    coworkWrite,
    memoryRead,
    memoryWrite,
    runDelegation,
    externalMCP,
};

// An agent profile in which a tool is offered.
enum class AgentToolVisibility { browserOSMCP, builtInAgent, scheduler };

enum class AgentToolRoute { browserNative, browserScript, observableWait, cowork, internalTool, runGroup, dynamicMCP };

// Every case with its raw value, in declaration order.
template<class Enumeration>
struct EnumerationCases;

template<>
struct EnumerationCases<AgentToolOrigin> {
    static constexpr std::string_view name = "AgentToolOrigin";
    static constexpr std::array<std::pair<AgentToolOrigin, std::string_view>, 4> table { {
        { AgentToolOrigin::browser, "browser" },
        { AgentToolOrigin::cowork, "cowork" },
        { AgentToolOrigin::mcp, "mcp" },
        { AgentToolOrigin::internalTool, "internalTool" },
    } };
};

template<>
struct EnumerationCases<AgentToolRisk> {
    static constexpr std::string_view name = "AgentToolRisk";
    static constexpr std::array<std::pair<AgentToolRisk, std::string_view>, 5> table { {
        { AgentToolRisk::observe, "observe" },
        { AgentToolRisk::navigate, "navigate" },
        { AgentToolRisk::mutateLocal, "mutateLocal" },
        { AgentToolRisk::externalEffect, "externalEffect" },
        { AgentToolRisk::destructive, "destructive" },
    } };
};

template<>
struct EnumerationCases<AgentCapability> {
    static constexpr std::string_view name = "AgentCapability";
    static constexpr std::array<std::pair<AgentCapability, std::string_view>, 17> table { {
        { AgentCapability::browserControl, "browserControl" },
        { AgentCapability::pageRead, "pageRead" },
        { AgentCapability::pageScript, "pageScript" },
        { AgentCapability::screenshot, "screenshot" },
        { AgentCapability::download, "download" },
        { AgentCapability::windowManagement, "windowManagement" },
        { AgentCapability::tabGroups, "tabGroups" },
        { AgentCapability::bookmarkRead, "bookmarkRead" },
        { AgentCapability::bookmarkWrite, "bookmarkWrite" },
        { AgentCapability::historyRead, "historyRead" },
        { AgentCapability::historyWrite, "historyWrite" },
        { AgentCapability::coworkRead, "coworkRead" },
        { AgentCapability::coworkWrite, "coworkWrite" },
        { AgentCapability::memoryRead, "memoryRead" },
        { AgentCapability::memoryWrite, "memoryWrite" },
        { AgentCapability::runDelegation, "runDelegation" },
        { AgentCapability::externalMCP, "externalMCP" },
    } };
};

template<>
struct EnumerationCases<AgentToolVisibility> {
    static constexpr std::string_view name = "AgentToolVisibility";
    static constexpr std::array<std::pair<AgentToolVisibility, std::string_view>, 3> table { {
        { AgentToolVisibility::browserOSMCP, "browserOSMCP" },
        { AgentToolVisibility::builtInAgent, "builtInAgent" },
        { AgentToolVisibility::scheduler, "scheduler" },
    } };
};

template<>
struct EnumerationCases<AgentToolRoute> {
    static constexpr std::string_view name = "AgentToolRoute";
    static constexpr std::array<std::pair<AgentToolRoute, std::string_view>, 7> table { {
        { AgentToolRoute::browserNative, "browserNative" },
        { AgentToolRoute::browserScript, "browserScript" },
        { AgentToolRoute::observableWait, "observableWait" },
        { AgentToolRoute::cowork, "cowork" },
        { AgentToolRoute::internalTool, "internalTool" },
        { AgentToolRoute::runGroup, "runGroup" },
        { AgentToolRoute::dynamicMCP, "dynamicMCP" },
    } };
};

template<class Enumeration>
constexpr std::string_view rawValue(Enumeration value)
{
    for (const auto& [enumerationCase, raw] : EnumerationCases<Enumeration>::table) {
        if (enumerationCase == value)
            return raw;
    }
    return {};
}

// The case whose raw value is exactly `raw` (case-sensitive), if any.
template<class Enumeration>
constexpr std::optional<Enumeration> fromRawValue(std::string_view raw)
{
    for (const auto& [enumerationCase, caseRaw] : EnumerationCases<Enumeration>::table) {
        if (caseRaw == raw)
            return enumerationCase;
    }
    return std::nullopt;
}

// The cases in declaration order; offered for capabilities and visibilities.
template<class Enumeration>
constexpr auto makeAllCases()
{
    std::array<Enumeration, EnumerationCases<Enumeration>::table.size()> cases {};
    for (size_t index = 0; index < cases.size(); ++index)
        cases[index] = EnumerationCases<Enumeration>::table[index].first;
    return cases;
}

template<class Enumeration>
    requires std::same_as<Enumeration, AgentCapability> || std::same_as<Enumeration, AgentToolVisibility>
inline constexpr auto allCases = makeAllCases<Enumeration>();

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

// An enumeration's JSON form is its raw value; reading an unknown one throws
// JSONDecodingError (dataCorrupted).
template<class Enumeration, class = decltype(EnumerationCases<Enumeration>::table)>
void to_json(nlohmann::json& tree, Enumeration value)
{
    tree = std::string(rawValue(value));
}

template<class Enumeration>
Enumeration decodeEnumeration(const nlohmann::json& tree, const std::vector<std::string>& codingPath)
{
    std::string raw = decodeString(tree, codingPath);
    if (std::optional<Enumeration> value = fromRawValue<Enumeration>(raw))
        return *value;
    throw JSONDecodingError(JSONDecodingError::Kind::dataCorrupted, codingPath,
        "Cannot initialize " + std::string(EnumerationCases<Enumeration>::name) + " from invalid raw value \"" + raw + "\".");
}

template<class Enumeration, class = decltype(EnumerationCases<Enumeration>::table)>
void from_json(const nlohmann::json& tree, Enumeration& value)
{
    value = decodeEnumeration<Enumeration>(tree, {});
}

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
