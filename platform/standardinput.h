// Standard input a line at a time, for the MCP server's loop.
#pragma once

#include <string>

namespace platform {

// The next line of standard input, without its line feed; false at the end
// of input (a last line without a line feed still counts). Read with read(2)
// rather than through iostreams, whose set-up of locales would cost every
// start of the tool more than the server's whole answer to tools/list.
bool readStandardInputLine(std::string& line);

} // namespace platform
