#pragma once
// Small value records, keyed records and callback types of the combat
// state streams: four fixed vectors, an indexed integer triple, a keyed
// position, a skill-slot callback chain, a keyed plain text and a tracked
// object that keeps no state.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine-api/Vector3.h"
#include "game/data/BinaryRecords.h"
#include "game/network/encoding/KernelText.h"
#include "game/scene/Tracked.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game
{

class GameBinaryWriter;
class GameBinaryReader;
class KeyValueArchive;
class SkillSlot;

struct FixedQuad
{
    static constexpr const char* kLabels[4] = {"a: ", " b: ", " c: ", " d: "};
    static constexpr const char* kEnd = ";\n";

    FixedVector3 a, b, c, d;

    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
    // Replaces text by text, the indentation for indent + 1 and the four
    // labelled vectors.
    void Dump(std::string& text, int32_t indent) const;
};

// The indexed integer triple is the data layer's IntTriple (Get, Set, and
// its 12-byte little-endian image).

class PositionRecord
{
public:
    static constexpr const char16_t* kPositionKey = u"position";
    struct Holder
    {
        ZazavEngine::Vector3 position{0, 0, 0};
    };

    static PositionRecord Deserialize(NullableText text);
    void Serialize(KeyValueArchive& archive);

    Holder holder;
};

class PlainTextRecord
{
public:
    static constexpr const char16_t* kTextKey = u"text";
    static PlainTextRecord Deserialize(NullableText text);
    void Serialize(KeyValueArchive& archive);

    Text text;
};

// A chain of targets (slot, value), called in order, the earlier first.
class SkillSlotCallback
{
public:
    using Target = std::function<void(SkillSlot*, int32_t)>;
    // The handle of a begun call; its result is known at once.
    struct AsyncResult
    {
        bool completed = false;
    };

    SkillSlotCallback() = default;
    explicit SkillSlotCallback(Target target) { Combine(std::move(target)); }
    void Combine(Target target) { targets_.push_back(std::move(target)); }
    bool IsEmpty() const { return targets_.empty(); }
    // An empty chain raises the null-reference error.
    void Invoke(SkillSlot* slot, int32_t value) const;
    AsyncResult BeginInvoke(SkillSlot* slot, int32_t value) const;
    void EndInvoke(const AsyncResult& result) const;

private:
    std::vector<Target> targets_;
};

// A tracked object with nothing to save.
class EmptyTrackedObject : public TrackedObject
{
public:
    EmptyTrackedObject() = default;
    void WriteState(GameBinaryWriter&) override {}
    void ReadState(GameBinaryReader&) override {}
    void OnWorldTeardown() override { trackId = -1; }
};

} // namespace zz::game
