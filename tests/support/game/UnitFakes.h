/*
 * Surrounds a unit link with a unit, a body, a world and a behaviour that can be steered by
 * fields. Unit, body and behaviour write to one shared CallLog, so a suite can check the order of
 * calls across them. They hold it by reference, so the log must outlive them.
 */
#pragma once
// Recording fakes of the unit record, the collision body and world and a
// behaviour, for the unit link's suites until units and collision land.
#include <string>
#include <vector>

#include "game/network/link/UnitBehaviourLink.h"

namespace game_test
{

struct CallLog
{
    std::vector<std::string> calls;
    void Add(const std::string& c) { calls.push_back(c); }
};

class FakeUnitRecord : public zz::game::IUnitRecord
{
public:
    explicit FakeUnitRecord(CallLog& log) : log_(log) {}
    int32_t GetStateNumber() const override { return stateNumber; }
    void RequestStart(zz::game::UnitBehaviourLink&) override { log_.Add("unit.RequestStart"); }
    int32_t stateNumber = 0;

private:
    CallLog& log_;
};

// Acts as its own lookup: FindBody returns this object, so the link finds the same body the suite
// inspects. The registration index is kept in a field, -1 until set, and is not logged.
class FakeBody : public zz::game::ICollisionBody, public zz::game::IBodyLookup
{
public:
    explicit FakeBody(CallLog& log) : log_(log) {}
    int16_t get_SimId() const override { return index; }
    void WriteState(zz::game::GameBinaryWriter&) override {}
    void ReadState(zz::game::GameBinaryReader&) override {}
    void SetValue(int32_t v) override { log_.Add("body.SetValue " + std::to_string(v)); }
    void SetLayer(int32_t v) override { log_.Add("body.SetLayer " + std::to_string(v)); }
    void SetEnabled(bool e) override { log_.Add(std::string("body.SetEnabled ") + (e ? "1" : "0")); }
    void SetRegistrationIndex(int16_t i) override { index = i; }
    bool IsAlive() const override { return alive; }
    void ForwardFromUnit(int32_t op) override { log_.Add("body.Forward " + std::to_string(op)); }
    zz::game::ICollisionBody* FindBody() override { return this; }

    int16_t index = -1;
    bool alive = true;

private:
    CallLog& log_;
};

class FakeWorld : public zz::game::ICollisionWorld
{
public:
    int32_t GetDefaultLayer() const override { return defaultLayer; }
    int32_t defaultLayer = 9;
};

class FakeBehaviour : public zz::game::IUnitBehaviour
{
public:
    explicit FakeBehaviour(CallLog& log) : log_(log) {}
    // Differs from the world's default layer of 9, so a logged "body.SetLayer 4" shows that the
    // behaviour's layer was used.
    int32_t GetLayer() override { return 4; }
    int32_t GetBodyValue() override { return 77; }
    zz::game::PairValue GetPairValue() override { return {1.5f, 2.5f}; }
    // Start and Stop only log; the suite changes active itself.
    bool IsActive() override { return active; }
    void Start(void*) override { log_.Add("behaviour.Start"); }
    void Stop(void*) override { log_.Add("behaviour.Stop"); }
    bool active = false;

private:
    CallLog& log_;
};

} // namespace game_test
