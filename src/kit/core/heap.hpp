// Memory for commands that hold many records at once.
#pragma once

#include <cstddef>

namespace kit {

// Prepares the heap for a command about to allocate up to about `bytes` (at
// most 32 MB are prepared): the heap is extended once by that much address
// space (no memory is used until touched), kept rather than returned between
// allocations, and marked for transparent huge pages where the system grants
// them on request. Filling tens of megabytes then takes a few hundred page
// faults instead of thousands. Best effort: does nothing where it cannot.
void PrepareHeap(std::size_t bytes);

}  // namespace kit
