// The Animation component: wrapped times, plays, fades, the queue, the
// clip-event walk, the state order and the pose's blend of states.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationPose.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Animation/RecordRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// One delivered event as DeliverForTest saw it. stateTime is read before the handler changes the
// speed, and is 0.0 when the event comes without an AnimationState.
struct Fired
{
    std::string name;
    float time;
    double stateTime;
};
// Log shared by the handler and the tests. Entries are appended in delivery order, so tests that
// check a second step clear it first and index from zero again.
std::vector<Fired> g_Fired;
// The fake clock behind Now(). It moves only when a test calls Step, which makes elapsed times
// exact and independent of the machine.
double g_Now = 0.0;
double Now()
{
    return g_Now;
}
// What a handler does when it hears an event named "Reverse".
bool DeliverForTest(AnimationEvent& event, Zazav::Component&, AnimationState* state, const AnimatorStateInfo*,
                    const AnimatorClipInfo*)
{
    // The name is copied into a std::string, so the entry stays valid after the event is gone.
    // Logging comes before the speed change below, so a reversing event is itself recorded.
    g_Fired.push_back({event.functionName.c_str(), event.time, state != nullptr ? state->GetTime() : 0.0});
    if (std::string(event.functionName.c_str()) == "Reverse" && state != nullptr)
        state->SetSpeed(-state->GetSpeed());
    return true;
}

// Fixture with a two-level hierarchy, "Fighter" with a child "Arm". Curves with an empty path move
// the object that carries the component; the path "Arm" reaches the child.
class AnimationComponentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        // The classes have to be registered between BeginTestObjectWorld and
        // FinishTestObjectWorld, and before the first object is made further down.
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        RegisterAnimationModuleClasses();
        FinishTestObjectWorld();
        SetPlayModeFlag(true);
        SetAnimationEventDelivery(&DeliverForTest);
        SetAnimationTimeSource(&Now);
        g_Now = 0.0;
        // The log is a global and outlives a test, so leftovers from an earlier test would upset
        // the size checks.
        g_Fired.clear();
        m_Object = MakeTestGameObject("Fighter");
        m_Child = MakeTestGameObject("Arm", m_Object);
    }
    void TearDown() override
    {
        // The delivery hook, the time source and the play mode flag are global state. They are
        // undone before the objects are destroyed, so teardown does not run with this suite's
        // hooks still in place.
        SetAnimationEventDelivery(nullptr);
        SetAnimationTimeSource(nullptr);
        SetPlayModeFlag(false);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // A legacy clip moving `path` along x from 0 to `to` over `length`
    // seconds (linear keys).
    AnimationClip* MakeClip(const char* name, float length = 1.0f, int wrapMode = 0, const char* path = "",
                            float to = 10.0f)
    {
        AnimationClip* clip = NewTestObject<AnimationClip>();
        clip->SetName(name);
        clip->SetLegacy(true);
        clip->SetWrapMode(wrapMode);
        Vector3Curve curve;
        curve.path = path;
        // The slope of the straight line from 0 to `to`, used as the in and out tangent of both
        // keys. With it the segment is linear, so x = to * t / length: the defaults give 5 at t =
        // 0.5, a value many tests rely on.
        const Vector3f slope(to / length, 0, 0);
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0), slope, slope));
        curve.curve.AddKey(KeyframeTpl<Vector3f>(length, Vector3f(to, 0, 0), slope, slope));
        clip->GetPositionCurves().push_back(curve);
        // The curves are edited directly, so AfterLoad runs once they are complete. The helpers
        // and tests that add curves or events afterwards call it again.
        clip->AfterLoad(0);
        return clip;
    }
    void AddEvent(AnimationClip* clip, float time, const char* name)
    {
        AnimationEvent e;
        e.time = time;
        e.functionName = name;
        // Events are appended in call order, not sorted here, so callers add them by ascending
        // time.
        clip->GetEvents().push_back(e);
        clip->AfterLoad(0);
    }
    // Builds a component from the given clips. The clip list is filled before the component is
    // attached, and a null `on` means m_Object.
    Animation* MakeAnimation(std::initializer_list<AnimationClip*> clips, GameObject* on = nullptr)
    {
        Animation* a = NewTestObject<Animation>();
        a->Reset();
        for (AnimationClip* c : clips)
            a->GetClips().push_back(PPtr<AnimationClip>(c));
        (on != nullptr ? on : m_Object)->AddComponentInternal(a);
        return a;
    }
    // One update at time t, as the hooks run it.
    static void Step(Animation* a, double t)
    {
        // The clock is set before the update, so code that asks Now() during or after the step
        // sees the same time that was passed in.
        g_Now = t;
        a->StepAnimation(t);
    }
    // Reads the local position, so a child's value is not affected by movement of its parent.
    float X(GameObject* go = nullptr) { return (go != nullptr ? go : m_Object)->GetTransform()->GetLocalPosition().x; }

    GameObject* m_Object = nullptr;
    GameObject* m_Child = nullptr;
};
} // namespace

TEST(AnimationWrapTime, EachModeWrapsAsItsTableSays)
{
    // All rows use the range 1 to 2. Mode 2 repeats: 2.25 is 0.25 past the stop and gives 1.25,
    // and 2.0 itself already gives 1.0. Mode 4 runs back and forth: 2.25 reflects to 1.75, and
    // 3.25 is on the way up again at 1.25. Modes 1 and 8 clamp, while 0 and 7 pass the time
    // through.
    struct Row
    {
        int mode;
        float t;
        float expected;
    } rows[] = {
        {0, 2.5f, 2.5f},  {0, -1.0f, -1.0f}, {1, 2.5f, 2.0f},  {1, 0.5f, 1.0f},  {8, 3.0f, 2.0f},
        {8, -4.0f, 1.0f}, {2, 2.0f, 1.0f},   {2, 2.25f, 1.25f}, {2, 0.75f, 1.75f}, {4, 2.0f, 2.0f},
        {4, 2.25f, 1.75f}, {4, 3.25f, 1.25f}, {4, 0.75f, 1.25f}, {7, 5.0f, 5.0f},  {2, 1.5f, 1.5f},
    };
    for (const Row& r : rows)
        EXPECT_FLOAT_EQ(WrapTime(r.t, 1.0f, 2.0f, r.mode), r.expected) << "mode " << r.mode << " t " << r.t;
}

TEST(AnimationWrapTime, ARangeOfNoLengthWrapsToItsStart)
{
    // Both repeating modes depend on the range's length, and a remainder by zero would give NaN.
    // The times lie below, at and above the single point of the range.
    for (int mode : {2, 4})
        for (float t : {0.5f, 1.0f, 7.0f})
        {
            const float w = WrapTime(t, 1.0f, 1.0f, mode);
            EXPECT_TRUE(std::isfinite(w));
            EXPECT_FLOAT_EQ(w, 1.0f) << "mode " << mode << " t " << t;
        }
}

TEST_F(AnimationComponentTest, PlayWithoutFadeSetsWeightOneAndStopsItsLayer)
{
    Animation* a = MakeAnimation({MakeClip("Idle"), MakeClip("Run"), MakeClip("Wave")});
    // Wave gets its own layer before anything plays, because Play with flag 0 stops only the
    // states that share the layer of the one it starts.
    a->GetState("Wave")->SetLayer(1);
    a->Play("Wave", 0);
    a->Play("Idle", 0);
    ASSERT_TRUE(a->GetState("Wave")->IsEnabled());
    a->Play("Run", 0);
    EXPECT_EQ(a->GetState("Run")->GetWeight(), 1.0f);
    EXPECT_EQ(a->GetState("Idle")->GetWeight(), 0.0f);
    EXPECT_FALSE(a->GetState("Idle")->IsEnabled());
    EXPECT_TRUE(a->GetState("Wave")->IsEnabled()) << "another layer plays on";
    // kStopAll widens the stop to other layers, so Wave ends here although Idle is on a different
    // layer.
    a->Play("Idle", Animation::kStopAll);
    EXPECT_FALSE(a->GetState("Wave")->IsEnabled());
    EXPECT_FALSE(a->GetState("Run")->IsEnabled());
    EXPECT_TRUE(a->IsPlaying("Idle"));
}

TEST_F(AnimationComponentTest, AOnceStateStopsPastItsEndAfterOneLastPose)
{
    Animation* a = MakeAnimation({MakeClip("Jump", 1.0f, 1)});
    a->Play("Jump", 0);
    Step(a, 0.5);
    EXPECT_NEAR(X(), 5.0f, 1e-4f);
    // The stop test is a strict comparison: a state exactly at its end is still playing.
    Step(a, 1.0);
    EXPECT_TRUE(a->IsPlaying()) << "time 1.0 does not exceed the range";
    // A single step does three things in order: it clamps the pose to the end (x = 10), writes it,
    // then disables the state and resets its weight and time. Resetting before the write would
    // lose the last frame.
    Step(a, 1.02);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_NEAR(X(), 10.0f, 1e-4f) << "the last frame stays on the transform";
    AnimationState* s = a->GetState("Jump");
    EXPECT_EQ(s->GetWeight(), 0.0f) << "the last pose's weight is given back";
    EXPECT_EQ(s->GetTime(), 0.0);
}

TEST_F(AnimationComponentTest, FadesRampByTheirLengthAndTheFasterOfTwoWins)
{
    Animation* a = MakeAnimation({MakeClip("Idle", 5.0f, 2)});
    // From weight 0 to 1 in 0.5 seconds is a speed of 2 per second, so 0.1 seconds later the
    // weight is 0.2.
    a->CrossFade("Idle", 0.5f, 0);
    Step(a, 0.1);
    EXPECT_NEAR(a->GetState("Idle")->GetWeight(), 0.2f, 1e-5f);
    // The new request would need (1 - 0.2) / 4 = 0.2 per second, less than the running 2, so the
    // next 0.1 seconds still add 0.2 and reach 0.4.
    a->GetState("Idle")->StartFade(false, 1.0f, 4.0f); // slower: the running speed stays
    Step(a, 0.2);
    EXPECT_NEAR(a->GetState("Idle")->GetWeight(), 0.4f, 1e-5f);
    a->GetState("Idle")->StartFade(false, 1.0f, 0.06f); // faster: (1 - 0.4) / 0.06 = 10 per second
    // 0.05 seconds at 10 per second add 0.5, from 0.4 to 0.9.
    Step(a, 0.25);
    EXPECT_NEAR(a->GetState("Idle")->GetWeight(), 0.9f, 1e-4f);
    // Unclamped, the weight would be 0.9 + 0.25 * 10 = 3.4. The exact comparison below checks that
    // it lands on the target itself.
    Step(a, 0.5);
    EXPECT_EQ(a->GetState("Idle")->GetWeight(), 1.0f) << "the fade ends on its target";
}

TEST_F(AnimationComponentTest, QueuedPlayWaitsForOnceStatesOnlyAndGoesWhenDone)
{
    Animation* a = MakeAnimation({MakeClip("Loop", 1.0f, 2), MakeClip("Hit", 1.0f, 1), MakeClip("Next", 0.5f, 1)});
    a->Play("Loop", 0);
    a->Play("Next", Animation::kQueueOthers);
    // Steps of 0.25 are exact in binary, so the loop passes each whole second precisely, and still
    // the looping state never counts as finished.
    for (double t = 0.25; t < 5.0; t += 0.25)
        Step(a, t);
    EXPECT_FALSE(a->IsPlaying("Next")) << "behind a looping state a queued play never starts";

    // The second component sits on the child, so the two do not write to the same transform.
    Animation* b = MakeAnimation({MakeClip("Hit", 1.0f, 1), MakeClip("Next", 0.5f, 1)}, m_Child);
    const double base = 10.0;
    // The first half left the clock at 4.75. Stepping to 10 before Play makes Hit start at 10,
    // which the times below are counted from.
    Step(b, base);
    b->Play("Hit", 0);
    b->Play("Next", Animation::kQueueOthers);
    Step(b, base + 0.5);
    EXPECT_FALSE(b->IsPlaying("Next"));
    // A queued play is held by a separate state with a derived name. It exists, disabled, from the
    // time of queueing, and GetParentName links it to the state it was cloned from.
    AnimationState* clone = b->GetState("Next - Queued Clone");
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetParentName(), "Next");
    // At exactly 1.0 second the queue already moves on, although a once-state by itself stops only
    // when its time exceeds the end.
    Step(b, base + 1.0);
    // IsPlaying answers for the original name while it is the clone that runs, as the next check
    // shows.
    EXPECT_TRUE(b->IsPlaying("Next")) << "starts when the once-state reaches its stop";
    EXPECT_TRUE(clone->IsEnabled());
    Step(b, base + 1.25);
    EXPECT_TRUE(b->IsPlaying("Next"));
    // The clone started at 11.0 and lasts 0.5 seconds, so 11.6 is past its end. From this step on
    // `clone` points to a destroyed object, hence the lookup by name below.
    Step(b, base + 1.6);
    EXPECT_FALSE(b->IsPlaying("Next"));
    EXPECT_EQ(b->GetState("Next - Queued Clone"), nullptr) << "a finished clone is destroyed";
}

TEST_F(AnimationComponentTest, StopDropsQueuedPlaysButKeepsTheirClones)
{
    Animation* a = MakeAnimation({MakeClip("Hit", 1.0f, 1), MakeClip("Next")});
    a->Play("Hit", 0);
    a->Play("Next", Animation::kQueueOthers);
    // Stop empties the queue, so nothing will start the clone later. The clone's state itself
    // stays in the list, disabled.
    a->Stop();
    EXPECT_EQ(a->GetQueueSize(), 0u);
    AnimationState* clone = a->GetState("Next - Queued Clone");
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->IsEnabled());
}

TEST_F(AnimationComponentTest, StatesSortByLayerThenNameDescendingFromTheFirstPose)
{
    Animation* a = MakeAnimation({MakeClip("Attack"), MakeClip("Idle"), MakeClip("Run")});
    ASSERT_EQ(a->GetStateCount(), 3);
    // Before the first pose the states keep the order of the clip list.
    EXPECT_EQ(a->GetStateAtIndex(0)->GetName(), "Attack");
    a->Play("Idle", 0);
    // The first pose sorts the states. They share one layer here, so only the descending name
    // decides, and indices taken before this step now refer to other states.
    Step(a, 0.1);
    const char* expected[] = {"Run", "Idle", "Attack"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a->GetStateAtIndex(i)->GetName(), expected[i]);
    EXPECT_EQ(a->GetStateAtIndex(3), nullptr);
    EXPECT_EQ(a->GetStateAtIndex(-1), nullptr);
}

TEST_F(AnimationComponentTest, MissingDefaultClipAndNonLegacyClipsAreReported)
{
    // The capture has to exist before the component is built, because the message about the
    // non-legacy clip is already logged during setup.
    LogCapture log;
    AnimationClip* generic = MakeClip("Generic");
    generic->SetLegacy(false);
    Animation* a = MakeAnimation({MakeClip("Idle"), generic});
    a->SetClip(PPtr<AnimationClip>(generic));
    // The non-legacy clip gets no state. It is also set as the default clip, yet its message is
    // expected once, not once for each use.
    EXPECT_EQ(a->GetStateCount(), 1);
    EXPECT_EQ(log.Count("The AnimationClip 'Generic' used by the Animation component 'Fighter' must be marked as "
                        "Legacy."),
              1u);
    EXPECT_FALSE(a->PlayDefaultAnimation(0));
    EXPECT_EQ(log.Count("Default clip could not be found in attached animations list."), 1u);
    // Play returns true even for an unknown name and only logs the problem, unlike
    // PlayDefaultAnimation above, which returns false. The return value does not prove that a
    // state started.
    EXPECT_TRUE(a->Play("Nope", 0));
    EXPECT_TRUE(log.Contains("The animation state Nope could not be played because it couldn't be found!"));
}

TEST_F(AnimationComponentTest, ALoopCrossingItsStopFiresUpToTheStopThenFromTheStart)
{
    AnimationClip* clip = MakeClip("Loop", 1.0f, 2);
    AddEvent(clip, 0.2f, "A");
    AddEvent(clip, 0.9f, "B");
    AddEvent(clip, 1.0f, "C");
    Animation* a = MakeAnimation({clip});
    a->Play("Loop", 0);
    Step(a, 0.5);
    ASSERT_EQ(g_Fired.size(), 1u);
    EXPECT_EQ(g_Fired[0].name, "A");
    g_Fired.clear();
    // The time runs from 0.5 to 1.3 and wraps to 0.3. The first walk covers 0.5 to 1.0 with the
    // stop included (B, C), the second goes from the start to 0.3 (A at 0.2).
    Step(a, 1.3);
    ASSERT_EQ(g_Fired.size(), 3u);
    EXPECT_EQ(g_Fired[0].name, "B");
    EXPECT_EQ(g_Fired[1].name, "C") << "an event at the stop fires in the first walk";
    EXPECT_EQ(g_Fired[2].name, "A");
    EXPECT_NEAR(a->GetState("Loop")->GetWrappedTime(), 0.3f, 1e-5f);
}

TEST_F(AnimationComponentTest, AHandlerReversingTheSpeedTurnsTheStateWithoutRefiring)
{
    AnimationClip* clip = MakeClip("Swing", 1.0f, 2);
    AddEvent(clip, 0.25f, "Early");
    AddEvent(clip, 0.5f, "Reverse");
    Animation* a = MakeAnimation({clip});
    a->Play("Swing", 0);
    // Both events lie within this step. The handler flips the speed at 0.5, so the rest of the
    // step up to 0.6 is dropped and the state stays at the event's time.
    Step(a, 0.6);
    ASSERT_EQ(g_Fired.size(), 2u);
    EXPECT_EQ(g_Fired[1].name, "Reverse");
    AnimationState* s = a->GetState("Swing");
    EXPECT_EQ(s->GetSpeed(), -1.0f);
    EXPECT_NEAR(s->GetWrappedTime(), 0.5f, 1e-6f) << "the state goes on from the event's time";
    EXPECT_NEAR(s->GetTime(), 0.5, 1e-6);
    g_Fired.clear();
    // The backward walk leaves out its starting point. If Reverse at 0.5 were heard again, it
    // would flip the speed once more and the state would be stuck there.
    Step(a, 0.9); // back from 0.5 to 0.2
    ASSERT_EQ(g_Fired.size(), 1u) << "the reversing event is not heard again";
    EXPECT_EQ(g_Fired[0].name, "Early");
}

TEST_F(AnimationComponentTest, LayerWeightsShareWhatIsLeftAndSumToOne)
{
    Animation* a = MakeAnimation({MakeClip("A", 1, 2), MakeClip("B", 1, 2, "", 20.0f)});
    AnimationState* sa = a->GetState("A");
    AnimationState* sb = a->GetState("B");
    AnimationState* states[] = {sa, sb};
    float w[2];
    // Weights are shared within a layer first: 0.3 and 0.3 become a half each, and a lone 0.2 on
    // the lowest layer is raised to 1. An upper layer of weight 0.25 keeps 0.25 and leaves 0.75 to
    // the layer below.
    struct Row
    {
        int layerA, layerB;
        float wa, wb, ea, eb;
    } rows[] = {
        {0, 0, 0.3f, 0.3f, 0.5f, 0.5f},
        {0, 0, 0.2f, 0.0f, 1.0f, 0.0f},
        {1, 0, 1.0f, 0.7f, 1.0f, 0.0f}, // a full upper layer takes everything
        {1, 0, 0.25f, 1.0f, 0.25f, 0.75f},
    };
    for (const Row& r : rows)
    {
        // No Play is called here, so the states are enabled by hand before their weights are used.
        for (AnimationState* s : states)
            s->SetEnabled(true);
        sa->SetLayer(r.layerA);
        sb->SetLayer(r.layerB);
        sa->SetWeight(r.wa);
        sb->SetWeight(r.wb);
        ComputeLayerWeights(states, 2, 0, -1, w); // mask 0: nobody
        EXPECT_EQ(w[0] + w[1], 0.0f);
        // Mask 3 has the bits of both states set, so both take part.
        ComputeLayerWeights(states, 2, 3, -1, w);
        EXPECT_NEAR(w[0], r.ea, 1e-6f);
        EXPECT_NEAR(w[1], r.eb, 1e-6f);
    }
}

TEST_F(AnimationComponentTest, TheUpperLayerHidesTheLowerOnlyOnItsOwnSlots)
{
    // Upper animates the arm only; Base animates the root and the arm.
    AnimationClip* base = MakeClip("Base", 1, 2, "", 10.0f);
    // The base clip holds the arm at a constant x = 1. Any share of it in the arm's result would
    // pull the value below Upper's 50.
    Vector3Curve arm;
    arm.path = "Arm";
    arm.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 0, 0)));
    arm.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 0, 0)));
    base->GetPositionCurves().push_back(arm);
    base->AfterLoad(0);
    AnimationClip* upper = MakeClip("Upper", 1, 2, "Arm", 100.0f);
    Animation* a = MakeAnimation({base, upper});
    // The layer has to change before the plays: on a shared layer, playing Upper would stop Base.
    a->GetState("Upper")->SetLayer(1);
    a->Play("Base", 0);
    a->Play("Upper", 0);
    Step(a, 0.5);
    EXPECT_NEAR(X(), 5.0f, 1e-4f) << "the root is Base's alone";
    EXPECT_NEAR(X(m_Child), 50.0f, 1e-3f) << "the arm is Upper's alone";
}

TEST_F(AnimationComponentTest, OppositeQuaternionsBlendToTheFirstAndAdditiveWeightClampsToOne)
{
    // The sine and cosine of 45 degrees, the half angle that a quaternion for 90 degrees needs.
    const float h = std::sqrt(0.5f);
    const Quaternionf q(0, h, 0, h); // 90 degrees about y
    auto rotationClip = [&](const char* name, const Quaternionf& value) {
        AnimationClip* clip = NewTestObject<AnimationClip>();
        clip->SetName(name);
        clip->SetLegacy(true);
        clip->SetWrapMode(2);
        QuaternionCurve c;
        c.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, value));
        c.curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, value));
        clip->GetRotationCurves().push_back(c);
        clip->AfterLoad(0);
        return clip;
    };
    // q and -q are the same rotation, but adding them with equal weights gives zero. The blend has
    // to flip one to the other's side first. Either sign is a correct result, so the checks below
    // compare absolute values.
    Animation* a = MakeAnimation({rotationClip("P", q), rotationClip("N", Quaternionf(-q.x, -q.y, -q.z, -q.w))});
    a->Play("P", 0);
    // Blend brings N in at full weight at once and leaves P playing; Play would have stopped P.
    a->Blend("N", 1.0f, 0.0f);
    Step(a, 0.1);
    Quaternionf r = m_Object->GetTransform()->GetLocalRotation();
    EXPECT_NEAR(std::fabs(r.y), h, 1e-5f) << "not a zero rotation";
    EXPECT_NEAR(std::fabs(r.w), h, 1e-5f);

    // An additive position state of weight 2 adds its change once.
    Animation* b = MakeAnimation({MakeClip("Move", 1, 2), MakeClip("Add", 1, 2, "", 4.0f)}, m_Child);
    b->Play("Move", 0);
    b->GetState("Add")->SetBlendMode(1);
    // Enabled directly rather than through Play, which would stop Move on the same layer.
    b->GetState("Add")->SetEnabled(true);
    b->GetState("Add")->SetWeight(2.0f);
    Step(b, 0.6); // both states were started at 0.1
    // After 0.5 seconds Move gives 5 and Add gives 4 * 0.5 = 2. An unclamped weight of 2 would
    // give 9 instead of 7.
    EXPECT_NEAR(X(m_Child), 5.0f + 2.0f, 1e-4f);
}

TEST_F(AnimationComponentTest, ThirtyThreeWeightedStatesTakeTheFullPathAndThirtyTwoTheMasked)
{
    for (int count : {32, 33})
    {
        Animation* a = NewTestObject<Animation>();
        a->Reset();
        GameObject* go = MakeTestGameObject(count == 32 ? "Many32" : "Many33");
        // Counting from 100 gives names of equal length, so their text order matches their number
        // order.
        for (int i = 0; i < count; ++i)
            a->GetClips().push_back(PPtr<AnimationClip>(MakeClip(std::string("S").append(std::to_string(100 + i)).c_str(), 1, 2)));
        go->AddComponentInternal(a);
        for (int i = 0; i < count; ++i)
        {
            AnimationState* s = a->GetStateAtIndex(i);
            // Set one by one on each state, because Play would stop the others and leave a single
            // weighted state.
            s->SetEnabled(true);
            s->SetWeight(1.0f);
        }
        // The clock is not reset between the two counts, so the step is relative to it. In both
        // rounds the states run for 0.5 seconds, and equal clips blend to 5 whatever their number.
        Step(a, g_Now + 0.5);
        // The active count is filled only on the masked path; the full path reports 0, which is
        // how the test tells the two apart.
        EXPECT_EQ(a->GetActiveStateCount(), count == 32 ? 32 : 0) << count;
        EXPECT_NEAR(X(go), 5.0f, 1e-4f) << "both paths blend alike";
    }
}

TEST(AnimationMaterialAttribute, ParsesIndexPropertyAndComponent)
{
    // Without a bracket the index is 0, and a bracket has to be followed by a dot, so "[2]_Color"
    // fails. The component is a single letter: "rx" and "q" are refused. For textures the scale
    // comes before the offset, so scale.x is 0 and offset.y is 3.
    struct Row
    {
        const char* attribute;
        bool ok;
        int index;
        const char* property;
        uint32_t type, component;
    } rows[] = {
        {"[1]._Color.a", true, 1, "_Color", 11, 3},
        {"_MainTex.offset.y", true, 0, "_MainTex", 12, 3},
        {"_MainTex.scale.x", true, 0, "_MainTex", 12, 0},
        {"_Glossiness", true, 0, "_Glossiness", 10, 0},
        {"_Color.r", true, 0, "_Color", 11, 0},
        {"_Color.rx", false, 0, "", 0, 0},
        {"[2]_Color", false, 0, "", 0, 0},
        {"_Color.q", false, 0, "", 0, 0},
    };
    for (const Row& r : rows)
    {
        int32_t index = -1;
        uint32_t word = 0;
        ASSERT_EQ(ParseMaterialAttribute(r.attribute, index, word), r.ok) << r.attribute;
        // For refused input only the return value is checked; the remaining columns of those rows
        // are fillers.
        if (!r.ok)
            continue;
        EXPECT_EQ(index, r.index) << r.attribute;
        // The word packs three fields: the type in the low 4 bits, the property ID in the next 24
        // and the component in the top 4.
        EXPECT_EQ(word & 0xF, r.type) << r.attribute;
        EXPECT_EQ(word >> 28, r.component) << r.attribute;
        // Only 24 bits of the ID fit into the word, so the expected ID is cut to the same width
        // before comparing.
        EXPECT_EQ((word >> 4) & 0xFFFFFF, uint32_t(PropertyNameToID(r.property)) & 0xFFFFFF) << r.attribute;
    }
}

TEST_F(AnimationComponentTest, ADestroyedTargetMakesThePoseRebindWithoutIt)
{
    Animation* a = MakeAnimation({MakeClip("Arm", 1, 2, "Arm")});
    a->Play("Arm", 0);
    Step(a, 0.5);
    ASSERT_EQ(a->GetBoundSlots().size(), 1u);
    EXPECT_NEAR(X(m_Child), 5.0f, 1e-4f);
    // The pose still holds a slot for the child's transform. The next step has to notice the loss
    // and bind again before it writes; m_Child must not be used after this line.
    DestroyTestHierarchy(*m_Child);
    Step(a, 0.6);
    EXPECT_EQ(a->GetBoundSlots().size(), 0u);
}

TEST_F(AnimationComponentTest, ADestroyedClipLeavesItsStatesWithoutAClip)
{
    AnimationClip* clip = MakeClip("Gone", 1, 2);
    AnimationClip* other = MakeClip("Stays", 1, 2);
    Animation* a = MakeAnimation({clip, other});
    a->Play("Gone", 0);
    Step(a, 0.5);
    EXPECT_NEAR(X(), 5.0f, 1e-4f);
    // The state still refers to the clip at this point. Destroying the clip has to clear that
    // reference, while the state itself stays in the component.
    DestroySingleObject(clip); // its state-user list is emptied without looping
    AnimationState* s = a->GetState("Gone");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetClip(), nullptr);
    // The other clip's user list still holds its one state, so only the destroyed clip's links
    // were cut.
    EXPECT_EQ(other->GetStateUsers().Size(), 1u);
    Step(a, 0.75);
    // With a live clip the position would have moved on to 7.5.
    EXPECT_NEAR(X(), 5.0f, 1e-4f) << "a state without a clip takes part in no pose";
}

TEST_F(AnimationComponentTest, AddClipUsesTheClipUnderItsOwnNameAndACopyUnderAnother)
{
    AnimationClip* clip = MakeClip("Swing", 1, 2);
    Animation* a = MakeAnimation({MakeClip("Idle")});
    ASSERT_EQ(a->GetStateCount(), 1);
    // The name equals the clip's own name, so the state refers to the clip itself and no copy is
    // made.
    a->AddClip(clip, "Swing", INT_MIN, INT_MAX, false);
    ASSERT_NE(a->GetState("Swing"), nullptr);
    EXPECT_EQ(a->GetState("Swing")->GetClip(), clip);

    a->AddClip(clip, "Swing Copy", INT_MIN, INT_MAX, false);
    AnimationState* copy = a->GetState("Swing Copy");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetClip(), clip);
    EXPECT_STREQ(copy->GetClip()->GetName(), "Swing Copy");
    // The ID is kept because the copy's pointer is no longer usable after the cleanup, while
    // looking up a stale ID yields null.
    const int32_t copyID = copy->GetClip()->GetInstanceID();
    a->Play("Swing Copy", 0);
    Step(a, 0.5);
    EXPECT_NEAR(X(), 5.0f, 1e-4f) << "the copy has the same curves";
    EXPECT_EQ(a->GetClipCount(), 3);

    // Copies made by AddClip belong to the component and are destroyed with it. The clip passed in
    // is only referenced, so it has to survive.
    a->CleanupOnDestroy();
    EXPECT_EQ(DereferenceInstanceID(copyID), nullptr) << "the copy goes with the component";
    EXPECT_NE(DereferenceInstanceID(clip->GetInstanceID()), nullptr);
}

TEST_F(AnimationComponentTest, AnimatorStepsFireTheEventsTheyPassInBothDirections)
{
    AnimationClip* clip = MakeClip("Swing");
    AddEvent(clip, 0.25f, "Lift"); // clips keep their events in time order
    AddEvent(clip, 0.5f, "Hit");
    // A looping clip of duration 1 (its muscle clip's loop flag and range).
    cliptest::WriteRecord(clip->GetMuscle(), "ClipMuscle");
    clip->GetMuscle().SetStoredSize(1);
    ASSERT_NE(clip->GetMuscleClip(), nullptr);
    clip->GetMuscleClip()->m_LoopTime = true;
    // With a duration of 1, the step bounds in the rows read directly as cycles: the event at 0.25
    // falls on 0.25, 1.25, 2.25 and so on.
    ASSERT_EQ(clip->GetAverageDuration(), 1.0f);
    Animation* animator = MakeAnimation({});
    struct Row
    {
        bool loops;
        bool reversed;
        float from, to;
        std::vector<std::string> fired;
    };
    // The start of a step is left out and its end included, in both directions, so steps that
    // follow one another fire an event on their border once. Going back from 0.5 to 0.25 skips Hit
    // and fires Lift.
    const Row rows[] = {
        {true, false, 0.9f, 2.1f, {"Lift", "Hit"}}, // 1.25 and 1.5
        {true, true, 2.1f, 0.9f, {"Hit", "Lift"}},  // the same cycles, in reverse
        {true, false, 0.2f, 0.5f, {"Lift", "Hit"}}, // from < m <= to
        {true, true, 0.5f, 0.25f, {"Lift"}},        // to <= m < from
        {true, true, 0.2f, 0.6f, {}},               // forward but marked reversed
        {true, false, 0.5f, 0.5f, {}},
        {false, false, 0.9f, 2.1f, {}},             // one cycle only without looping
        {false, false, 0.0f, 0.3f, {"Lift"}},
    };
    for (const Row& r : rows)
    {
        clip->GetMuscleClip()->m_LoopTime = r.loops;
        g_Fired.clear();
        // No AnimationState is passed, so the handler logs the event and leaves the speed alone.
        FireAnimatorClipEvents(*clip, *animator, nullptr, nullptr, r.reversed, r.from, r.to);
        std::vector<std::string> names;
        for (const Fired& f : g_Fired)
            names.push_back(f.name);
        // Comparing whole vectors checks the firing order as well as which events fired.
        EXPECT_EQ(names, r.fired) << r.from << " -> " << r.to << (r.reversed ? " reversed" : "");
    }
}
