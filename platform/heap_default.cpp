// Where malloc keeps freed memory by itself (macOS), there is nothing to set.
#include "platform/heap.h"

namespace platform {

void keepFreedMemory()
{
}

} // namespace platform
