// What every request handler gets: the browser, the app's folder and the
// time budgets, which tests may shorten.
#pragma once

#include "app/model/browser.h"

#include <optional>
#include <string>

// Every answer must reach corvctl well inside its 30 seconds.
struct Budgets {
    double ready = 12;  // for the browser to come up, inside the terminal's 15 seconds
    double load = 25;   // a page still loading after this answers "loading": true
    double script = 10; // an agent's script still running after this fails
};

struct AppContext {
    Browser& browser;
    std::string supportDirectory;
    Budgets budgets = {};
    // The rules of the agent whose call this is (its request's confinement);
    // nothing for the person's own commands.
    std::optional<AgentRules> rules = {};
};
