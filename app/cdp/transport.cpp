/*
 * Turns seconds into a point on the steady clock and back, with negative spans counted as zero
 * both ways.
 */
#include "app/cdp/transport.h"

#include <algorithm>

namespace cdp {

Deadline after(double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(seconds, 0.0)));
}

double secondsLeft(Deadline deadline)
{
    return std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count());
}

} // namespace cdp
