// Carrying out the requests that arrive through the pipe.
#pragma once

#include "app/browser.h"
#include "app/requestline.h"

#include <string>

struct AppContext {
    Browser& browser;
    std::string supportDirectory;
};

// The answer's bytes for one request (never empty): the result, or an object
// with an "error" member.
std::string answerRequest(AppContext& app, const RequestLine& request);
