// The managed heap is collected at the player loop's safe point once it has
// grown enough; what handles hold survives.

#include <string>

#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Scripting/ManagedHeapCollection.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/Runtime/Scripting/ScriptingTestWorld.h"

namespace
{
using ManagedHeapCollectionTest = ScriptingWorld;

// Unreferenced strings of about `bytes` in all.
void MakeGarbage(size_t bytes)
{
    const std::string text(4096, 'x');
    for (size_t made = 0; made < bytes; made += 2 * text.size())
        script::StringNew(text.c_str());
}
} // namespace

TEST_F(ManagedHeapCollectionTest, TheSafePointCollectsOnlyAfterEnoughGrowthAndKeepsHeldObjects)
{
    ASSERT_NE(GetPlayerLoopSafePoint(), nullptr);
    script::Collect();
    // The first due check measures against nothing collected yet.
    CollectManagedHeapIfDue();

    script::GCHandle held = script::GCHandleNew(script::StringNew("kept"), false);
    const size_t before = script::GCUsedHeapSize();
    MakeGarbage(kManagedHeapMinimumGrowth / 4);
    EXPECT_FALSE(CollectManagedHeapIfDue());
    EXPECT_GT(script::GCUsedHeapSize(), before);

    MakeGarbage(kManagedHeapMinimumGrowth);
    PlayerLoop();
    EXPECT_LT(script::GCUsedHeapSize(), before + kManagedHeapMinimumGrowth / 8);
    script::String* kept = static_cast<script::String*>(script::GCHandleGetTarget(held));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Length(), 4);
    script::GCHandleFree(held);
}

TEST_F(ManagedHeapCollectionTest, StoppingTheRuntimeRemovesTheSafePoint)
{
    TearDown();
    EXPECT_EQ(GetPlayerLoopSafePoint(), nullptr);
    EXPECT_FALSE(CollectManagedHeapIfDue());
    SetUp();
    EXPECT_NE(GetPlayerLoopSafePoint(), nullptr);
}
