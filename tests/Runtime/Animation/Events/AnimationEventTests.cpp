// Clip events reach every script behaviour of the animated game object that
// has the event's method, in component order, with the argument its one
// parameter asks for; a method of two parameters is never called.

#include <gtest/gtest.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentTestClasses.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentWorld.h"
#include "tests/support/objects/TestObjectWorld.h"

// The fixture calls this for its side effect and ignores the table it returns.
const BindingTable& GetAnimationBindings();
using sc_test::Trace;

namespace
{
// The module reads this clock through Now, so time moves only when a test assigns it.
double g_Now = 0.0;
double Now()
{
    return g_Now;
}
} // namespace

class AnimationEventTest : public ScriptComponentWorld
{
protected:
    void RegisterExtraClasses() override { RegisterAnimationModuleClasses(); }
    void SetUp() override
    {
        ScriptComponentWorld::SetUp();
        GetAnimationBindings(); // installs the delivery, as the runtime's registration does
        SetAnimationTimeSource(&Now);
        SetPlayModeFlag(true);
        g_Now = 0.0;
    }
    // Undoes the setup in reverse, so the play flag and the time source are reset before the base
    // fixture's teardown runs.
    void TearDown() override
    {
        SetPlayModeFlag(false);
        SetAnimationTimeSource(nullptr);
        ScriptComponentWorld::TearDown();
    }
    // Times are in seconds. Both number arguments are always stored, and the receiving method's
    // parameter type decides which one arrives.
    void AddEvent(AnimationClip* clip, float time, const char* name, float f = 0.0f, int32_t i = 0)
    {
        AnimationEvent e;
        e.time = time;
        e.functionName = name;
        e.floatParameter = f;
        e.intParameter = i;
        clip->GetEvents().push_back(e);
    }
};

TEST_F(AnimationEventTest, EveryBehaviourWithTheMethodIsCalledWithItsArgument)
{
    GameObject* go = NewGameObject("Fighter");
    MonoBehaviour* first = AddBehaviour(go, "Receiver");
    MonoBehaviour* second = AddBehaviour(go, "Receiver2");
    Wake(first);
    Wake(second);
    AnimationClip* clip = NewTestObject<AnimationClip>();
    clip->SetName("Attack");
    clip->SetLegacy(true);
    // All four times lie between 0 and 0.5, so the single step below passes every event.
    AddEvent(clip, 0.1f, "NoArgs");
    // Float and int are both set here and on the next event; receiving 2.5 in one and 7 in the
    // other shows the choice follows the parameter type.
    AddEvent(clip, 0.2f, "TakeFloat", 2.5f, 7);
    AddEvent(clip, 0.3f, "TakeInt", 2.5f, 7);
    AddEvent(clip, 0.4f, "TwoArgs");
    clip->AfterLoad(0);
    Animation* a = NewTestObject<Animation>();
    a->Reset();
    a->GetClips().push_back(PPtr<AnimationClip>(clip));
    go->AddComponentInternal(a);
    a->Play("Attack", 0);
    // Cleared after Play so the trace holds only what the step delivers.
    Trace().clear();
    LogCapture log;
    g_Now = 0.5;
    a->StepAnimation(0.5);

    // The first event yields two lines, one from each behaviour, before the second event is
    // delivered.
    const std::vector<std::string> expected = {"NoArgs", "NoArgs2", "TakeFloat 2.500000", "TakeInt 7"};
    EXPECT_EQ(Trace(), expected);
    // The refused event is logged once, and it adds nothing to the trace.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Failed to call AnimationEvent TwoArgs of class ScriptCacheTest.Receiver.\nThe function must have "
              "either 0 or 1 parameters and the parameter can only be: string, float, int, enum, Object and "
              "AnimationEvent.");
}
