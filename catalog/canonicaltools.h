// The canonical tool table, written as data. Three sources hold its rows in
// catalog order, one literal per row, by theme: pages, reading and input;
// windows, tab groups, bookmarks, history, waits and signals; child runs,
// cowork, memory and the research ledger. A row's columns are
//
//   name, description, risk, route, visibility, capabilities,
//   input properties, required input names
//
// and what every row shares is added here once: version 1, no deprecation,
// toolResultSchema as the result, and an input object without description
// that allows no members beyond its properties. Private to the catalog.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/descriptor.h"
#include "catalog/sharedschemas.h"

struct CanonicalToolRow {
    std::string name;
    std::string description;
    AgentToolRisk risk;
    AgentToolRoute route;
    std::set<AgentToolVisibility> visibility;
    std::set<AgentCapability> capabilities;
    AgentJSONSchema::Properties properties;
    std::vector<std::string> required;
};

std::vector<AgentToolDescriptor> canonicalDescriptors(const std::vector<CanonicalToolRow>&, AgentToolOrigin);

// The rows of each theme, in catalog order.
std::vector<AgentToolDescriptor> canonicalPageTools();
std::vector<AgentToolDescriptor> canonicalWindowTools();
std::vector<AgentToolDescriptor> canonicalRunTools();

// The whole table in catalog order, and its alias list.
std::vector<AgentToolDescriptor> makeCanonicalDescriptors();
std::vector<AgentToolAlias> makeCanonicalAliases();

// Short spellings of the property schemas, so a row reads like its line in
// the tool list.
namespace canonicalrows {

inline const std::set<AgentToolVisibility> allThree { AgentToolVisibility::browserOSMCP, AgentToolVisibility::builtInAgent, AgentToolVisibility::scheduler };

inline AgentJSONSchema string(std::string description)
{
    return AgentJSONSchema::string(std::move(description));
}

inline AgentJSONSchema string(std::string description, std::vector<std::string> allowedValues)
{
    return AgentJSONSchema::string(std::move(description), std::move(allowedValues));
}

inline AgentJSONSchema boolean(std::string description)
{
    return AgentJSONSchema::boolean(std::move(description));
}

inline AgentJSONSchema integer(std::string description, std::optional<std::int64_t> minimum = {}, std::optional<std::int64_t> maximum = {})
{
    return AgentJSONSchema::integer(std::move(description), minimum, maximum);
}

inline AgentJSONSchema number(std::string description, std::optional<double> minimum = {}, std::optional<double> maximum = {})
{
    return AgentJSONSchema::number(std::move(description), minimum, maximum);
}

// Every array a canonical tool takes holds plain strings.
inline AgentJSONSchema stringArray(std::string description)
{
    return AgentJSONSchema::array(AgentJSONSchema::string(), std::move(description));
}

// Any JSON object: no properties, nothing required, every member allowed.
inline AgentJSONSchema anyObject(std::string description)
{
    return { AgentJSONSchema::Object { std::move(description), {}, {}, true } };
}

}
