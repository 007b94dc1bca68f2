#include "app/tools/answers.h"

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

std::optional<std::string> stringArgument(const platform::JSON& arguments, const char* name)
{
    auto member = arguments.find(name);
    if (member == arguments.end() || !member->is_string())
        return std::nullopt;
    return member->get<std::string>();
}

std::optional<bool> booleanArgument(const platform::JSON& arguments, const char* name)
{
    auto member = arguments.find(name);
    if (member == arguments.end() || !member->is_boolean())
        return std::nullopt;
    return member->get<bool>();
}

std::optional<double> numberArgument(const platform::JSON& arguments, const char* name)
{
    auto member = arguments.find(name);
    if (member == arguments.end() || !member->is_number())
        return std::nullopt;
    return member->get<double>();
}
