// How the process keeps the memory it frees.
#pragma once

namespace platform {

// Keeps freed memory for the next allocation rather than handing it back to
// the system at once. The MCP server answers each tools/list with tens of
// kilobytes; glibc would shrink the heap after every answer and grow it again
// for the next, which costs several times the answer itself.
void keepFreedMemory();

} // namespace platform
