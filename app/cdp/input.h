// The Input domain: trusted pointer events, as a person's mouse makes them.
#pragma once

#include "app/cdp/target.h"

#include <string>

namespace cdp {

// Moves the pointer to the point (viewport CSS pixels), presses and releases
// the left button there.
void clickAt(Transport& transport, const std::string& sessionId, double x, double y);

} // namespace cdp
