/*
 * Checks a growable array and a reference-counted base class through their public calls, with
 * memory taken under memory labels. The array tests move from capacity growth and wrapped foreign
 * buffers to refused sizes, empty erases and records that break when moved bytewise; the last
 * applies the same edits to a std::vector and compares. Two static counters carry the evidence:
 * g_Destroyed, which both reference-count tests reset before creating their object, and
 * Named::s_Live, which must be back at 0 when a scope ends. Tests sharing a counter therefore
 * cannot run at the same time in one process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/ThreadSharedObject.h"

TEST(DynamicArray, GrowsByDoublingFromOne)
{
    dynamic_array<int> a(kMemTest);
    EXPECT_EQ(a.data(), nullptr);
    std::vector<size_t> capacities;
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        capacities.push_back(a.capacity());
    }
    // Capacity changes only when a push finds the array full: the third push meets 2 of 2 slots
    // used and doubles to 4, the fourth fits, and the ninth meets 8 of 8 and doubles to 16.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], i);
    EXPECT_EQ(a.get_memory_label(), kMemTest);
    EXPECT_TRUE(GetMemoryManager().FindOwner(a.data()) != nullptr);
    a.push_back(a[3]); // an element of the array itself survives the growth
    EXPECT_EQ(a.back(), 3);
}

TEST(DynamicArray, WrapsAForeignBufferUntilItGrows)
{
    int foreign[3] = {7, 8, 9};
    {
        dynamic_array<int> a(foreign, 3, kMemTest);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(a.capacity(), 3u);
        // Still wrapping at this point, so the write lands in foreign[0] itself, which is why 70
        // is expected there after the scope.
        a[0] = 70;
        a.push_back(10); // copies into an owned buffer of 6
        EXPECT_TRUE(a.owns_data());
        EXPECT_NE(a.data(), foreign);
        EXPECT_EQ(a.capacity(), 6u);
        EXPECT_EQ(a.size(), 4u);
        EXPECT_EQ(a[0], 70);
        EXPECT_EQ(a[3], 10);
        // After the growth the same kind of write reaches only the owned copy, so foreign[1] stays
        // 8.
        a[1] = 80;
    }
    EXPECT_EQ(foreign[0], 70);
    EXPECT_EQ(foreign[1], 8); // the foreign buffer is left alone
    {
        dynamic_array<int> wrapped(foreign, 3, kMemTest);
        wrapped.FreeData(); // not ours: nothing freed
        EXPECT_EQ(wrapped.data(), nullptr);
    }
}

TEST(DynamicArray, AFailedGrowthKeepsDataSizeAndCapacityInStep)
{
    dynamic_array<double> a(kMemTest);
    a.push_back(1.5);
    a.push_back(2.5);
    double* data = a.data();
    size_t capacity = a.capacity();
    // With 8-byte doubles this asks for about twice what size_t can count; a wrapped product would
    // otherwise pass for a request that fits.
    a.reserve(SIZE_MAX / 4); // its byte count overflows: refused
    EXPECT_EQ(a.data(), data);
    EXPECT_EQ(a.capacity(), capacity);
    // Both resizes depend on a growth that is refused. The size has to stay at 2 as well, or later
    // indexing would run past the old buffer.
    a.resize_uninitialized(SIZE_MAX / 4);
    a.resize_initialized(SIZE_MAX / 2, 0.0);
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(a[1], 2.5);
    // Moving hands the buffer over and leaves the source with null data, so the two arrays do not
    // both free it.
    dynamic_array<double> b(std::move(a));
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(a.data(), nullptr);
}

namespace
{
// Atomic because the destructor runs on whichever thread drops the last reference.
std::atomic<int> g_Destroyed{0};

struct Mixin
{
    virtual ~Mixin() {}
    int pad = 0;
};

// The counted base stands behind Mixin's vtable pointer and pad, so a ThreadSharedObject pointer
// to a mesh differs from the address that was allocated. A release through that pointer must still
// destroy the whole mesh and free the block at its start.
struct SharedMesh : Mixin, ThreadSharedObject
{
    ~SharedMesh() override { g_Destroyed.fetch_add(1); }
    int vertices[16] = {};
};
} // namespace

TEST(DynamicArray, ErasingAnEmptyRangeMovesNothing)
{
    // An array that never grew has no storage: erasing nothing must not touch it.
    dynamic_array<int> empty(kMemTest);
    EXPECT_EQ(empty.erase(empty.begin(), empty.end()), empty.begin());
    EXPECT_EQ(empty.size(), 0u);
    dynamic_array<int> three(kMemTest);
    for (int v : {1, 2, 3})
        three.push_back(v);
    // An empty range in the middle of a filled array: all three elements must still be there when
    // the next line removes the 1.
    three.erase(three.begin() + 1, three.begin() + 1);
    three.erase(three.begin());
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[0], 2);
    EXPECT_EQ(three[1], 3);
}

namespace
{
// A record that knows where it lives: a bytewise move leaves `self` pointing
// at the old storage (and the string's short buffer with it).
struct Named
{
    // Constructed minus destroyed records. Each constructor adds one and the destructor takes one
    // off, so a skipped or repeated destruction shows up as a wrong total.
    static inline int s_Live = 0;
    std::string name;
    const Named* self;
    explicit Named(std::string n = "") : name(std::move(n)), self(this) { ++s_Live; }
    Named(const Named& o) : name(o.name), self(this) { ++s_Live; }
    Named(Named&& o) noexcept : name(std::move(o.name)), self(this) { ++s_Live; }
    // Assignment changes neither self nor s_Live: the target stays at its address and no record is
    // created.
    Named& operator=(const Named& o)
    {
        name = o.name;
        return *this;
    }
    Named& operator=(Named&& o) noexcept
    {
        name = std::move(o.name);
        return *this;
    }
    ~Named() { --s_Live; }
};

// Compares names and also each record's self with its present address, which catches elements
// relocated without their constructor. The ASSERT leaves only this helper, so the calling test
// goes on after a size mismatch.
void ExpectNames(const dynamic_array<Named>& a, const std::vector<std::string>& names)
{
    ASSERT_EQ(a.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ(a[i].name, names[i]) << i;
        EXPECT_EQ(a[i].self, &a[i]) << i;
    }
}
} // namespace

TEST(DynamicArray, RecordsWithStringsSurviveGrowthInsertAndErase)
{
    {
        dynamic_array<Named> a(kMemTest);
        std::vector<std::string> names;
        for (int i = 0; i < 40; ++i)
        {
            // Short names sit in the string's own buffer, long ones on the heap.
            names.push_back(i % 2 ? std::string("n").append(std::to_string(i)) : std::string(40, char('a' + i % 26)));
            a.push_back(Named(names.back()));
        }
        ExpectNames(a, names);
        a.push_back(a[3]); // an element of the array itself, while it grows
        names.push_back(names[3]);
        a.insert(a.begin() + 2, Named("inserted"));
        names.insert(names.begin() + 2, "inserted");
        a.insert(a.end(), Named("at the end"));
        names.push_back("at the end");
        ExpectNames(a, names);
        a.erase(a.begin() + 1, a.begin() + 5);
        names.erase(names.begin() + 1, names.begin() + 5);
        // The hole is filled by the last element instead of shifting the rest, so the mirror
        // copies its back to the front and pops.
        a.erase_swap_back(a.begin());
        names[0] = names.back();
        names.pop_back();
        ExpectNames(a, names);
        // Forty records plus three added, less four erased and one swapped out, leave 38, so this
        // appends 22 copies.
        a.resize_initialized(60, Named("filled"));
        names.resize(60, "filled");
        ExpectNames(a, names);
        dynamic_array<Named> copy(a);
        ExpectNames(copy, names);
        // 60 records in each of the two arrays; the temporaries passed in above are already
        // destroyed.
        EXPECT_EQ(Named::s_Live, 120);
    }
    EXPECT_EQ(Named::s_Live, 0);
    {
        // A wrapped buffer's records are copied when the array grows and left as they were.
        Named foreign[2] = {Named("first of the foreign"), Named("b")};
        {
            dynamic_array<Named> a(foreign, 2, kMemTest);
            a.push_back(Named("c"));
            ExpectNames(a, {"first of the foreign", "b", "c"});
        }
        EXPECT_EQ(foreign[0].name, "first of the foreign");
        EXPECT_EQ(foreign[1].name, "b");
        // The array's own three records are gone and the two foreign ones were not destroyed along
        // with them.
        EXPECT_EQ(Named::s_Live, 2);
    }
    EXPECT_EQ(Named::s_Live, 0);
}

TEST(ThreadSharedObject, TheLastReleaseDestroysAndFreesUnderTheGivenLabel)
{
    g_Destroyed = 0;
    SharedMesh* mesh = NewWithLabel<SharedMesh>(kMemGeometry);
    // Release is called through the second base from here on, so it works from an address inside
    // the block.
    ThreadSharedObject* shared = mesh;
    EXPECT_EQ(shared->GetRefCount(), 1);
    shared->AddRef();
    shared->Release(kMemGeometry);
    EXPECT_EQ(g_Destroyed.load(), 0);
    EXPECT_EQ(shared->GetRefCount(), 1);
    // The owner has to be looked up while the block is live; the pointer is not used again after
    // the last release.
    BaseAllocator* owner = GetMemoryManager().FindOwner(mesh);
    ASSERT_NE(owner, nullptr);
    // Freed, counted by the owner: the production heap answers Contains by
    // address range, so a freed block may still be "contained".
    const int held = owner->GetNumberOfAllocations();
    shared->Release(kMemGeometry);
    EXPECT_EQ(g_Destroyed.load(), 1);
    EXPECT_EQ(owner->GetNumberOfAllocations(), held - 1);
}

TEST(ThreadSharedObject, AnyThreadMayDropTheLastReference)
{
    g_Destroyed = 0;
    SharedMesh* mesh = NewWithLabel<SharedMesh>(kMemGeometry);
    const int threads = 4;
    // The workers' references are taken before any of them starts. With the creator's own that
    // makes five, so the count cannot reach zero while a worker has yet to read.
    for (int i = 0; i < threads; ++i)
        mesh->AddRef();
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([mesh] {
            int sum = 0;
            for (int v : mesh->vertices)
                sum += v;
            EXPECT_EQ(sum, 0);
            // The mesh must not be touched after this call, since another thread's release may
            // destroy it at once.
            mesh->Release(kMemGeometry);
        });
    mesh->Release(kMemGeometry);
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(g_Destroyed.load(), 1);
}
