// Times in the store: whole milliseconds since 1970-01-01 UTC, written for
// agents as ISO-8601 in UTC ("2026-03-01T12:34:56.789Z"), and the bounds an
// agent names when it deletes history ("2026-12-01", "2026-12-01T09:30+02:00").
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using StoreTime = std::int64_t; // milliseconds since 1970-01-01T00:00:00Z

StoreTime storeTime(std::chrono::system_clock::time_point time);
StoreTime currentStoreTime();

// "2026-03-01T12:34:56.789Z"
std::string isoTime(StoreTime time);

// The stretch of time a bound names, both ends inclusive: a date names its
// whole day (in UTC), a date-time the whole minute, second or fraction it is
// written to, so that "end": "2026-12-01" or "end": "…T10:15Z" keeps nothing
// of that day or minute.
struct TimeSpan {
    StoreTime first = 0;
    StoreTime last = 0;
    bool operator==(const TimeSpan&) const = default;
};

struct TimeBoundReading {
    std::optional<TimeSpan> span;
    std::string problem; // when there is no span: what is wrong with the text
};

// Reads "YYYY-MM-DD", or that date with "THH:MM", "THH:MM:SS" or
// "THH:MM:SS.fff…" and a zone ("Z", "+02:00", "-0500", "+02").
TimeBoundReading readTimeBound(std::string_view text);
