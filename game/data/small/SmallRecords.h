#pragma once
// Small records of the data layer.
//  - FloatTriple / FloatTripleData, IntFlagsData: keyed-text records (one
//    archive line each).
//  - SceneDataRecord: a binary record of a packed data asset (game binary
//    encoding, counts as unsigned 16-bit).
//  - SessionSummary / SessionSummaryHolder: a summary copied from the session
//    manager and then overridden by the server's data.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/data/JsonValue.h"
#include "game/data/KeyValueArchive.h"
#include "game/data/actions/DataObjects.h"
#include "game/data/actions/shape/ActionShapeData.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game {

class GameBinaryWriter;
class GameBinaryReader;

// Three floats, each under its own key.
struct FloatTriple {
    float x = 0;
    float y = 0;
    float z = 0;
    void Serialize(KeyValueArchive& archive);
};

class FloatTripleData final : public DataObject {
public:
    FloatTriple triple;
    static FloatTripleData FromText(NullableText text);
    // The triple's keys at the top level of the record's line.
    void Serialize(KeyValueArchive& archive) override { triple.Serialize(archive); }
};

class IntFlagsData final : public DataObject {
public:
    int32_t firstNumber = 0;
    bool firstFlag = true;
    int32_t secondNumber = 0;
    bool secondFlag = true;
    int32_t thirdNumber = 0;
    static IntFlagsData FromText(NullableText text);
    void Serialize(KeyValueArchive& archive) override;
};

struct SceneNameEntry {
    Text name;
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
    bool operator==(const SceneNameEntry&) const = default;
};

// A sub-entry of a group: an id and a fixed-point weight.
struct SceneSubEntry {
    int32_t id = 0;
    Fixed weight;
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
    bool operator==(const SceneSubEntry&) const = default;
};

struct SceneGroupEntry {
    Text name;
    std::vector<SceneSubEntry> entries;
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
    bool operator==(const SceneGroupEntry&) const = default;
};

struct SceneDataRecord {
    FixedVector3 origin;
    FixedBox bounds;
    std::vector<SceneNameEntry> names;
    std::vector<SceneGroupEntry> groups;
    // A list longer than an unsigned 16-bit count holds raises the argument
    // error before anything is written.
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
};

// What the summary takes from the session manager (the game's session
// manager implements it; tests use a recording fake).
class ISessionSummarySource {
public:
    virtual ~ISessionSummarySource() = default;
    virtual int32_t GetPlayerLevel() const = 0;
    virtual Text GetPlayerName() const = 0;
    virtual int32_t GetPlayerRank() const = 0;
    // SessionManager.GetEffectiveAmount: the base amount, plus the bonus
    // when the session's marker is the current context.
    virtual int32_t GetEffectiveAmount() const = 0;
    virtual Text GetRegionName() const = 0;
};

class SessionSummary {
public:
    // Copies, in this order, the level, the name, the rank, the effective
    // amount and the region.
    explicit SessionSummary(const ISessionSummarySource& session);
    // Overrides every value whose key the server dictionary carries; the
    // totals sit in a nested dictionary.
    void ReadJson(const JsonObject* server);

    int32_t level = 0;
    Text name;
    int32_t rank = 0;
    int32_t amount = 0;
    Text region;
    // Filled only by the server's data.
    int64_t totalScore = 0;
    int32_t totalMatches = 0;

    static constexpr const char16_t* kLevelKey = u"level";
    static constexpr const char16_t* kNameKey = u"name";
    static constexpr const char16_t* kRankKey = u"rank";
    static constexpr const char16_t* kAmountKey = u"amount";
    static constexpr const char16_t* kRegionKey = u"region";
    static constexpr const char16_t* kTotalsKey = u"totals";
    static constexpr const char16_t* kScoreKey = u"score";
    static constexpr const char16_t* kMatchesKey = u"matches";
};

class SessionSummaryHolder {
public:
    // A new summary from the session manager replaces the stored one, then
    // reads the server dictionary.
    void Refresh(const JsonObject* server, const ISessionSummarySource* session);
    const SessionSummary* get_Summary() const { return summary_.get(); }

private:
    std::unique_ptr<SessionSummary> summary_;
};

} // namespace zz::game
