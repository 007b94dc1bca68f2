// The snake_case names that the bridge accepts beside the agent tools'
// camelCase argument names: the bridge adds the camelCase twin, and the app
// drops the snake_case one before it checks the arguments.
#pragma once

#include <array>
#include <string_view>
#include <utility>

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 9> snakeCaseArgumentAliases {{
    {"page_id", "pageId"},
    {"window_id", "windowId"},
    {"element_id", "elementId"},
    {"target_element_id", "targetElementId"},
    {"target_selector", "targetSelector"},
    {"full_page", "fullPage"},
    {"prompt_text", "promptText"},
    {"group_id", "groupId"},
    {"page_ids", "pageIds"},
}};
