// The terminal commands that send one request to the app and print its answer.
#pragma once

#include "main/invocation.h"

#include <optional>
#include <string>

void runHelp(const Invocation&);
void runMCP(const Invocation&);
void runOpen(const Invocation&);
void runSearch(const Invocation&);
void runNotify(const Invocation&);
void runSimple(const Invocation&); // new, close, back, forward, reload, tabs, focus
void runSwitch(const Invocation&);
void runWait(const Invocation&);
void runGet(const Invocation&);
void runJSCommand(const Invocation&);
void runClick(const Invocation&);
void runType(const Invocation&);
void runSnapshot(const Invocation&);
void runScreenshot(const Invocation&);

// The seconds `wait` asks for: a whole strtod reading of the argument, else 15.
double waitSeconds(const std::optional<std::string>& argument);
// The shortest decimal form that reads back the same, always with a fraction: 15.0, 2.5, -3.0.
std::string decimalSeconds(double seconds);
