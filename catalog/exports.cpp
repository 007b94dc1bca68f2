/*
 * Turns a catalog into the tool lists clients receive. Both list exports run through one template
 * that validates the catalog, filters it by profile and applies a rendering function to each
 * descriptor left. The snapshot builds on the MCP list, checks its numbers and only then writes
 * text.
 */
#include "catalog/exports.h"

#include <cmath>

#include "catalog/jsoncoding.h"
#include "platform/json.h"

namespace {

// Goes through the schema's JSONValue, not encodeAgentJSONSchema, whose tagged form is meant for
// storing descriptors.
nlohmann::json rendering(const AgentJSONSchema& schema)
{
    return schema.jsonValue().foundationValue();
}

nlohmann::json mcpTool(const AgentToolDescriptor& descriptor)
{
    // nlohmann::json reads a braced list as an object when each element is a pair starting with a
    // string.
    return {
        { "name", descriptor.name },
        { "description", descriptor.description },
        { "inputSchema", rendering(descriptor.inputSchema) },
        { "outputSchema", rendering(descriptor.outputSchema) },
    };
}

nlohmann::json functionTool(const AgentToolDescriptor& descriptor)
{
    return {
        { "type", "function" },
        { "function", {
                          { "name", descriptor.name },
                          { "description", descriptor.description },
                          { "parameters", rendering(descriptor.inputSchema) },
                      } },
    };
}

template<class Render>
std::vector<nlohmann::json> exported(const AgentToolCatalog& catalog, AgentToolVisibility profile, Render render)
{
    // Validation covers the whole catalog, so a faulty tool offered only to the scheduler also
    // stops a browserOSMCP export.
    catalog.validate();
    std::vector<nlohmann::json> tools;
    for (const AgentToolDescriptor& descriptor : catalog.descriptors(profile))
        tools.push_back(render(descriptor));
    return tools;
}

// The writer would print NaN and infinities as null, which would silently
// drop a schema bound; refuse them instead, as JSON cannot hold them.
void requireWritableNumbers(const nlohmann::json& tree, const CodingPath& path)
{
    if (tree.is_number_float() && !std::isfinite(tree.get<double>()))
        throw JSONEncodingError(path, "Unable to encode " + tree.dump() + " directly in JSON.");
    if (tree.is_array()) {
        // Indexes and keys build up the path, so a bad number in the first tool's input schema is
        // reported under "0.inputSchema".
        for (size_t index = 0; index < tree.size(); ++index)
            requireWritableNumbers(tree[index], appending(path, std::to_string(index)));
    } else if (tree.is_object()) {
        for (const auto& [key, member] : tree.items())
            requireWritableNumbers(member, appending(path, key));
    }
}

}

std::vector<nlohmann::json> mcpTools(const AgentToolCatalog& catalog, AgentToolVisibility profile)
{
    return exported(catalog, profile, mcpTool);
}

std::vector<nlohmann::json> openAIFunctionTools(const AgentToolCatalog& catalog, AgentToolVisibility profile)
{
    return exported(catalog, profile, functionTool);
}

std::string mcpSnapshotData(const AgentToolCatalog& catalog)
{
    // Parentheses matter: with braces the list would become the single element of another array.
    nlohmann::json document(mcpTools(catalog, AgentToolVisibility::browserOSMCP));
    requireWritableNumbers(document, {});
    return platform::writeJSON(document, platform::JSONLayout::prettySorted, platform::JSONSlashes::plain) + "\n";
}
