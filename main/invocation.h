// What a command handler gets: the link to the app and the process arguments.
#pragma once

#include "applink/applink.h"

#include <string>
#include <vector>

struct Invocation {
    const AppLink& link;
    const std::vector<std::string>& arguments; // element 0 is how the tool was started

    // The arguments after the command word.
    std::vector<std::string> rest() const;
};

using CommandHandler = void (*)(const Invocation&);

// Removes the first occurrence of the flag; tells whether it was there.
bool removeFlag(std::vector<std::string>& words, std::string_view flag);

// The words joined by single spaces.
std::string joined(const std::vector<std::string>& words, size_t first = 0);
