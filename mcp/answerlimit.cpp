#include "mcp/answerlimit.h"

#include <algorithm>

using platform::JSON;

namespace {

// The first bytes of text, at most limit, never splitting a UTF-8 sequence.
std::string cutText(const std::string& text, size_t limit)
{
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + "\u2026";
}

// The value with every text longer than textLimit bytes cut and every list
// longer than listLimit items shortened.
JSON shortened(const JSON& value, size_t textLimit, size_t listLimit)
{
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        return text.size() > textLimit ? JSON(cutText(text, textLimit)) : value;
    }
    if (value.is_array()) {
        JSON list = JSON::array();
        for (size_t index = 0; index < value.size() && index < listLimit; ++index)
            list.push_back(shortened(value[index], textLimit, listLimit));
        return list;
    }
    if (value.is_object()) {
        JSON object = JSON::object();
        for (const auto& [key, member] : value.items())
            object[key] = shortened(member, textLimit, listLimit);
        return object;
    }
    return value;
}

void measureLongest(const JSON& value, size_t& longestText, size_t& longestList)
{
    if (value.is_string()) {
        longestText = std::max(longestText, value.get_ref<const std::string&>().size());
    } else if (value.is_array() || value.is_object()) {
        if (value.is_array())
            longestList = std::max(longestList, value.size());
        for (const JSON& member : value)
            measureLongest(member, longestText, longestList);
    }
}

// The largest limit in [low, high] for which fits holds, or low when none does.
template<typename Fits>
size_t largestFitting(size_t low, size_t high, Fits fits)
{
    while (low < high) {
        size_t middle = low + (high - low + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

} // namespace

JSON mcpFittedAnswer(const JSON& answer, size_t limit, const std::function<size_t(const JSON&)>& resultBytes)
{
    if (resultBytes(answer) <= limit)
        return answer;
    size_t longestText = 0, longestList = 0;
    measureLongest(answer, longestText, longestList);
    auto marked = [](JSON value) {
        if (value.is_object())
            value["truncated"] = true;
        return value;
    };
    auto fits = [&](size_t textLimit, size_t listLimit) {
        return resultBytes(marked(shortened(answer, textLimit, listLimit))) <= limit;
    };
    // Texts are cut first, down to a line's length; lists are shortened only
    // when that is not enough. Each text goes out twice, and each item of a
    // list takes a few bytes at least, which bounds the search.
    constexpr size_t shortestText = 200;
    size_t textLimit = largestFitting(std::min(shortestText, longestText), std::min(longestText, limit / 2),
        [&](size_t text) { return fits(text, longestList); });
    size_t listLimit = longestList;
    if (!fits(textLimit, listLimit))
        listLimit = largestFitting(0, std::min(longestList, limit / 4), [&](size_t list) { return fits(textLimit, list); });
    return marked(shortened(answer, textLimit, listLimit));
}
