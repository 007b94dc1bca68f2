/*
 * Turns rows of tool data into full descriptors and joins the themed lists into one catalog. Each
 * themed list passes its rows through canonicalDescriptors, which fills in what all rows share;
 * makeCanonicalDescriptors then appends the finished lists in a fixed order.
 */
#include "catalog/canonicaltools.h"

std::vector<AgentToolDescriptor> canonicalDescriptors(const std::vector<CanonicalToolRow>& rows, AgentToolOrigin origin)
{
    std::vector<AgentToolDescriptor> descriptors;
    descriptors.reserve(rows.size());
    for (const CanonicalToolRow& row : rows) {
        descriptors.emplace_back(row.name, 1, row.description,
            AgentJSONSchema::object(row.properties, row.required), toolResultSchema(),
            row.capabilities, row.risk, origin, row.route, row.visibility);
    }
    return descriptors;
}

std::vector<AgentToolDescriptor> makeCanonicalDescriptors()
{
    std::vector<AgentToolDescriptor> descriptors = canonicalPageTools();
    // The page tools already fill the front, so the order of these two functions decides the
    // catalog order. Each list is a local copy, so its descriptors can be moved out.
    for (auto themed : { canonicalWindowTools, canonicalRunTools }) {
        std::vector<AgentToolDescriptor> rows = themed();
        descriptors.insert(descriptors.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    }
    return descriptors;
}

std::vector<AgentToolAlias> makeCanonicalAliases()
{
    return {
        AgentToolAlias("wait_for_page", "wait_for", AgentToolDeprecation(1, "wait_for", "Use wait_for with condition=load.")),
    };
}
