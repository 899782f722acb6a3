// ZazavEngine.CullingGroup over the real bindings and the engine's native
// culling groups: the engine's event dispatch reaches the state-changed
// delegate event by event, and Dispose frees the native group once.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/CullingGroup.h"
#include "engine-api/CullingGroup.h"
#include "tests/engine-api/EngineApiFixture.h"

namespace
{
using engine_api_test::EngineApiTest;
using engine_api_test::Raised;

// Events are stored by value, so the checks do not depend on the event array after the dispatch.
std::vector<ZazavEngine::CullingGroupEvent> g_Delivered;
void OnStateChanged(ZazavEngine::CullingGroupEvent e)
{
    g_Delivered.push_back(e);
}

class CullingGroupApiTest : public EngineApiTest
{
protected:
    ZazavEngine::CullingGroup* NewGroup()
    {
        // Pairs a managed object with a native group directly, without running the managed
        // constructor. The test has to call Dispose, which frees the native group.
        auto* group = NewObject<ZazavEngine::CullingGroup>();
        group->m_Ptr = CreateCullingGroup();
        return group;
    }
};

TEST_F(CullingGroupApiTest, SendEventsCallsTheDelegateOncePerEventInOrder)
{
    g_Delivered.clear();
    ZazavEngine::CullingGroup* group = NewGroup();
    // The values are the index, the previous state and the new state, so the first event goes from
    // 0x00 to 0x81 and the second from 0x81 to 0x02.
    const ::CullingGroupEvent events[] = {{3, 0x00, 0x81, {}}, {7, 0x81, 0x02, {}}};
    // Without a delegate, or with no events, nothing happens.
    ZazavEngine::CullingGroup::SendEvents(group, const_cast<::CullingGroupEvent*>(events), 2);
    group->set_onStateChanged(script::DelegateFromFunctionPointer(
        EngineClass("ZazavEngine", "CullingGroup/StateChanged"), reinterpret_cast<const void*>(&OnStateChanged)));
    ZazavEngine::CullingGroup::SendEvents(group, const_cast<::CullingGroupEvent*>(events), 0);
    EXPECT_TRUE(g_Delivered.empty());

    ZazavEngine::CullingGroup::SendEvents(group, const_cast<::CullingGroupEvent*>(events), 2);
    ASSERT_EQ(g_Delivered.size(), 2u);
    EXPECT_EQ(g_Delivered[0].m_Index, 3);
    EXPECT_EQ(g_Delivered[0].m_ThisState, 0x81);
    EXPECT_EQ(g_Delivered[1].m_Index, 7);
    EXPECT_EQ(g_Delivered[1].m_PrevState, 0x81);
    // A null group raises even though a group without a delegate is quietly ignored.
    script::Object* raised =
        Raised([&] { ZazavEngine::CullingGroup::SendEvents(nullptr, const_cast<::CullingGroupEvent*>(events), 2); });
    EXPECT_EQ(engine_api_test::ClassNameOf(raised), "System.NullReferenceException");
    group->Dispose();
}

TEST_F(CullingGroupApiTest, DisposeFreesTheNativeGroupOnce)
{
    // Measured first and compared relatively, since other groups may be active in the process.
    const int before = GetActiveCullingGroupCount();
    ZazavEngine::CullingGroup* group = NewGroup();
    // Activation makes the group show up in the count, so its release can be observed: before + 1
    // here, and back to before once Dispose has run.
    SetCullingGroupActive(*static_cast<::CullingGroup*>(group->m_Ptr), true);
    EXPECT_EQ(GetActiveCullingGroupCount(), before + 1);
    group->Dispose();
    EXPECT_EQ(group->m_Ptr, nullptr);
    EXPECT_EQ(GetActiveCullingGroupCount(), before);
    group->Dispose(); // an address of 0 frees nothing
    // The name with an empty argument list has to resolve to the same binding as the bare name.
    EXPECT_EQ(script::ResolveInternalCall("ZazavEngine.CullingGroup::FinalizerFailure()"),
              script::ResolveInternalCall("ZazavEngine.CullingGroup::FinalizerFailure"));
}
} // namespace
