/*
 * Turns a failure of the app link into text for the user: the exception_ptr overload rethrows what
 * it was given to learn its type, and passes a BrowserTransportError on to the enum overload.
 */
#include "applink/transporterror.h"

#include <stdexcept>

std::string errorDescription(BrowserTransportError error)
{
    switch (error) {
    case BrowserTransportError::unavailable:
        return "Could not reach the browser. Open Corvane manually and accept the EULA if prompted.";
    case BrowserTransportError::timeout:
        return "Timed out waiting for the browser response.";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::string errorDescription(std::exception_ptr failure)
{
    try {
        // The pointer must not be null: rethrowing a null exception_ptr is undefined.
        std::rethrow_exception(failure);
    } catch (BrowserTransportError error) {
        return errorDescription(error);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}
