#pragma once
// UnitBehaviourLink joins a unit's data record, its pluggable behaviour
// (IUnitBehaviour), its collision body and the 32-byte LinkState record of
// the unit's snapshot. The unit record, the body, the collision world and the
// body lookup are small interfaces here; the units and the fixed-point
// collision implement them. SuppressStart is the process-wide switch by which
// the game flow stops behaviours from starting. No work per frame.
#include <cstdint>
#include <type_traits>

#include "game/network/encoding/GameBinary.h"
#include "game/simulation/SimObjectTable.h"

namespace zz::game
{

class UnitBehaviourLink;

// The snapshot record of a link: written and read raw.
struct LinkState
{
    int32_t behaviourKind = 0;
    int32_t stateTick = 0;
    int16_t targetId = -1;
    int16_t phase = 0;
    int32_t values[5] = {};
};
static_assert(sizeof(LinkState) == 32 && std::is_trivially_copyable_v<LinkState>);

// The unit's data record as the link sees it.
class IUnitRecord
{
public:
    virtual ~IUnitRecord() = default;
    // The unit's current state number.
    virtual int32_t GetStateNumber() const = 0;
    // The unit's side starts the link's behaviour.
    virtual void RequestStart(UnitBehaviourLink& link) = 0;

    uint8_t phase = 0; // 2 = released
    uint8_t mode = 0;
    uint8_t forcedActive = 0;
    uint8_t flagA = 0;
    uint8_t flagB = 0;
    uint8_t flagC = 0;
    uint8_t flagD = 0;
    int32_t activationTick = 0;
};

// The unit's collision body: a snapshot object of the table.
class ICollisionBody : public ISimObject
{
public:
    virtual void SetValue(int32_t value) = 0;
    virtual void SetLayer(int32_t layer) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetRegistrationIndex(int16_t index) = 0;
    // The engine's null test: false once the body was destroyed.
    virtual bool IsAlive() const = 0;
    // The body's counterpart of a whole-unit operation.
    virtual void ForwardFromUnit(int32_t operation) = 0;
};

class ICollisionWorld
{
public:
    virtual ~ICollisionWorld() = default;
    virtual int32_t GetDefaultLayer() const = 0;
};

// The game object the link sits on: where its body is found.
class IBodyLookup
{
public:
    virtual ~IBodyLookup() = default;
    virtual ICollisionBody* FindBody() = 0;
};

struct PairValue
{
    float first = 0.0f;
    float second = 0.0f;
};

class IUnitBehaviour
{
public:
    virtual ~IUnitBehaviour() = default;
    virtual int32_t GetLayer() = 0;
    virtual int32_t GetBodyValue() = 0;
    virtual PairValue GetPairValue() = 0;
    virtual bool IsActive() = 0;
    virtual void Start(void* starter) = 0;
    virtual void Stop(void* argument) = 0;
};

class UnitBehaviourLink
{
public:
    using ReleasedCallback = void (*)(void* context);

    explicit UnitBehaviourLink(IBodyLookup* owner = nullptr) : owner_(owner) {}

    // The world whose default layer a link without behaviour answers.
    static void SetCollisionWorld(ICollisionWorld* world);
    static ICollisionWorld* GetCollisionWorld();

    void Attach(IUnitRecord* unit, IUnitBehaviour* behaviour);
    void SetBehaviour(IUnitBehaviour* behaviour);
    int32_t GetLayer();
    int32_t GetBodyValue();
    PairValue GetPairValue();
    bool IsActive();
    bool IsBehaviourActive();
    void SetState(const LinkState& state);
    void Activate(void* starter);
    void Release(void* argument);
    void EnableBody();
    void DisableBody();
    void ResetBody();
    void WriteState(GameBinaryWriter& writer) const;
    void ReadState(GameBinaryReader& reader);

    uint8_t GetPhase() const;
    void SetPhase(uint8_t value);
    uint8_t GetMode() const;
    void SetMode(uint8_t value);
    uint8_t GetFlagA() const;
    void SetFlagA(uint8_t value);
    uint8_t GetFlagB() const;
    void SetFlagB(uint8_t value);
    uint8_t GetFlagC() const;
    void SetFlagC(uint8_t value);
    uint8_t GetFlagD() const;
    void SetFlagD(uint8_t value);
    void SetForcedActive(uint8_t value);
    int32_t GetActivationTick() const;
    bool IsModeTwo() const;
    bool IsStateThree() const;
    const LinkState& GetState() const { return state_; }
    void ForwardToBody(int32_t operation);
    void SetReleasedCallback(ReleasedCallback callback, void* context = nullptr);

    static bool GetSuppressStart();
    static void SetSuppressStart(bool value);

    IUnitRecord* GetUnit() const { return unit_; }
    IUnitBehaviour* GetBehaviour() const { return behaviour_; }
    ICollisionBody* GetBody() const { return body_; }

private:
    IUnitRecord& Unit() const;
    IUnitBehaviour& Behaviour() const;
    ICollisionBody& Body() const;

    LinkState state_;
    IUnitRecord* unit_ = nullptr;
    IUnitBehaviour* behaviour_ = nullptr;
    ICollisionBody* body_ = nullptr;
    IBodyLookup* owner_;
    ReleasedCallback onReleased = nullptr;
    void* onReleasedContext = nullptr;
};

} // namespace zz::game
