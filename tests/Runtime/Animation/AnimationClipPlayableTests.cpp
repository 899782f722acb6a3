// The clip playable: its time step (once per frame, by speed, not while
// paused, the first-step flags), the refused duration, the event ranges of
// looping and clamped clips, and sampling a constant curve into the values
// its clip binding names while the rest falls back to defaults.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/ClipBindingSets.h"
#include "Runtime/AnimationData/MuscleClip.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Animation/RecordRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Gives each test a fresh object world and one heap-allocated node, and builds clips on request.
// The clips point at curve data held in the fixture itself, so TearDown has to destroy the test
// objects while the fixture's members are still alive.
class AnimationClipPlayableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterAnimationModuleClasses();
        FinishTestObjectWorld();
        m_Node = new AnimationClipPlayable();
    }
    void TearDown() override
    {
        // The node goes first, before the bindings and clips it may have been using. It was made
        // with plain new, so the allocator passed here must release through operator delete, as
        // Heap does.
        m_Node->DestroySelf(m_Heap);
        if (m_Bindings != nullptr)
            DestroyClipBindings(m_Bindings, m_Heap);
        DestroyAllTestObjects();
        EndTestObjectWorld();
        FreePlayableDestroyQueue();
        FreePlayableHandleRecords();
        GetPlayableConnectionPool().Shutdown();
    }
    // A muscle clip of range 0..1 with one constant curve (value 7) and an
    // event at 0.5.
    AnimationClip* Clip(bool loops)
    {
        AnimationClip* clip = NewTestObject<AnimationClip>();
        // The write brings the muscle block into being and the non-zero stored size makes it count
        // as present. GetMuscleClip is dereferenced right after, so both steps have to come before
        // it.
        cliptest::WriteRecord(clip->GetMuscle(), "ClipMuscle");
        clip->GetMuscle().SetStoredSize(1);
        clip->GetMuscleClip()->m_LoopTime = loops;
        m_Constants[0] = 7.0f;
        m_Data.m_ConstantClip.curveCount = 1;
        m_Data.m_ConstantClip.data = m_Constants;
        // Every clip made by one test shares the same m_Data and m_Constants. Changing the
        // constant for one clip changes it for the others too.
        clip->GetMuscleClip()->m_Clip = &m_Data;
        AnimationEvent e;
        e.time = 0.5f;
        e.functionName = "Hit";
        clip->GetEvents().push_back(e);
        clip->AfterLoad(0); // the range is computed afresh
        return clip;
    }
    // FrameInfo takes the current time before the last one, the reverse of this helper's
    // parameters. Frame(2, 0.0, 0.1) therefore describes frame 2 with a step of 0.1 seconds.
    static FrameInfo Frame(int id, double last, double now) { return FrameInfo{id, 0, now, last, 1.0f, 0}; }

    // Plain heap: the node came from operator new.
    struct Heap final : zuzuvoz::memory::Allocator
    {
        void* Allocate(size_t size, size_t) override { return ::operator new(size); }
        void Deallocate(void* p) override { ::operator delete(p); }
    } m_Heap;
    zuzuvoz::memory::ZuzuvozAllocator m_Animation{kMemAnimation};
    AnimationClipPlayable* m_Node = nullptr;
    zuzuvoz::Clip m_Data;
    float m_Constants[4] = {};
    ClipBindings* m_Bindings = nullptr;
};
} // namespace

// At speed 2 a step of 0.1 moves the clip by 0.2. Frame 2 is prepared twice but counts once,
// giving 0.2; frame 3 brings 0.4 and leaves 0.2 as the previous time. The paused frame 4 would
// otherwise have reached 0.6.
TEST_F(AnimationClipPlayableTest, TimeAdvancesOncePerFrameBySpeedAndNotWhilePaused)
{
    m_Node->SetClip(Clip(true));
    m_Node->SetSpeed(2.0f);
    m_Node->PrepareFrame(Frame(1, 0.0, 0.0));
    EXPECT_EQ(m_Node->GetStepState(), 0) << "a zero step is no first step";
    m_Node->PrepareFrame(Frame(2, 0.0, 0.1));
    m_Node->PrepareFrame(Frame(2, 0.0, 0.1)); // a second path in the same frame
    EXPECT_FLOAT_EQ(float(m_Node->GetTime()), 0.2f);
    EXPECT_EQ(m_Node->GetStepState(), 1);
    EXPECT_EQ(m_Node->GetStepFlags(), uint32_t(kClipStepFirst));
    m_Node->PrepareFrame(Frame(3, 0.1, 0.2));
    EXPECT_EQ(m_Node->GetStepState(), 2);
    EXPECT_EQ(m_Node->GetStepFlags(), uint32_t(kClipStepPrepared));
    EXPECT_FLOAT_EQ(m_Node->GetPreviousTime(), 0.2f);
    m_Node->SetPlayState(0);
    m_Node->PrepareFrame(Frame(4, 0.2, 0.3));
    EXPECT_FLOAT_EQ(float(m_Node->GetTime()), 0.4f);
}

TEST_F(AnimationClipPlayableTest, TheDurationComesFromTheClipAndCannotBeSet)
{
    m_Node->SetClip(Clip(false));
    EXPECT_DOUBLE_EQ(m_Node->GetDuration(), 1.0);
    // The capture must exist before the refused call, since the test counts the message as well as
    // checking that the duration stays at the clip's 1.0.
    LogCapture log;
    m_Node->SetDuration(5.0);
    EXPECT_EQ(log.Count("Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip"),
              1u);
    EXPECT_DOUBLE_EQ(m_Node->GetDuration(), 1.0);
}

TEST_F(AnimationClipPlayableTest, EventRangesFollowTheLoopAndClampAtTheEnd)
{
    const struct
    {
        bool loops;
        float from, to, start, end;
    } cases[] = {
        {true, 0.9f, 1.1f, 0.9f, 1.1f}, // the wrap adds one length
        {true, 0.2f, 0.4f, 0.2f, 0.4f},
        {false, 0.9f, 1.3f, 0.9f, 1.0f}, // past the end: the stop time
    };
    for (const auto& c : cases)
    {
        // This node lives on the stack, so the loop ends with OnDestroyNode instead of
        // DestroySelf, which would hand its address to an allocator.
        AnimationClipPlayable node;
        node.SetClip(Clip(c.loops));
        node.m_StateInfo.speedMultiplier = 1.0f;
        node.SetTime(0.0);
        node.PrepareFrame(Frame(1, 0, 0.1)); // first step
        // A second frame takes the node out of its first step, whose ranges start earlier than the
        // previous time and would spoil the expected starts.
        node.PrepareFrame(Frame(2, 0.1, 0.2));
        // Two calls are needed: the second one turns the first time into the previous time, and
        // the range runs between them. For the clamped clip, 0.9 to 1.3 is cut to 0.9 to 1.0.
        node.SetTime(c.from);
        node.SetTime(c.to);
        dynamic_array<AnimationEventRange> ranges(kMemTempAlloc);
        node.CollectEvents(ranges, 1.0f);
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_NEAR(ranges[0].startTime, c.start, 1e-5f) << c.from << " -> " << c.to;
        EXPECT_NEAR(ranges[0].endTime, c.end, 1e-5f) << c.from << " -> " << c.to;
        EXPECT_EQ(ranges[0].clipInfo.clipInstanceID, node.GetClip()->GetInstanceID());
        EXPECT_FLOAT_EQ(ranges[0].direction, 1.0f);
        // Nothing at weight 0 outside the first step.
        ranges.clear();
        node.CollectEvents(ranges, 0.0f);
        EXPECT_TRUE(ranges.empty());
        node.OnDestroyNode();
    }
}

// A single step from 0 to 0.5 leaves the node in its first step. The start must then lie below 0,
// so that an event at exactly time 0 falls inside the range, and the range is collected even at
// weight 0.
TEST_F(AnimationClipPlayableTest, TheFirstStepWidensTheStartSoAnEventThereFires)
{
    m_Node->SetClip(Clip(true));
    m_Node->m_StateInfo.speedMultiplier = 1.0f;
    m_Node->PrepareFrame(Frame(1, 0, 0.5));
    dynamic_array<AnimationEventRange> ranges(kMemTempAlloc);
    m_Node->CollectEvents(ranges, 0.0f);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_LT(ranges[0].startTime, 0.0f);
    EXPECT_FLOAT_EQ(ranges[0].endTime, 0.5f);
}

TEST_F(AnimationClipPlayableTest, SamplingWritesTheBoundValueAndDefaultsElsewhere)
{
    AnimationClip* clip = Clip(false);
    GenericBinding level;
    level.classID = 331;
    level.path = 1;
    level.attribute = 2;
    // The clip's only binding pairs with its only curve. It must be in place before
    // BuildClipBindings reads the clip, and it yields the single value slot checked below.
    clip->GetBindingConstant().genericBindings.push_back(level);
    const AnimationClip* clips[] = {clip};
    // The result is kept in the fixture rather than in a local, so TearDown frees it after the
    // node is gone, even when an assertion ends the test early.
    m_Bindings = BuildClipBindings(clips, 1, 1, nullptr, m_Heap);
    ASSERT_NE(m_Bindings, nullptr);
    const zuzuvoz::ValueArrayConstant* constant = m_Bindings->clipBindingRecord->values;
    ASSERT_EQ(constant->m_Count, 1u);
    zuzuvoz::ValueArray* defaults = zuzuvoz::CreateValueArray(constant, m_Heap);
    // The default of -1 differs from the curve's 7, so the two sources of a value can't be
    // confused.
    defaults->m_FloatValues[0] = -1;

    AnimatorEvaluationContext context{};
    context.valueConstant = constant;
    context.defaultValues = defaults;
    context.clipBindings = m_Bindings->clipBindingRecord;
    context.clipValueCounts = m_Bindings->clipValueCounts;
    BlendBuffer* out = CreateBlendBuffer(context, m_Heap);
    AvatarStepInput input{0.1f, false};
    AnimationEvaluationSettings settings{&input, false, nullptr, nullptr};
    AnimationEvaluationOutput output{out, 0};

    // Without memory the node gives defaults (nothing written).
    m_Node->Evaluate(context, settings, output);
    // A mask of 0 marks the slot as not written, which is how the node leaves it with no clip and
    // no memory. Once the clip is sampled the mask turns to 1.
    EXPECT_EQ(out->mask->m_FloatValues[0], 0);
    EXPECT_EQ(output.resultFlags, 1);

    m_Node->SetClip(clip);
    // Memory is allocated once the clip is set and the context describes the bindings; only then
    // does Evaluate sample. The curve is constant, so time 0.3 gives 7 like any other time in the
    // clip.
    m_Node->AllocateMemory(context);
    ASSERT_TRUE(m_Node->m_MemoryReady);
    m_Node->SetTime(0.3);
    m_Node->Evaluate(context, settings, output);
    EXPECT_FLOAT_EQ(out->values->m_FloatValues[0], 7.0f);
    EXPECT_EQ(out->mask->m_FloatValues[0], 1);
    dynamic_array<AnimationClip*> collected(kMemTempAlloc);
    m_Node->CollectClips(collected);
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_EQ(collected[0], clip);

    DestroyBlendBuffer(out, m_Heap);
    zuzuvoz::FreeBlock(defaults, m_Heap);
}
