// Fuzz target: the app's reading of its pipe. The bytes arrive in pieces (of
// a size the input's first byte chooses), are split into lines, and each
// line is taken apart into verb, argument and response file name.
//
// Besides not crashing: the lines are exactly the input's, and every request
// read puts its parts back together into its line.
#include "app/host/commandpipe.h"
#include "app/host/requestline.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t piece = size == 0 ? 1 : 1 + data[0] % 64;
    LineBuffer buffer;
    std::string joined;
    for (size_t at = 0; at < input.size(); at += piece) {
        for (const std::string& line : takeLines(buffer, input.substr(at, piece))) {
            joined += line + "\n";
            std::optional<RequestLine> request = parseRequestLine(line);
            if (!request) {
                check(line.find(" --response-file ") == std::string::npos);
                continue;
            }
            check(request->responseName.find(" --response-file ") == std::string::npos);
            check(line.ends_with(" --response-file " + request->responseName));
            std::string command = line.substr(0, line.size() - request->responseName.size() - 17);
            check(command == request->verb || command == request->verb + " " + request->argument);
            check(request->verb.find(' ') == std::string::npos);
            if (isAcceptedResponseName(request->responseName))
                check(request->responseName.size() == 50 && request->responseName.find('/') == std::string::npos);
        }
    }
    check(joined + buffer.pending == input);
    return 0;
}
