// Reading one request line from the pipe: "VERB ARGUMENT --response-file NAME".
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct RequestLine {
    std::string verb;         // the first word
    std::string argument;     // everything after the verb's space, up to the response-file marker
    std::string responseName; // the name after the last " --response-file "
    bool operator==(const RequestLine&) const = default;
};

// The parts of the line, or nothing when it names no response file.
std::optional<RequestLine> parseRequestLine(std::string_view line);

// Whether the name is exactly "response_" + a UUID + ".json": a plain file
// name, so that an answer can only ever land in the response folder.
bool isAcceptedResponseName(std::string_view name);
