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

struct IntTriple
{
    int32_t values[3] = {};

    // 0 for an index outside 0..2.
    int32_t Get(int32_t index) const { return index >= 0 && index < 3 ? values[index] : 0; }
    // An index outside 0..2 changes nothing.
    void Set(int32_t index, int32_t value)
    {
        if (index >= 0 && index < 3) values[index] = value;
    }
    // The 12-byte image at the stream position.
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
};
static_assert(sizeof(IntTriple) == 12 && std::is_trivially_copyable_v<IntTriple>);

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
