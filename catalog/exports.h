// The catalog as agent clients see it: MCP tool lists (name, description and
// both schemas in their JSON Schema rendering), function-calling tool lists
// (name, description and the input schema as "parameters") and the snapshot
// document of the MCP profile's tools. Nothing else of a descriptor leaves
// the catalog, and aliases never appear as tools of their own. Each export
// validates the catalog first and produces nothing from an invalid one.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/catalog.h"

// The profile's tools in catalog order, each {"name", "description",
// "inputSchema", "outputSchema"}. Throws AgentToolCatalog::ValidationError.
std::vector<nlohmann::json> mcpTools(const AgentToolCatalog&, AgentToolVisibility profile);

// The profile's tools in catalog order, each {"type": "function", "function":
// {"name", "description", "parameters"}}. Throws AgentToolCatalog::ValidationError.
std::vector<nlohmann::json> openAIFunctionTools(const AgentToolCatalog&, AgentToolVisibility profile);

// The browserOSMCP tool list as UTF-8 JSON: pretty-printed, keys sorted,
// slashes unescaped, one line feed at the end; the same catalog always gives
// the same bytes. Throws AgentToolCatalog::ValidationError, or
// JSONEncodingError for a number JSON cannot hold (a NaN or infinite bound).
std::string mcpSnapshotData(const AgentToolCatalog&);
