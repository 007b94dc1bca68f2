// The app's answers: compact JSON from the platform's writer.
#pragma once

#include "platform/json.h"

#include <string>

std::string okAnswer();                              // {"ok":true}
std::string errorAnswer(const std::string& message); // {"error":message}
std::string jsonAnswer(const platform::JSON& value);
