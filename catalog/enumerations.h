// The five closed enumerations tool descriptors are written in: where a
// tool lives, how risky a call is, what a caller must hold, in which agent
// profiles it is offered and which route carries a call. Each case's raw
// value is its name, letter for letter; JSON holds raw values, and reading one
// that names no case fails. One table per enumeration pairs cases with raw
// values, so the names are written once.
#pragma once

#include <array>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/jsoncoding.h"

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
