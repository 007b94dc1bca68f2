// The tools that tools/list offers: the browser profile of the canonical
// catalog. The catalog is fixed at build time, so the build writes their JSON
// text into the tool once (toolslistgen.cpp) and the server answers with it,
// rather than building and checking every descriptor at each start.
#pragma once

#include "platform/json.h"

#include <string>
#include <string_view>

// Whether the tool's answer is an image. Such a tool is listed without its
// output schema, and its results carry no structured content: a client that
// gives its model the structured content in place of the content (the Codex
// CLI does) would otherwise never show the model the image.
bool mcpToolAnswersWithImage(std::string_view name);

// The browser profile's tools, or none when the catalog does not validate:
// the catalog's export, less the output schema of the tools that answer with
// an image.
platform::JSON browserMCPTools();

// The compact JSON text of browserMCPTools(), made now.
std::string exportedBrowserMCPToolsText();

// The same text, made by the build.
extern const std::string_view builtInMCPToolsText;
