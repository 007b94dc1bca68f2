// Freed memory kept through glibc's malloc settings.
#include "platform/heap.h"

#include <malloc.h>

namespace platform {

void keepFreedMemory()
{
    // The heap shrinks only when more than this lies free at its top.
    constexpr int trimThreshold = 8 << 20;
    mallopt(M_TRIM_THRESHOLD, trimThreshold);
}

} // namespace platform
