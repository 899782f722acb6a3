#pragma once
// The two bases of everything whose state belongs in a battle snapshot.
// TrackedObject: a plain object that registers in the object table when built
// (its id stays -1 unless the table is registering). TrackedBehaviour (alias
// SimObjectBehaviour): a script component with a 16-bit id, -1 until its
// subclass calls Register. Both write and read nothing by default; subclasses
// override WriteState and ReadState. The table's root object is a
// TrackedObject once InstallRoot has run (the scene classes' registration).
#include <cstdint>
#include <memory>

#include "engine-api/MonoBehaviour.h"
#include "game/simulation/SimObjectTable.h"

namespace zz::game
{

class TrackedObject : public ISimObject
{
public:
    TrackedObject() { Register(); }
    ~TrackedObject() override;
    TrackedObject(const TrackedObject&) = delete;
    TrackedObject& operator=(const TrackedObject&) = delete;

    int32_t Register();
    void Unregister();
    int32_t GetTrackId() const { return trackId; }

    int16_t get_SimId() const override { return static_cast<int16_t>(trackId); }
    bool get_SkipSnapshot() const override { return false; }
    void WriteState(GameBinaryWriter&) override {}
    void ReadState(GameBinaryReader&) override {}
    // The table forgets its objects: the id no longer names a slot.
    void OnWorldTeardown() override { trackId = -1; }

    // The table's root factory makes a TrackedObject.
    static void InstallRoot();

    int32_t trackId = -1;
};

class TrackedBehaviour : public ZazavEngine::MonoBehaviour, public ISimObject
{
public:
    int32_t Register();
    void Unregister();
    int32_t GetTrackId() const { return trackId; }
    script::Object* GetOwner() const { return owner; }
    void SetOwner(script::Object* value) { owner = value; }

    int16_t get_SimId() const override { return trackId; }
    bool get_SkipSnapshot() const override { return false; }
    void WriteState(GameBinaryWriter&) override {}
    void ReadState(GameBinaryReader&) override {}
    void OnWorldTeardown() override { trackId = -1; }

    script::Object* owner = nullptr;
    int16_t trackId = -1;
};
using SimObjectBehaviour = TrackedBehaviour;

} // namespace zz::game
