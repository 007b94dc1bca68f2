/*
 * Converts between the store's millisecond times and text: ISO-8601 in UTC on the way out, and on
 * the way in a date or a zoned date-time read as an inclusive span. The reader walks the text once
 * from left to right with a shared cursor, which the two small helpers advance only when they
 * match. Each part is checked before the next is used, and a refusal comes back as words in the
 * result rather than as an exception. There is no shared state, so calls do not affect each other.
 */
#include "app/store/storetime.h"

#include <cstdio>

namespace {

using namespace std::chrono;

constexpr StoreTime millisecondsPerMinute = 60'000;
constexpr StoreTime millisecondsPerDay = 86'400'000;

// Reads exactly `count` decimal digits at the cursor.
std::optional<int> digits(std::string_view text, size_t& cursor, size_t count)
{
    // On failure the cursor stays where it was; it moves only once all the digits are accepted.
    if (cursor + count > text.size())
        return std::nullopt;
    int value = 0;
    for (size_t index = 0; index < count; ++index) {
        char character = text[cursor + index];
        if (character < '0' || character > '9')
            return std::nullopt;
        value = value * 10 + (character - '0');
    }
    cursor += count;
    return value;
}

// A mismatch leaves the cursor alone, so calls can be chained with || to accept any one of several
// characters.
bool takes(std::string_view text, size_t& cursor, char expected)
{
    if (cursor < text.size() && text[cursor] == expected) {
        ++cursor;
        return true;
    }
    return false;
}

const char* const expectedForms = "write a date such as 2026-12-01 or a date-time with a zone such as 2026-12-01T09:30:00Z or 2026-12-01T09:30+02:00";

TimeBoundReading malformed()
{
    return { std::nullopt, std::string("is not a date or a date-time: ") + expectedForms };
}

} // namespace

StoreTime storeTime(system_clock::time_point time)
{
    return duration_cast<milliseconds>(time.time_since_epoch()).count();
}

StoreTime currentStoreTime()
{
    return storeTime(system_clock::now());
}

std::string isoTime(StoreTime time)
{
    // Rounding down, not toward zero, keeps the time within the day non-negative before 1970 too:
    // -1 becomes 1969-12-31 plus 86,399,999 ms, written 23:59:59.999.
    sys_days day = floor<days>(sys_time<milliseconds>(milliseconds(time)));
    year_month_day date(day);
    StoreTime withinDay = time - duration_cast<milliseconds>(day.time_since_epoch()).count();
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
        static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<long long>(withinDay / 3'600'000), static_cast<long long>(withinDay / 60'000 % 60),
        static_cast<long long>(withinDay / 1000 % 60), static_cast<long long>(withinDay % 1000));
    return text;
}

TimeBoundReading readTimeBound(std::string_view text)
{
    size_t cursor = 0;
    // The five parts are read without stopping and judged together below: a part that fails does
    // not move the cursor, and one failure is enough to refuse the text.
    std::optional<int> yearNumber = digits(text, cursor, 4);
    bool dashOne = takes(text, cursor, '-');
    std::optional<int> monthNumber = digits(text, cursor, 2);
    bool dashTwo = takes(text, cursor, '-');
    std::optional<int> dayNumber = digits(text, cursor, 2);
    if (!yearNumber || !dashOne || !monthNumber || !dashTwo || !dayNumber)
        return malformed();
    year_month_day date { year(*yearNumber), month(static_cast<unsigned>(*monthNumber)), day(static_cast<unsigned>(*dayNumber)) };
    // Refuses dates such as 2026-02-30 before the conversion to days, which gives a meaningful
    // result only for a real date.
    if (!date.ok())
        return { std::nullopt, "names a day that does not exist" };
    StoreTime dayStart = duration_cast<milliseconds>(sys_days(date).time_since_epoch()).count();
    // A date alone needs no zone and is taken in UTC: 2026-12-01 runs from 00:00:00.000 to
    // 23:59:59.999, hence the minus one.
    if (cursor == text.size())
        return { TimeSpan { dayStart, dayStart + millisecondsPerDay - 1 }, {} };

    if (!takes(text, cursor, 'T') && !takes(text, cursor, 't') && !takes(text, cursor, ' '))
        return malformed();
    std::optional<int> hour = digits(text, cursor, 2);
    bool colon = takes(text, cursor, ':');
    std::optional<int> minute = digits(text, cursor, 2);
    if (!hour || !colon || !minute)
        return malformed();
    StoreTime unit = millisecondsPerMinute; // how much time the text names
    int second = 0, millisecond = 0;
    if (takes(text, cursor, ':')) {
        std::optional<int> seconds = digits(text, cursor, 2);
        if (!seconds)
            return malformed();
        second = *seconds;
        unit = 1000;
        if (takes(text, cursor, '.') || takes(text, cursor, ',')) {
            // For ".5" the loop leaves millisecond at 5 and unit at 100, and the padding below
            // raises 5 to 500, so the span covers .500 to .599. With three or more digits the unit
            // is 1.
            size_t fractionStart = cursor;
            while (cursor < text.size() && text[cursor] >= '0' && text[cursor] <= '9') {
                // Digits beyond the millisecond are below what the store keeps.
                if (cursor - fractionStart < 3) {
                    millisecond = millisecond * 10 + (text[cursor] - '0');
                    unit /= 10;
                }
                ++cursor;
            }
            if (cursor == fractionStart)
                return malformed();
            for (size_t written = cursor - fractionStart; written < 3; ++written)
                millisecond *= 10;
        }
    }
    // Two digits can still say 24:00 or a leap second's 60; both are refused.
    if (*hour > 23 || *minute > 59 || second > 59)
        return { std::nullopt, "names a time of day that does not exist" };

    StoreTime offset = 0; // the zone's distance ahead of UTC
    if (takes(text, cursor, 'Z') || takes(text, cursor, 'z')) {
    } else if (cursor < text.size() && (text[cursor] == '+' || text[cursor] == '-')) {
        int sign = text[cursor] == '-' ? -1 : 1;
        ++cursor;
        std::optional<int> zoneHours = digits(text, cursor, 2);
        std::optional<int> zoneMinutes = 0;
        // Minutes are optional, and so is the colon before them: "+02", "+0200" and "+02:00" all
        // give 120 minutes. Once anything follows the hours, it must hold two digits.
        if (zoneHours && cursor < text.size()) {
            takes(text, cursor, ':');
            zoneMinutes = digits(text, cursor, 2);
        }
        if (!zoneHours || !zoneMinutes || *zoneHours > 23 || *zoneMinutes > 59)
            return { std::nullopt, "has a zone that is not Z or an offset such as +02:00" };
        offset = sign * (*zoneHours * 60 + *zoneMinutes) * millisecondsPerMinute;
    } else if (cursor == text.size()) {
        // A missing zone is refused with its own message instead of being guessed.
        return { std::nullopt, "has no time zone: add Z for UTC or an offset such as +02:00" };
    } else {
        return malformed();
    }
    if (cursor != text.size())
        return malformed();

    // The offset is subtracted to reach UTC: 09:30+02:00 starts at 07:30Z and, written to the
    // minute, ends at 07:30:59.999Z. The result may fall on the day before or after the one
    // written.
    StoreTime first = dayStart + ((*hour * 60 + *minute) * 60 + second) * StoreTime(1000) + millisecond - offset;
    return { TimeSpan { first, first + unit - 1 }, {} };
}
