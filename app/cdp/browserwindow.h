// The Browser domain: the browser's windows, and closing the browser.
#pragma once

#include "app/cdp/target.h"

#include <string>

namespace cdp {

// Restores the window of the target when it is minimised.
void restoreWindowOf(Transport& transport, const std::string& targetId);

// Asks the browser to close; gives up after the seconds.
void closeBrowser(Transport& transport, double seconds);

} // namespace cdp
