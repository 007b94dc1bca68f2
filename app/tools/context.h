// What every request handler gets: the browser, the app's folder and the
// time budgets, which tests may shorten.
#pragma once

#include "app/model/browser.h"

#include <optional>
#include <string>

// Every answer must reach corvctl well inside its 30 seconds. A tool call
// counts them from its arrival at the pipe: waiting its turn behind other
// calls in its page, or for the browser to come up, leaves it that much less.
struct Budgets {
    double ready = 12;  // for the browser to come up, inside the terminal's 15 seconds
    double load = 25;   // a page still loading after this answers "loading": true; a tool call's whole budget
    double script = 10; // an agent's script still running after this fails
};

struct AppContext {
    Browser& browser;
    std::string supportDirectory;
    Budgets budgets = {};
    // The rules of the agent whose call this is (its request's confinement);
    // nothing for the person's own commands.
    std::optional<AgentRules> rules = {};
    // When the request came through the pipe; nothing for a call made in the app.
    std::optional<cdp::Clock::time_point> arrived = {};
};
