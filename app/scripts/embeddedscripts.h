// The texts of the JavaScript files beside this header, compiled in by the
// build (embed.cmake): common.js holds the helpers every script shares, each
// other file the body of one script (settle.js one that needs no helpers).
#pragma once

#include <string_view>

namespace agentscripts {

extern const std::string_view commonJS;
extern const std::string_view snapshotJS;
extern const std::string_view contentJS;
extern const std::string_view linksJS;
extern const std::string_view domJS;
extern const std::string_view searchJS;
extern const std::string_view elementJS;
extern const std::string_view describeJS;
extern const std::string_view pointJS;
extern const std::string_view pressJS;
extern const std::string_view pressedJS;
extern const std::string_view scrollJS;
extern const std::string_view actJS;
extern const std::string_view settleJS;

} // namespace agentscripts
