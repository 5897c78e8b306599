// The allocation entry points.
#include "core/hl_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

// The exhaustion tests ask for more than any machine has: under a
// sanitizer such a request must fail as the C library's does (a null
// block), not end the program with a report.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {

TEST(HlMemory, ZeroSizedNewGivesDistinctBlocks)
{
    void* a = ::operator new(0);
    void* b = ::operator new(0);
    void* c = ::operator new[](0);
    void* d = ::operator new[](0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(c, d);
    ::operator delete(a);
    ::operator delete(b);
    ::operator delete[](c);
    ::operator delete[](d);
}

TEST(HlMemory, NullDeleteDoesNothing)
{
    ::operator delete(nullptr);
    ::operator delete[](nullptr);
    ::operator delete(nullptr, std::size_t(8));
}

TEST(HlMemory, ExhaustionThrowsOrGivesNull)
{
    EXPECT_THROW((void)::operator new(SIZE_MAX / 2), std::bad_alloc);
    EXPECT_THROW((void)::operator new[](SIZE_MAX / 2), std::bad_alloc);
    EXPECT_EQ(::operator new(SIZE_MAX / 2, std::nothrow), nullptr);
    EXPECT_EQ(MEM_malloc(-1), nullptr);
    EXPECT_EQ(MEM_malloc(INT_MIN), nullptr);
}

int handler_calls = 0;
void counting_handler()
{
    if (++handler_calls >= 3)
        std::set_new_handler(nullptr);
}

TEST(HlMemory, NewHandlerIsCalledUntilRemoved)
{
    handler_calls = 0;
    std::set_new_handler(counting_handler);
    EXPECT_THROW(MEM_new_tagged(SIZE_MAX / 2, "test", 0), std::bad_alloc);
    EXPECT_EQ(handler_calls, 3);
    std::set_new_handler(nullptr);
}

// A raw buffer and an array are usable whole, aligned for any type, and a
// thread other than the one that took them can read and free them.
TEST(HlMemory, RawBuffersAndCrossThreadFree)
{
    char* p = static_cast<char*>(MEM_malloc(64));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
    std::memset(p, 0xAB, 64);
    int* q = new int[100];
    for (int i = 0; i < 100; ++i)
        q[i] = i * i;
    bool seen = false;
    std::thread([&] {
        seen = std::all_of(p, p + 64, [](char c) { return static_cast<unsigned char>(c) == 0xAB; });
        for (int i = 0; i < 100; ++i)
            seen = seen && q[i] == i * i;
        MEM_free(p);
        delete[] q;
    }).join();
    EXPECT_TRUE(seen);
}

} // namespace
