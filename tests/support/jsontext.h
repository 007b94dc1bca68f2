// JSON texts that tests feed to parsers.
#pragma once

#include <string>

// Arrays nested depth deep: "[[[...]]]".
inline std::string nestedArrays(int depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}
