// Concurrent first calls of the value name table all see one complete table.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/AnimationData/ValueNames.h"

using namespace zuzuvoz;

TEST(ValueNameTable, SameWhicheverThreadBuildsIt)
{
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<uint32_t> seen[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Holds each thread until all eight have arrived, so their calls to ValueNameTable
            // overlap. Without the wait, an early thread could finish its call before the others
            // start.
            while (ready.load() < kThreads)
            {
            }
            const ValueNameEntry* table = ValueNameTable();
            // Each thread appends only to its own vector, so no lock is needed. A null name folds
            // in as 0.
            for (int i = 0; i < kValueNameCount; ++i)
                seen[t].push_back(table[i].id ^ uint32_t(table[i].name != nullptr ? table[i].name[0] : 0));
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]) << t;
    EXPECT_EQ(GetValueNameId(43), 0x7D7FBE84u);
    EXPECT_EQ(seen[0][0], 0xBE047A60u ^ uint32_t('T'));
}
