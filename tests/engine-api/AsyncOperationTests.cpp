// The managed asynchronous operations: yield instructions whose first field
// is the engine's operation, given back once by the collector's finalizer.

#include <gtest/gtest.h>

#include "engine-api/AssetBundle.h"
#include "engine-api/AsyncOperation.h"
#include "tests/engine-api/EngineApiFixture.h"

namespace
{
// Counts the calls, so a second destruction of the same operation would be noticed even though the
// address stays the same.
int g_Destroyed = 0;
void* g_DestroyedPtr = nullptr;
// Notes the address before clearing it, and leaves the object in the state of an operation already
// given back.
void FakeInternalDestroy(ZazavEngine::AsyncOperation* self)
{
    ++g_Destroyed;
    g_DestroyedPtr = self->m_Ptr;
    self->m_Ptr = nullptr;
}

class AsyncOperationTest : public engine_api_test::EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        script::AddInternalCall("ZazavEngine.AsyncOperation::InternalDestroy", &FakeInternalDestroy);
        g_Destroyed = 0;
        g_DestroyedPtr = nullptr;
    }
};

TEST_F(AsyncOperationTest, EveryOperationIsAYieldInstructionWithTheAddressFirst)
{
    script::Class* yield = EngineClass("ZazavEngine", "YieldInstruction");
    ASSERT_NE(yield, nullptr);
    for (const char* name : {"AsyncOperation", "ResourceRequest", "AssetBundleRequest", "AssetBundleCreateRequest"})
    {
        script::Class* klass = EngineClass("ZazavEngine", name);
        ASSERT_NE(klass, nullptr) << name;
        EXPECT_TRUE(script::ClassDerivesFrom(klass, yield)) << name;
    }
    script::Class* operation = EngineClass("ZazavEngine", "AsyncOperation");
    EXPECT_EQ(script::ClassGetParent(operation), yield);
    script::Field* ptr = script::ClassGetField(operation, 0);
    ASSERT_NE(ptr, nullptr);
    EXPECT_STREQ(script::FieldGetName(ptr), "m_Ptr");
    // An offset equal to the header size means that no field comes before m_Ptr, so the address
    // sits at the same place in each derived operation.
    EXPECT_EQ(script::FieldGetOffset(ptr), script::kObjectHeaderSize);
    // The field is a native-sized integer and not an object reference, so the collector does not
    // follow it.
    EXPECT_EQ(script::TypeGetKind(script::FieldGetType(ptr)), script::kTypeI);
}

TEST_F(AsyncOperationTest, TheCollectorGivesAnUnfinishedOperationBackOnce)
{
    int marker = 0;
    auto* pending = static_cast<ZazavEngine::AsyncOperation*>(
        script::ObjectNew(EngineClass("ZazavEngine", "AssetBundleRequest")));
    pending->m_Ptr = &marker;
    // Given back already: nothing is left to destroy.
    auto* released = static_cast<ZazavEngine::AsyncOperation*>(
        script::ObjectNew(EngineClass("ZazavEngine", "AsyncOperation")));
    released->m_Ptr = nullptr;
    // Both variables are cleared so that they do not keep the objects alive through the collection
    // below.
    pending = nullptr;
    released = nullptr;
    script::Collect();
    // Two operations were dropped but one call is expected: the one with a null address must not
    // reach InternalDestroy.
    EXPECT_EQ(g_Destroyed, 1);
    EXPECT_EQ(g_DestroyedPtr, &marker);
    script::Collect();
    EXPECT_EQ(g_Destroyed, 1);
}
} // namespace
