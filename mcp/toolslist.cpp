// The tools/list tools as the catalog exports them at run time; the build
// runs this code to make the text the server answers with.
#include "mcp/toolslist.h"

#include "catalog/catalog.h"
#include "catalog/exports.h"

platform::JSON browserMCPTools()
{
    try {
        return mcpTools(AgentToolCatalog::canonical(), AgentToolVisibility::browserOSMCP);
    } catch (const AgentToolCatalog::ValidationError&) {
        return platform::JSON::array();
    }
}

std::string exportedBrowserMCPToolsText()
{
    return platform::writeJSON(browserMCPTools());
}
