#pragma once
// The record of one battle's player inputs: who fought with which
// characters and, per round, the random seed and each player's input
// changes. Every record has a base form (binary, the table-record shape:
// copies share their lists) and a node form writing the same fields into a
// data-node tree. Main thread only.
#include <cstdint>
#include <vector>

#include "game/data/DataNode.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/SharedList.h"

namespace zz::game {

// One change of a player's input word; 6 bytes.
class ReplayInputChange {
public:
    ReplayInputChange() = default;
    ReplayInputChange(uint16_t tick, int32_t input) : tick_(tick), input_(input) {}
    void CopyFrom(const ReplayInputChange& other) { *this = other; }

    uint16_t get_tick() const { return tick_; }
    void set_tick(uint16_t value) { tick_ = value; }
    int32_t get_input() const { return input_; }
    void set_input(int32_t value) { input_ = value; }

    int32_t GetSize() const { return 6; }
    bool Write(GameBinaryWriter& writer) const;
    bool Read(GameBinaryReader& reader);

private:
    uint16_t tick_ = 0;
    int32_t input_ = 0;
};

// One player of the battle; 16 bytes.
class ReplayPlayerEntry {
public:
    int32_t get_player() const { return player_; }
    void set_player(int32_t value) { player_ = value; }
    int32_t get_character1() const { return character1_; }
    void set_character1(int32_t value) { character1_ = value; }
    int32_t get_character2() const { return character2_; }
    void set_character2(int32_t value) { character2_ = value; }
    int32_t get_character3() const { return character3_; }
    void set_character3(int32_t value) { character3_ = value; }

    int32_t GetSize() const { return 16; }
    bool Write(GameBinaryWriter& writer) const;
    bool Read(GameBinaryReader& reader);

private:
    int32_t player_ = 0, character1_ = 0, character2_ = 0, character3_ = 0;
};

// One player's inputs in one round, changes in ascending tick order.
class ReplayInputTrack {
public:
    // Ticks are stored in 16 bits.
    static constexpr int32_t kMaxTick = 65535;

    void CopyFrom(const ReplayInputTrack& other) { *this = other; }
    uint16_t get_endTick() const { return endTick_; }
    void set_endTick(uint16_t value) { endTick_ = value; }
    const SharedList<ReplayInputChange>& get_changes() const { return changes_; }
    SharedList<ReplayInputChange>& get_changes() { return changes_; }
    void set_changes(SharedList<ReplayInputChange> list) { changes_ = std::move(list); }

    // Appends a change; the caller keeps the ticks ascending.
    static void AddChange(ReplayInputTrack& track, int32_t tick, int32_t input);
    // The input of the last change at or before the tick; 0 before the
    // first change or without changes.
    static int32_t InputAt(const ReplayInputTrack& track, int32_t tick);

    int32_t GetSize() const { return 4 + 6 * static_cast<int32_t>(changes_.size()); }
    bool Write(GameBinaryWriter& writer) const;
    bool Read(GameBinaryReader& reader);

private:
    uint16_t endTick_ = 0;
    SharedList<ReplayInputChange> changes_;
};

class ReplayRound {
public:
    int32_t get_roundNumber() const { return roundNumber_; }
    void set_roundNumber(int32_t value) { roundNumber_ = value; }
    int32_t get_seed() const { return seed_; }
    void set_seed(int32_t value) { seed_ = value; }
    int32_t get_endTick() const { return endTick_; }
    void set_endTick(int32_t value) { endTick_ = value; }
    const SharedList<ReplayInputTrack>& get_tracks() const { return tracks_; }
    SharedList<ReplayInputTrack>& get_tracks() { return tracks_; }
    void set_tracks(SharedList<ReplayInputTrack> list) { tracks_ = std::move(list); }

    int32_t GetSize() const;
    bool Write(GameBinaryWriter& writer) const;
    bool Read(GameBinaryReader& reader);

private:
    int32_t roundNumber_ = 0, seed_ = 0, endTick_ = 0;
    SharedList<ReplayInputTrack> tracks_;
};

class BattleReplay {
public:
    int64_t get_replayId() const { return replayId_; }
    void set_replayId(int64_t value) { replayId_ = value; }
    int32_t get_replayKind() const { return replayKind_; }
    void set_replayKind(int32_t value) { replayKind_ = value; }
    int32_t get_versionValue() const { return versionValue_; }
    void set_versionValue(int32_t value) { versionValue_ = value; }
    const SharedList<ReplayPlayerEntry>& get_players() const { return players_; }
    SharedList<ReplayPlayerEntry>& get_players() { return players_; }
    void set_players(SharedList<ReplayPlayerEntry> list) { players_ = std::move(list); }
    const SharedList<ReplayRound>& get_rounds() const { return rounds_; }
    SharedList<ReplayRound>& get_rounds() { return rounds_; }
    void set_rounds(SharedList<ReplayRound> list) { rounds_ = std::move(list); }

    int32_t GetSize() const;
    bool Write(GameBinaryWriter& writer) const;
    bool Read(GameBinaryReader& reader);

private:
    int64_t replayId_ = 0;
    int32_t replayKind_ = 0, versionValue_ = 0;
    SharedList<ReplayPlayerEntry> players_;
    SharedList<ReplayRound> rounds_;
};

// ---- Node forms: the same fields as data-node values and child lists.
namespace replaykeys {
inline constexpr const char16_t* tickKey = u"tick";
inline constexpr const char16_t* inputKey = u"input";
inline constexpr const char16_t* playerKey = u"player";
inline constexpr const char16_t* character1Key = u"character1";
inline constexpr const char16_t* character2Key = u"character2";
inline constexpr const char16_t* character3Key = u"character3";
inline constexpr const char16_t* endTickKey = u"endTick";
inline constexpr const char16_t* itemsKey = u"items";
inline constexpr const char16_t* roundNumberKey = u"roundNumber";
inline constexpr const char16_t* seedKey = u"seed";
inline constexpr const char16_t* replayIdKey = u"replayId";
inline constexpr const char16_t* replayKindKey = u"replayKind";
inline constexpr const char16_t* versionValueKey = u"versionValue";
inline constexpr const char16_t* playersKey = u"players";
inline constexpr const char16_t* roundsKey = u"rounds";
// The name of each element's child in a list node.
inline constexpr const char16_t* elementName = u"item";
} // namespace replaykeys

class ReplayInputChangeNode : public ReplayInputChange, public IDataNodeSerializable {
public:
    ReplayInputChangeNode() = default;
    ReplayInputChangeNode(uint16_t tick, int32_t input) : ReplayInputChange(tick, input) {}
    explicit ReplayInputChangeNode(const ReplayInputChange& change) : ReplayInputChange(change) {}
    void ToNode(DataNode& node) const;
    void FromNode(DataNode* node);
    void Write(DataNode& node) const override { ToNode(node); }
    void Read(DataNode& node) override { FromNode(&node); }
    using ReplayInputChange::Read;
    using ReplayInputChange::Write;
};

class ReplayPlayerEntryNode : public ReplayPlayerEntry, public IDataNodeSerializable {
public:
    ReplayPlayerEntryNode() = default;
    explicit ReplayPlayerEntryNode(const ReplayPlayerEntry& entry) : ReplayPlayerEntry(entry) {}
    void ToNode(DataNode& node) const;
    void FromNode(DataNode* node);
    void Write(DataNode& node) const override { ToNode(node); }
    void Read(DataNode& node) override { FromNode(&node); }
    using ReplayPlayerEntry::Read;
    using ReplayPlayerEntry::Write;
};

class ReplayInputTrackNode : public ReplayInputTrack, public IDataNodeSerializable {
public:
    ReplayInputTrackNode() = default;
    // Its own copies of the track's changes.
    explicit ReplayInputTrackNode(const ReplayInputTrack& track);
    void ToNode(DataNode& node) const;
    void FromNode(DataNode* node);
    void Write(DataNode& node) const override { ToNode(node); }
    void Read(DataNode& node) override { FromNode(&node); }
    using ReplayInputTrack::Read;
    using ReplayInputTrack::Write;
};

class ReplayRoundNode : public ReplayRound, public IDataNodeSerializable {
public:
    ReplayRoundNode() = default;
    explicit ReplayRoundNode(const ReplayRound& round) : ReplayRound(round) {}
    void ToNode(DataNode& node) const;
    void FromNode(DataNode* node);
    void Write(DataNode& node) const override { ToNode(node); }
    void Read(DataNode& node) override { FromNode(&node); }
    using ReplayRound::Read;
    using ReplayRound::Write;
};

class BattleReplayNode : public BattleReplay, public IDataNodeSerializable {
public:
    BattleReplayNode() = default;
    explicit BattleReplayNode(const BattleReplay& replay) : BattleReplay(replay) {}
    void ToNode(DataNode& node) const;
    void FromNode(DataNode* node);
    void Write(DataNode& node) const override { ToNode(node); }
    void Read(DataNode& node) override { FromNode(&node); }
    using BattleReplay::Read;
    using BattleReplay::Write;
};

// Writes a battle's inputs as it is played: the battle recorder's side of
// the records. Ticks past 65,535 do not fit the records: the first one ends
// the round's tracks there (one warning) and later changes are dropped.
class ReplayRecorder {
public:
    using WarningSink = void (*)(const char* message);
    static constexpr const char* kTickTooLarge = "ReplayRecorder: the round is past 65535 ticks; its input tracks end there";

    struct Team {
        int32_t player = 0;
        std::vector<int32_t> characterIds;
    };
    void BeginBattle(const std::vector<Team>& teams, int32_t versionValue);
    void BeginRound(int32_t roundNumber, int32_t seed, int32_t players);
    // -1 means no input: nothing is recorded.
    void RecordTick(int32_t tick, const std::vector<int32_t>& inputs);
    void EndRound(int32_t tick);
    const BattleReplayNode& get_Replay() const { return replay_; }
    static inline WarningSink s_Warn = nullptr;

private:
    bool Fits(int32_t tick);
    BattleReplayNode replay_;
    ReplayRoundNode round_;
    std::vector<int32_t> last_;
    bool overflowed_ = false;
};

} // namespace zz::game
