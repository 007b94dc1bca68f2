// Run by the build: writes the C++ source that defines builtInMCPToolsText,
// the tools/list text made by the same catalog code the server would run.
#include "mcp/toolslist.h"
#include "platform/platform.h"

#include <cstdio>
#include <exception>

namespace {

// The bytes as C++ string literals of a hundred bytes each, one per line.
std::string literals(std::string_view bytes)
{
    constexpr size_t lineLength = 100;
    std::string source;
    for (size_t start = 0; start < bytes.size(); start += lineLength) {
        source += "    \"";
        for (char character : bytes.substr(start, lineLength)) {
            auto byte = static_cast<unsigned char>(character);
            if (character == '"' || character == '\\') {
                source += '\\';
                source += character;
            } else if (byte < 0x20 || byte >= 0x7F) {
                char escape[5];
                std::snprintf(escape, sizeof escape, "\\%03o", byte); // octal escapes end after three digits
                source += escape;
            } else {
                source += character;
            }
        }
        source += "\"\n";
    }
    return source;
}

} // namespace

int main(int argc, char** argv) try {
    if (argc != 2) {
        std::fputs("usage: toolslistgen OUTPUT.cpp\n", stderr);
        return 1;
    }
    std::string text = exportedBrowserMCPToolsText();
    std::string source = "// Made by toolslistgen from the tool catalog when the tool was built.\n"
                         "#include <string_view>\n\n"
                         "extern const std::string_view builtInMCPToolsText;\n\n"
                         "namespace {\n\n"
                         "constexpr char text[] =\n"
        + literals(text) + "    \"\";\n\n"
                           "} // namespace\n\n"
                           "const std::string_view builtInMCPToolsText(text, sizeof text - 1);\n";
    platform::writeFileAtomically(argv[1], source);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "toolslistgen: %s\n", error.what());
    return 1;
}
