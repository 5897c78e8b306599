// The program's allocation entry points over the C library's allocator.
#include "core/hl_memory.h"

#include <cstdlib>
#include <new>

// Puts raw buffers and C++ objects on the C library's allocator. Both throwing new operators go
// straight to MEM_new_tagged, which retries through the installed new-handler, and the nothrow
// forms turn its std::bad_alloc into null. The delete operators end in std::free, so new and
// delete must be replaced together.
void* MEM_malloc(int count)
{
    if (count < 0)
        return nullptr;
    return std::malloc(static_cast<std::size_t>(count));
}

void MEM_free(void* p)
{
    std::free(p);
}

void* MEM_new_tagged(std::size_t size, const char* /*tag*/, int /*unused*/)
{
    // std::malloc(0) may return null, which the loop would take for exhausted memory.
    if (size == 0)
        size = 1;
    for (;;) {
        if (void* p = std::malloc(size))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        // The handler must free memory, install another handler, throw or end the process; one
        // that just returns keeps this loop running.
        handler();
    }
}

// The replaceable global operators: every object of the program goes
// through MEM_new_tagged and back to the same allocator.
void* operator new(std::size_t size)
{
    return MEM_new_tagged(size, "anonymous new", 0);
}

void* operator new[](std::size_t size)
{
    return MEM_new_tagged(size, "anonymous new[]", 0);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception other than std::bad_alloc from the handler would end the process, as the
    // operator is noexcept.
    try {
        return MEM_new_tagged(size, "anonymous new", 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return MEM_new_tagged(size, "anonymous new[]", 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept
{
    if (p != nullptr)
        std::free(p);
}

void operator delete[](void* p) noexcept
{
    if (p != nullptr)
        std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    if (p != nullptr)
        std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    if (p != nullptr)
        std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    if (p != nullptr)
        std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    if (p != nullptr)
        std::free(p);
}
