/*
 * Turns a success flag, an error text or a given value into an answer's JSON string.
 */
#include "app/answers.h"

std::string okAnswer()
{
    return platform::writeJSON({{"ok", true}});
}

std::string errorAnswer(const std::string& message)
{
    return platform::writeJSON({{"error", message}});
}

std::string jsonAnswer(const platform::JSON& value)
{
    return platform::writeJSON(value);
}
