// The built tools a test executable runs, at the paths its build gives it.
// Kept here once, so that test files built as one unit do not define them twice.
#pragma once

#include <string>

#ifdef CORVCTL_PATH
inline const std::string tool = CORVCTL_PATH;
#endif
#ifdef QUICK_TOOL_PATH
inline const std::string quickTool = QUICK_TOOL_PATH;
#endif
