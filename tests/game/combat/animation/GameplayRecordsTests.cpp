// The small records beside the combat code: the two keyed-text records, the
// clip-set cross map and the ping-pong mover.
#include <gtest/gtest.h>

#include "engine-api/Transform.h"
#include "game/combat/animation/ClipSetCrossMap.h"
#include "game/combat/animation/PingPongMover.h"
#include "game/data/small/GameplayRecords.h"
#include "game/network/encoding/KernelErrors.h"
#include "tests/game/combat/animation/AnimationTestWorld.h"

namespace anim_test
{
namespace
{

// Checks parsing with defaults, then a round trip through text and the registry.
TEST(GameplayRecordsTest, KeyedRecordsReadTheirKeysAndKeepDefaultsOtherwise)
{
    struct Case
    {
        const char16_t* text;
        float scale;
        int32_t index;
    };
    // An empty text and an unknown key both leave scale 1 and index -1. "Index:0" changes the
    // index alone, which shows that a given 0 is kept apart from the default -1.
    const Case cases[] = {
        {u"", 1.0f, -1}, {u"Other:4", 1.0f, -1}, {u"Scale:2.5,Index:3", 2.5f, 3}, {u"Index:0", 1.0f, 0}};
    for (const Case& c : cases)
    {
        Text text(c.text);
        ScaleIndexRecord r = ScaleIndexRecord::FromText(&text);
        EXPECT_EQ(r.scale, c.scale);
        EXPECT_EQ(r.index, c.index);
    }
    // A null text is accepted and gives the same defaults as an empty one.
    ScaleIndexRecord none = ScaleIndexRecord::FromText(nullptr);
    EXPECT_EQ(none.scale, 1.0f);
    EXPECT_EQ(none.index, -1);

    Text on(u"Flag:True");
    EXPECT_TRUE(FlagRecord::FromText(&on).flag);
    EXPECT_FALSE(FlagRecord::FromText(nullptr).flag);

    // Written back in key order, and made by name once registered.
    ScaleIndexRecord r;
    r.scale = 0.5f;
    r.index = 7;
    std::optional<Text> written = DataObjectRegistry::ToText(&r);
    ASSERT_TRUE(written.has_value());
    EXPECT_LT(written->find(u"Scale"), written->find(u"Index"));
    // Registered twice on purpose: the row count at the end must still be 1 for this kind.
    RegisterGameplayRecordKinds();
    RegisterGameplayRecordKinds();
    DataObjectPtr made = DataObjectRegistry::Create(ScaleIndexRecord::kKindName, &*written);
    // Only borrowed from the owning pointer above, so it is valid while that pointer lives.
    auto* back = dynamic_cast<ScaleIndexRecord*>(made.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->scale, 0.5f);
    EXPECT_EQ(back->index, 7);
    // A null text also makes an object. The temporary owner lasts until the end of this statement,
    // long enough for the comparison.
    EXPECT_NE(dynamic_cast<FlagRecord*>(DataObjectRegistry::Create(FlagRecord::kKindName, nullptr).get()), nullptr);
    int rows = 0;
    for (const DataObjectKind& k : DataObjectRegistry::Rows())
        rows += k.Name == ScaleIndexRecord::kKindName;
    EXPECT_EQ(rows, 1);
}

TEST(GameplayRecordsTest, ClipSetCrossMapFindsTheMappedClipOfTheOtherSet)
{
    // Each entry has a name and pairs of key and target name. "Ghost" names nothing in the other
    // set, which Build accepts; the lookup then gives null.
    ClipSetEntry idle{"Idle", {{"toAir", "AirIdle"}, {"toGhost", "Ghost"}}};
    ClipSetEntry run{"Run", {{"toAir", "AirRun"}}};
    ClipSetEntry airIdle{"AirIdle", {}}, airRun{"AirRun", {}}, airRunLater{"AirRun", {}};
    ClipSetCrossMap map;
    // Lookups take and return the addresses of these entries, so the entries have to outlive the
    // map's use.
    map.Build({&idle, &run}, {&airIdle, &airRun, &airRunLater});
    EXPECT_EQ(map.Lookup(&idle, "toAir"), &airIdle);
    EXPECT_EQ(map.Lookup(&run, "toAir"), &airRun); // the first of that name
    EXPECT_EQ(map.Lookup(&idle, "toGhost"), nullptr);
    EXPECT_EQ(map.Lookup(&idle, "missing"), nullptr);
    // An entry of the second set is no source, so it finds nothing even with a known key.
    EXPECT_EQ(map.Lookup(&airIdle, "toAir"), nullptr);
    EXPECT_EQ(map.Lookup(nullptr, "toAir"), nullptr);

    // A key repeated within one entry throws, and so does the same source entry listed twice. A
    // repeated name in the second set does not, as airRunLater showed above.
    ClipSetEntry twice{"Twice", {{"k", "AirIdle"}, {"k", "AirRun"}}};
    ClipSetCrossMap dupKey;
    EXPECT_THROW(dupKey.Build({&twice}, {&airIdle}), DuplicateKeyError);
    ClipSetCrossMap dupEntry;
    EXPECT_THROW(dupEntry.Build({&run, &run}, {&airRun}), DuplicateKeyError);
}

// The mover over the fake scene: a fixed frame time and rotations counted.
class PingPongMoverTest : public AnimationWorld
{
protected:
    // With a move speed of 5 this gives a step factor of 5 * 0.1 = 0.5, which the expected
    // positions rely on.
    static inline float deltaTime = 0.1f;
    static inline int rotations = 0;
    static float DeltaTime() { return deltaTime; }
    static void TransformDirection(ZazavEngine::Transform*, ZazavEngine::Vector3* in, ZazavEngine::Vector3* out)
    {
        *out = *in;
    }
    static void RotateAround(ZazavEngine::Transform*, ZazavEngine::Vector3*, float) { ++rotations; }

    void SetUp() override
    {
        AnimationWorld::SetUp();
        script::AddInternalCall("ZazavEngine.Time::get_deltaTime()", &DeltaTime);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_CALL_TransformDirection(ZazavEngine.Transform,"
                                "ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                                &TransformDirection);
        script::AddInternalCall(
            "ZazavEngine.Transform::INTERNAL_CALL_RotateAroundInternal(ZazavEngine.Transform,ZazavEngine.Vector3&,"
            "System.Single)",
            &RotateAround);
        // The counter is static and would otherwise carry over from the previous test.
        rotations = 0;
        auto* a = FakeUnitScene::NewObject("A");
        auto* b = FakeUnitScene::NewObject("B");
        auto* go = FakeUnitScene::NewObject("Mover");
        mover = FakeUnitScene::Add<PingPongMover>(go);
        mover->pointA = AnimationSceneFakes::TransformOf(a);
        mover->pointB = AnimationSceneFakes::TransformOf(b);
        mover->pointA->set_position({0, 0, 0});
        mover->pointB->set_position({10, 0, 0});
        // Starting exactly on A makes the first step predictable: from 0 halfway to 10 is 5.
        mover->get_transform()->set_position(mover->pointA->get_position());
        mover->spinAxis = {0, 1, 0};
        mover->moveSpeed = 5.0f; // half the remaining way per frame
    }
    float X() { return mover->get_transform()->get_position().x; }

    PingPongMover* mover = nullptr;
};

TEST_F(PingPongMoverTest, ClearedWhileHeadingToBItStillGoesThereAndBackBeforeStopping)
{
    // The routine is stepped by hand, and each MoveNext that returns true stands for one frame.
    script::IEnumerator routine = mover->Routine();
    ASSERT_TRUE(routine.MoveNext());
    EXPECT_FLOAT_EQ(X(), 5.0f);
    // Cleared in mid-swing, after the first step, so the loop below must end by itself once the
    // round trip is complete.
    mover->keepRunning = false;
    float furthest = X();
    int frames = 1;
    while (routine.MoveNext())
    {
        furthest = std::max(furthest, X());
        // The bound turns a routine that does not stop into a failure instead of a hang.
        ASSERT_LT(++frames, 100);
    }
    EXPECT_GE(furthest, 10.0f - mover->arriveDistance);
    EXPECT_LE(X(), mover->arriveDistance);
    // The direction has already turned toward B again when the routine ends at A.
    EXPECT_TRUE(mover->headingToB);
    // The count starts at 1 for the step before the loop. The last MoveNext, which returns false,
    // must add no rotation.
    EXPECT_EQ(rotations, frames);
}

TEST_F(PingPongMoverTest, KeepsSwingingWhileKeepRunningHolds)
{
    script::IEnumerator routine = mover->Routine();
    int arrivalsAtA = 0;
    bool wasFar = false;
    for (int i = 0; i < 60; ++i)
    {
        ASSERT_TRUE(routine.MoveNext());
        // An arrival counts only after the mover has been beyond 9, reached on the fourth step (5,
        // 7.5, 8.75, 9.375). This leaves out the start at A and keeps several frames near A from
        // counting twice.
        if (X() > 9.0f)
            wasFar = true;
        if (wasFar && X() <= mover->arriveDistance)
            ++arrivalsAtA, wasFar = false;
    }
    // Two arrivals mean it set out again after the first return, so one round trip is not enough
    // to pass.
    EXPECT_GE(arrivalsAtA, 2);
}

} // namespace
} // namespace anim_test
