// The app's log: one time-stamped line per entry on standard error, which the
// launcher points at a log file in the support directory.
#pragma once

#include <string>

void logMessage(const std::string& text);
