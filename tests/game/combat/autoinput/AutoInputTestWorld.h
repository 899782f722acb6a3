/*
 * Gives the automatic-input suites a world whose answers are public fields, a scripted source for
 * random draws, and a fixture that connects both to the two teams. A test sets a field or queues a
 * draw, then runs the controller, which gets those values back through IAutoInputWorld and the
 * random hooks. The draw queues, counters and seed are static, so they outlive a single test and
 * SetUp has to reset them. The world is installed before the controller is created and withdrawn
 * after it is destroyed.
 */
#pragma once
// Two real teams of three fighters with an AutoInputController bound to
// side 0's active fighter, on a scripted automatic-input world (battle
// kind, sides, phase, tick, level objects, reach body) and scripted engine
// random draws.
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "engine-api/Random.h"
#include "game/combat/autoinput/AutoInputController.h"
#include "game/scene/autoinput/AutoInputRandom.h"
#include "game/scene/HitRecord.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "tests/game/simulation/teams/TeamTestWorld.h"

namespace autoinput_test
{
using namespace zz::game;
using namespace zz::game::combat;

class ScriptedWorld : public IAutoInputWorld
{
public:
    int32_t GetBattleKind() override { return battleKind; }
    int32_t GetLocalSide() override { return localSide; }
    int32_t GetSecondSide() override { return secondSide; }
    // Indexes roster directly, so side must be 0 or 1; a null entry stands for an empty slot.
    Unit* GetRosterUnit(int32_t side) override { return roster[static_cast<size_t>(side)]; }
    bool IsFighting() override { return fighting; }
    bool IsHeld() override { return held; }
    int32_t GetTick() override { return tick; }
    float GetDeltaTime() override { return delta; }
    Float3 GetLevelDirection() override { return direction; }
    // Appends in the order the test pushed the objects and leaves the existing content of out
    // alone.
    void CollectLevelObjects(std::vector<LevelObject>& out) override { out.insert(out.end(), objects.begin(), objects.end()); }
    int32_t GetBattleMode() override { return battleMode; }
    bool GetStageFlag() override { return stageFlag; }
    BoxCollisionBody* FindReachBody(Unit*, BoxCollisionBody*) override { return reach; }
    int32_t GetChaseLimitRaw() override { return chaseLimitRaw; }

    int32_t battleKind = 0;
    int32_t localSide = 0, secondSide = 1;
    Unit* roster[2] = {};
    bool fighting = true, held = false;
    int32_t tick = 0;
    float delta = 1.0f / 60.0f;
    Float3 direction{1.0f, 0.0f, 0.0f};
    std::vector<LevelObject> objects;
    int32_t battleMode = 2;
    bool stageFlag = false;
    BoxCollisionBody* reach = nullptr;
    int32_t chaseLimitRaw = 0;
};

// The engine's random draws, scripted: queued answers, else the minimum;
// or, once seeded, a fixed sequence of the seed. One pair of functions for
// every suite of the binary: the runtime binds an internal call once.
struct Draws
{
    static inline bool seeded = false;
    static inline uint32_t state = 1;
    static uint32_t Next()
    {
        // Unsigned overflow wraps here, which keeps the sequence the same on every platform. The
        // shift drops the low bits, which repeat after short periods in such a generator.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    static void Seed(uint32_t seed)
    {
        // Install has to come first, because it sets seeded back to false.
        Install();
        seeded = true;
        state = seed;
    }
    static inline std::deque<float> floats;
    static inline std::deque<int32_t> ints;
    static inline int32_t floatCalls = 0, intCalls = 0;
    static inline std::vector<std::pair<int32_t, int32_t>> intRanges;
    static float Range(float min, float max)
    {
        ++floatCalls;
        // A seeded draw moves in steps of a ten-thousandth of the span: remainder 2500 between 0
        // and 4 gives 1.0. A queued answer is returned as it stands, even outside the range.
        if (seeded)
            return min + (max - min) * static_cast<float>(Next() % 10000u) / 10000.0f;
        if (floats.empty())
            return min;
        float v = floats.front();
        floats.pop_front();
        return v;
    }
    static int32_t RangeInt(int32_t min, int32_t max)
    {
        ++intCalls;
        // The upper bound is exclusive: for 200 and 300 the largest result is 299. An empty or
        // reversed range gives min, which also avoids a modulo by zero.
        if (seeded)
            return max <= min ? min : min + static_cast<int32_t>(Next() % static_cast<uint32_t>(max - min));
        // Ranges are recorded for scripted draws only, while intCalls counts seeded ones too.
        intRanges.emplace_back(min, max);
        if (ints.empty())
            return min;
        int32_t v = ints.front();
        ints.pop_front();
        return v;
    }
    // Sets the AutoInputRandom hooks anew each time, because the headless battles set them to
    // null.
    static void Install()
    {
        seeded = false;
        floats.clear();
        ints.clear();
        intRanges.clear();
        floatCalls = intCalls = 0;
        script::AddInternalCall("ZazavEngine.Random::Range(System.Single,System.Single)", &Range);
        script::AddInternalCall("ZazavEngine.Random::RandomRangeInt(System.Int32,System.Int32)", &RangeInt);
        // The automatic input's own draws come from the same script.
        zz::game::AutoInputRandom::rangeFloat = [](float a, float b) { return ZazavEngine::Random::Range(a, b); };
        zz::game::AutoInputRandom::rangeInt = [](int32_t a, int32_t b) { return ZazavEngine::Random::Range(a, b); };
    }
};

class AutoInputWorld : public teams_test::TeamWorld
{
protected:
    void SetUp() override
    {
        TeamWorld::SetUp();
        Draws::Install();
        IAutoInputWorld::Install(&world);
        world.roster[0] = T(0).GetActiveUnit();
        world.roster[1] = T(1).GetActiveUnit();
        // A separate field from world.battleKind; changing one leaves the other as it was.
        battleServices.battleKind = 0;
        battleServices.level = 2;
        battleServices.tunings[2] = AutoInputTuning{35, 50, 0, 12};
        own = T(0).GetActiveUnit();
        foe = T(1).GetActiveUnit();
        Place(own, 0, 0);
        // Raw 300 is 3.00 units, so the foe starts three units to the right of the own fighter.
        Place(foe, 300, 0);
        controller = std::make_unique<AutoInputController>();
        controller->Bind(own);
        controller->ApplyLevel();
    }
    void TearDown() override
    {
        // The controller goes first, while the world and the units it was bound to still exist.
        controller.reset();
        IAutoInputWorld::Install(nullptr);
        TeamWorld::TearDown();
    }
    // Raw hundredths on the ground plane.
    static void Place(Unit* u, int32_t x, int32_t z, bool facingRight = true)
    {
        u->SetPosition(FixedVector3::FromRaw(x, 0, z));
        u->SetFacingRight(facingRight);
    }
    // Bounds are raw hundredths; the height is fixed from 0 to 100, one unit.
    static void SetBox(BoxCollisionBody* body, int32_t minX, int32_t maxX, int32_t minZ = -50, int32_t maxZ = 50)
    {
        body->state.bounds.min = FixedVector3::FromRaw(minX, 0, minZ);
        body->state.bounds.max = FixedVector3::FromRaw(maxX, 100, maxZ);
    }
    // Null when the unit's collider is not a box.
    static BoxCollisionBody* BodyOf(Unit* u) { return dynamic_cast<BoxCollisionBody*>(u->GetBodyCollider()); }
    static void SetKind(Unit* u, int32_t kind) { u->GetFrameState().actor.kind = kind; }
    // Takes whole units, unlike Place: F(3.0f, 0) is the point Place reaches with 300.
    static Float3 F(float x, float z) { return {x, 0.0f, z}; }

    ScriptedWorld world;
    Unit* own = nullptr;
    Unit* foe = nullptr;
    std::unique_ptr<AutoInputController> controller;
};

} // namespace autoinput_test
