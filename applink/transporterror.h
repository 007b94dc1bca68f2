// The app link's own failures. They are thrown as plain values; every other
// failure of the link is a std::exception carrying the system's description.
#pragma once

#include <exception>
#include <string>

enum class BrowserTransportError { unavailable, timeout };

// The user-facing text of a transport error.
std::string errorDescription(BrowserTransportError error);

// The description of a caught failure of the app link: the fixed text of a
// BrowserTransportError, the what() of a std::exception, or a generic text.
std::string errorDescription(std::exception_ptr failure);
