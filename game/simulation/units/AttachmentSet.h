#pragma once
// The fighter's attachments (props and effects shown and hidden during a
// battle): found under the fighter once, addressed by object name, driven by
// the unit's show, activate and hide messages and part of its snapshot. The
// unit calls this class its attachment group.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "game/scene/Tracked.h"

namespace zz::game
{

class Unit;
class GameBinaryWriter;
class GameBinaryReader;

// One attachment behaviour under the fighter.
class UnitAttachment : public ZazavEngine::MonoBehaviour
{
public:
    virtual void SetUp(int32_t unitId) { this->unitId = unitId; }
    virtual void Show(bool on, const void*) { shown = on; }
    virtual void Activate(bool on);
    virtual bool IsEnabled() const { return enabledFlag; }
    virtual void Capture() {}
    virtual void Restore() {}
    virtual void Tick() {}
    // The object name the set addresses it by (the engine's name when unset).
    const std::string& GetName();

    std::string name;
    int32_t unitId = -1;
    int32_t stateValue = 0;
    bool enabledFlag = false;
    bool shown = false;
};

// The active attachment, shown by message: a tracked record by name.
class ActiveAttachment : public TrackedObject
{
public:
    explicit ActiveAttachment(std::string name) : name(std::move(name)) {}
    std::string name;
};

// Message payloads of the three known kinds.
struct AttachmentMessage
{
    virtual ~AttachmentMessage() = default;
    std::string name;
};
struct AttachmentShowMessage : AttachmentMessage
{
};
struct AttachmentActivateMessage : AttachmentMessage
{
};
struct AttachmentHideMessage : AttachmentMessage
{
};

// The part of the fighter's animation component that holds the active record.
class IActiveAttachmentHolder
{
public:
    virtual ~IActiveAttachmentHolder() = default;
    virtual void SetActiveAttachment(ActiveAttachment* record) = 0;
};

class AttachmentSet : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr uint32_t kShowMessage = 0xF1CD9BA4u;
    static constexpr uint32_t kActivateMessage = 0xE3B09A38u;
    static constexpr uint32_t kHideMessage = 0x829A6141u;
    static constexpr uint16_t kNoActive = 65535;
    static constexpr const char* kMissingWarning = "AttachmentSet: no attachment named ";

    void Awake();
    // Attachments under the game object, inactive ones included.
    void Collect(Unit* unit);
    // The same from a given list (engine order).
    void CollectFrom(Unit* unit, const std::vector<UnitAttachment*>& found);
    bool HandleMessage(uint32_t kind, const AttachmentMessage* payload);
    void Show(const std::string& name, bool on, const void* payload);
    void SetActive(const std::string& name, bool on);
    UnitAttachment* Find(const std::string& name);
    bool AnyEnabled() const;
    void Reset();
    void Write(GameBinaryWriter& writer);
    void Read(GameBinaryReader& reader);
    void Restore();
    void Capture();
    void Tick();
    // The attachments' ids in the state tracking.
    void AssignIds() {}
    void ReleaseIds() {}

    // The simulation object's id slot the set mirrors the active id into.
    void BindActiveId(int16_t* slot) { activeId = slot != nullptr ? slot : &ownActiveId; }
    int16_t GetActiveId() const { return *activeId; }
    const std::vector<UnitAttachment*>& GetAttachments() const { return attachments; }
    ActiveAttachment* GetActive() const { return active; }

    // The launch configuration's switch: snapshots leave the set out.
    static inline bool skipSnapshots = false;

    IActiveAttachmentHolder* animationHolder = nullptr;
    std::vector<UnitAttachment*> attachments;
    ActiveAttachment* active = nullptr;

private:
    std::vector<std::unique_ptr<ActiveAttachment>> records_;
    int16_t ownActiveId = -1;
    int16_t* activeId = &ownActiveId;
};
using UnitAttachmentGroup = AttachmentSet;
using UnitVisualSet = AttachmentSet;

} // namespace zz::game
