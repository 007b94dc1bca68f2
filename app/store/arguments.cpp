/*
 * Picks single values out of a tool call's JSON arguments. A missing key and an explicit null both
 * count as absent, while a value of the wrong type throws a ToolError that names the argument.
 */
#include "app/store/arguments.h"

#include "app/store/store.h"

#include <cmath>
#include <cstdint>

std::optional<std::string> optionalText(const platform::JSON& arguments, const char* name)
{
    if (!arguments.is_object())
        return std::nullopt;
    auto value = arguments.find(name);
    if (value == arguments.end() || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw ToolError(std::string(name) + " must be a string");
    return value->get<std::string>();
}

std::string requiredText(const platform::JSON& arguments, const char* name)
{
    // Only absence is refused here: an empty string passes, and callers that need more check it
    // themselves.
    std::optional<std::string> text = optionalText(arguments, name);
    if (!text)
        throw ToolError(std::string("give ") + name);
    return *text;
}

std::int64_t limitArgument(const platform::JSON& arguments, std::int64_t fallback)
{
    if (!arguments.is_object())
        return fallback;
    auto value = arguments.find("limit");
    if (value == arguments.end() || value->is_null())
        return fallback;
    if (value->is_number_integer() && value->get<std::int64_t>() >= 1)
        return value->get<std::int64_t>();
    if (value->is_number_unsigned())
        return INT64_MAX;
    if (value->is_number_float()) { // 5.0 is a whole number too
        double number = value->get<double>();
        // The fraction test lets 5.0 through as 5 and sends 2.5 on to the error. The 9e18 bound
        // keeps the cast inside the 64-bit range, so 1e19 becomes INT64_MAX.
        if (number >= 1 && number == std::floor(number))
            return number < 9e18 ? static_cast<std::int64_t>(number) : INT64_MAX;
    }
    throw ToolError("limit must be a whole number of 1 or more");
}
