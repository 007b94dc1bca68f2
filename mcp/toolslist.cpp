// The tools/list tools as the catalog exports them at run time; the build
// runs this code to make the text the server answers with.
#include "mcp/toolslist.h"

#include "catalog/catalog.h"
#include "catalog/exports.h"

bool mcpToolAnswersWithImage(std::string_view name)
{
    // save_screenshot's image goes to a file, and its answer says where.
    return name == "take_screenshot";
}

platform::JSON browserMCPTools()
{
    std::vector<platform::JSON> tools;
    try {
        tools = mcpTools(AgentToolCatalog::canonical(), AgentToolVisibility::browserOSMCP);
    } catch (const AgentToolCatalog::ValidationError&) {
        return platform::JSON::array();
    }
    for (platform::JSON& tool : tools) {
        if (mcpToolAnswersWithImage(tool["name"].get_ref<const std::string&>()))
            tool.erase("outputSchema");
    }
    return tools;
}

std::string exportedBrowserMCPToolsText()
{
    return platform::writeJSON(browserMCPTools());
}
