// The allocation layer: `operator new`/`delete` (and the array forms) for
// the whole program, and `MEM_malloc`/`MEM_free` for raw byte buffers, all
// over the C library's allocator. Keeps no state and counts nothing; any
// thread may call it.
#pragma once

#include <cstddef>

// `count` bytes, or null when the allocator is exhausted (or count < 0).
void* MEM_malloc(int count);

// Returns a block from MEM_malloc. `p` must not be null.
void MEM_free(void* p);

// The core of both new operators: a block of `size` bytes (at least 1),
// never null; throws std::bad_alloc when none can be had. `tag` and `unused`
// are ignored.
void* MEM_new_tagged(std::size_t size, const char* tag, int unused);
