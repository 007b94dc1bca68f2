// Builds without X: there is no screen of the browser's to reach, so hidden
// pages keep the presses made of their own events.
#include "app/screen/screen.h"

namespace screen {

std::unique_ptr<Connection> connectToScreen()
{
    return nullptr;
}

} // namespace screen
