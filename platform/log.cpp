/*
 * Puts the local time in front of a message and writes it to standard error, holding one lock over
 * write and flush.
 */
#include "platform/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

void logMessage(const std::string& text)
{
    static std::mutex mutex;
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s %s\n", stamp, text.c_str());
    std::fflush(stderr);
}
