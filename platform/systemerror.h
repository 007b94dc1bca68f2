// A failed system call as an exception. Every wrapper of a system call in the
// tool and the app throws it the same way, so that a failure always names the
// call and the system's reason: what() reads "<call>: <description>".
#pragma once

#include <cerrno>
#include <string>
#include <system_error>

namespace platform {

[[noreturn]] inline void throwSystemError(const std::string& call, int error = errno)
{
    throw std::system_error(error, std::generic_category(), call);
}

} // namespace platform
