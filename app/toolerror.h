// The one failure of a request that the app answers as {"error": text}: what
// was asked cannot be carried out, and the text says why. The model, the
// store and the tools throw it. What the caller can do next is named by the
// tools, in their own words (failureText in tools/answers.h): the model and
// the store name no tool.
#pragma once

#include <stdexcept>
#include <string>

enum class NextStep {
    none,
    listPages,       // a page is unknown
    listPagesToName, // a page must be named
    listWindows,     // a window is unknown
    openAgainOrClose, // the page has crashed
};

struct ToolError : std::runtime_error {
    explicit ToolError(const std::string& text, NextStep next = NextStep::none) : std::runtime_error(text), next(next) { }
    NextStep next;
};
