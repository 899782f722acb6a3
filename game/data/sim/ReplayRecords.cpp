/*
 * Records the players' inputs as changes only, and stores replays in two forms: a compact binary
 * one and a tree of keyed nodes. Recording runs BeginBattle, then BeginRound, RecordTick and
 * EndRound for each round; a round joins the replay only at EndRound. The binary form carries no
 * field names, so each Read must take the fields in exactly the order and width its Write gave
 * them. The node form finds values by key, and its nested lists go through one shared helper.
 */
#include "game/data/sim/ReplayRecords.h"

#include <algorithm>
#include <cstdio>

namespace zz::game {

namespace {
// Appends `count` elements after those held; a count below the held number
// is refused (false) before anything changes.
template <class T> bool ReadReplayList(GameBinaryReader& reader, SharedList<T>& list) {
    const uint16_t count = reader.ReadUInt16();
    // A fresh list holds nothing, so every count passes; a list that already holds 3 refuses a
    // count of 2.
    if (count < list.size()) return false;
    std::vector<T> read;
    read.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        T element;
        // The element that failed is dropped; only those read completely before it are kept.
        if (!element.Read(reader)) {
            // What was read before the failure stays, as every record read does.
            for (T& e : read) list.push_back(std::move(e));
            return false;
        }
        read.push_back(std::move(element));
    }
    list.reserve(list.size() + count);
    for (T& e : read) list.push_back(std::move(e));
    return true;
}

template <class T> bool WriteReplayList(GameBinaryWriter& writer, const SharedList<T>& list) {
    // The count goes first, since the reader has no other way to know where the list ends. An
    // empty list is just a count of 0.
    writer.WriteUInt16(static_cast<uint16_t>(list.size()));
    for (const T& element : list)
        if (!element.Write(writer)) return false;
    // Reached only when every element was written. After a failure the count and the earlier
    // elements are already in the output.
    return true;
}

// Adds up the elements alone. The two bytes of the count are part of the fixed number in each
// caller's GetSize.
template <class T> int32_t ReplayListSize(const SharedList<T>& list) {
    int32_t size = 0;
    for (const T& element : list) size += element.GetSize();
    return size;
}

// A list of a node form: each element a child of the list's node, written
// and read by the element's node form.
template <class NodeForm> struct NodeList {
    template <class T> static void ToNode(DataNode& node, TextView key, const SharedList<T>& list) {
        DataNodeRef listNode = node.AddChild(key);
        // The lists hold plain records, so each one is wrapped in its node form just for this
        // call.
        for (const T& element : list) NodeForm(element).ToNode(*listNode->AddChild(replaykeys::elementName));
    }

    template <class T> static SharedList<T> FromNode(DataNode& node, TextView key) {
        SharedList<T> list;
        DataNodeRef listNode = node.FindChild(key);
        // A missing list node reads as an empty list, not as an error.
        if (!listNode) return list;
        for (const DataNodeRef& child : listNode->Children()) {
            NodeForm element;
            element.FromNode(child.get());
            list.push_back(static_cast<const T&>(element));
        }
        return list;
    }
};

// Each FromNode goes through here before it sets a field, so a null node raises the error and
// leaves the record as it was.
DataNode& Checked(DataNode* node) {
    if (node == nullptr) throw NullReferenceError("replay record: no node to read");
    return *node;
}
} // namespace

// The comma operator runs both writes in order, tick first, and yields the final true.
bool ReplayInputChange::Write(GameBinaryWriter& writer) const { return writer.WriteUInt16(tick_), writer.WriteInt32(input_), true; }
bool ReplayInputChange::Read(GameBinaryReader& reader) {
    tick_ = reader.ReadUInt16();
    input_ = reader.ReadInt32();
    return true;
}

bool ReplayPlayerEntry::Write(GameBinaryWriter& writer) const {
    writer.WriteInt32(player_);
    writer.WriteInt32(character1_);
    writer.WriteInt32(character2_);
    writer.WriteInt32(character3_);
    return true;
}
bool ReplayPlayerEntry::Read(GameBinaryReader& reader) {
    player_ = reader.ReadInt32();
    character1_ = reader.ReadInt32();
    character2_ = reader.ReadInt32();
    character3_ = reader.ReadInt32();
    return true;
}

// The tick is stored in 16 bits, so the recorder checks it with Fits first. Changes must be added
// in rising tick order, because InputAt searches them by halving.
void ReplayInputTrack::AddChange(ReplayInputTrack& track, int32_t tick, int32_t input) {
    track.changes_.push_back(ReplayInputChangeNode(static_cast<uint16_t>(tick), input));
}

int32_t ReplayInputTrack::InputAt(const ReplayInputTrack& track, int32_t tick) {
    const auto& changes = track.changes_;
    // Finds the first change after the tick; the one before it is in force. With input 5 from tick
    // 3 and 7 from tick 10, tick 9 gives 5, tick 10 gives 7 and tick 2 gives 0. Of several changes
    // at one tick the last wins.
    auto it = std::upper_bound(changes.begin(), changes.end(), tick,
                               [](int32_t t, const ReplayInputChange& c) { return t < static_cast<int32_t>(c.get_tick()); });
    return it == changes.begin() ? 0 : std::prev(it)->get_input();
}

bool ReplayInputTrack::Write(GameBinaryWriter& writer) const {
    writer.WriteUInt16(endTick_);
    return WriteReplayList(writer, changes_);
}
bool ReplayInputTrack::Read(GameBinaryReader& reader) {
    endTick_ = reader.ReadUInt16();
    return ReadReplayList(reader, changes_);
}

// 14 is three 4-byte numbers and the 2-byte track count.
int32_t ReplayRound::GetSize() const { return 14 + ReplayListSize(tracks_); }
bool ReplayRound::Write(GameBinaryWriter& writer) const {
    writer.WriteInt32(roundNumber_);
    writer.WriteInt32(seed_);
    writer.WriteInt32(endTick_);
    return WriteReplayList(writer, tracks_);
}
bool ReplayRound::Read(GameBinaryReader& reader) {
    roundNumber_ = reader.ReadInt32();
    seed_ = reader.ReadInt32();
    endTick_ = reader.ReadInt32();
    return ReadReplayList(reader, tracks_);
}

// 20 is one 8-byte id, two 4-byte numbers and two 2-byte counts, so it is the full size of an
// empty replay.
int32_t BattleReplay::GetSize() const { return 20 + ReplayListSize(players_) + ReplayListSize(rounds_); }
bool BattleReplay::Write(GameBinaryWriter& writer) const {
    writer.WriteInt64(replayId_);
    writer.WriteInt32(replayKind_);
    writer.WriteInt32(versionValue_);
    return WriteReplayList(writer, players_) && WriteReplayList(writer, rounds_);
}
bool BattleReplay::Read(GameBinaryReader& reader) {
    replayId_ = reader.ReadInt64();
    replayKind_ = reader.ReadInt32();
    versionValue_ = reader.ReadInt32();
    // The rounds are tried only after the players were read in full, as their start is unknown
    // otherwise.
    return ReadReplayList(reader, players_) && ReadReplayList(reader, rounds_);
}

// ---- Node forms.
using namespace replaykeys;

void ReplayInputChangeNode::ToNode(DataNode& node) const {
    DataNode::SetValue(node, tickKey, static_cast<int32_t>(get_tick()));
    DataNode::SetValue(node, inputKey, get_input());
}
void ReplayInputChangeNode::FromNode(DataNode* node) {
    DataNode& n = Checked(node);
    set_tick(static_cast<uint16_t>(DataNode::ReadValue<int32_t>(n, tickKey, 0)));
    set_input(DataNode::ReadValue<int32_t>(n, inputKey, 0));
}

void ReplayPlayerEntryNode::ToNode(DataNode& node) const {
    DataNode::SetValue(node, playerKey, get_player());
    DataNode::SetValue(node, character1Key, get_character1());
    DataNode::SetValue(node, character2Key, get_character2());
    DataNode::SetValue(node, character3Key, get_character3());
}
void ReplayPlayerEntryNode::FromNode(DataNode* node) {
    DataNode& n = Checked(node);
    set_player(DataNode::ReadValue<int32_t>(n, playerKey, 0));
    set_character1(DataNode::ReadValue<int32_t>(n, character1Key, 0));
    set_character2(DataNode::ReadValue<int32_t>(n, character2Key, 0));
    set_character3(DataNode::ReadValue<int32_t>(n, character3Key, 0));
}

ReplayInputTrackNode::ReplayInputTrackNode(const ReplayInputTrack& track) {
    set_endTick(track.get_endTick());
    SharedList<ReplayInputChange> own;
    // Fills a new list from the track's changes instead of taking over the track's own list.
    for (const ReplayInputChange& c : track.get_changes()) own.push_back(ReplayInputChangeNode(c));
    set_changes(std::move(own));
}
void ReplayInputTrackNode::ToNode(DataNode& node) const {
    DataNode::SetValue(node, endTickKey, static_cast<int32_t>(get_endTick()));
    NodeList<ReplayInputChangeNode>::ToNode(node, itemsKey, get_changes());
}
void ReplayInputTrackNode::FromNode(DataNode* node) {
    DataNode& n = Checked(node);
    set_endTick(static_cast<uint16_t>(DataNode::ReadValue<int32_t>(n, endTickKey, 0)));
    set_changes(NodeList<ReplayInputChangeNode>::template FromNode<ReplayInputChange>(n, itemsKey));
}

void ReplayRoundNode::ToNode(DataNode& node) const {
    DataNode::SetValue(node, roundNumberKey, get_roundNumber());
    DataNode::SetValue(node, seedKey, get_seed());
    DataNode::SetValue(node, endTickKey, get_endTick());
    // The same items key holds the changes inside a track; the two do not clash because each sits
    // under its own parent node.
    NodeList<ReplayInputTrackNode>::ToNode(node, itemsKey, get_tracks());
}
void ReplayRoundNode::FromNode(DataNode* node) {
    DataNode& n = Checked(node);
    set_roundNumber(DataNode::ReadValue<int32_t>(n, roundNumberKey, 0));
    set_seed(DataNode::ReadValue<int32_t>(n, seedKey, 0));
    set_endTick(DataNode::ReadValue<int32_t>(n, endTickKey, 0));
    set_tracks(NodeList<ReplayInputTrackNode>::template FromNode<ReplayInputTrack>(n, itemsKey));
}

void BattleReplayNode::ToNode(DataNode& node) const {
    DataNode::SetValue(node, replayIdKey, get_replayId());
    DataNode::SetValue(node, replayKindKey, get_replayKind());
    DataNode::SetValue(node, versionValueKey, get_versionValue());
    NodeList<ReplayPlayerEntryNode>::ToNode(node, playersKey, get_players());
    NodeList<ReplayRoundNode>::ToNode(node, roundsKey, get_rounds());
}
void BattleReplayNode::FromNode(DataNode* node) {
    DataNode& n = Checked(node);
    set_replayId(DataNode::ReadValue<int64_t>(n, replayIdKey, 0));
    set_replayKind(DataNode::ReadValue<int32_t>(n, replayKindKey, 0));
    set_versionValue(DataNode::ReadValue<int32_t>(n, versionValueKey, 0));
    set_players(NodeList<ReplayPlayerEntryNode>::template FromNode<ReplayPlayerEntry>(n, playersKey));
    set_rounds(NodeList<ReplayRoundNode>::template FromNode<ReplayRound>(n, roundsKey));
}

// ---- Recording.

void ReplayRecorder::BeginBattle(const std::vector<Team>& teams, int32_t versionValue) {
    // Starts from an empty replay, so whatever was recorded before must have been taken out by
    // now.
    replay_ = BattleReplayNode();
    replay_.set_versionValue(versionValue);
    for (const Team& team : teams) {
        ReplayPlayerEntry entry;
        entry.set_player(team.player);
        // Missing characters become 0: ids 12 and 15 are stored as 12, 15, 0. Any beyond the third
        // are left out.
        auto id = [&](size_t i) { return i < team.characterIds.size() ? team.characterIds[i] : 0; };
        entry.set_character1(id(0));
        entry.set_character2(id(1));
        entry.set_character3(id(2));
        replay_.get_players().push_back(entry);
    }
    last_.assign(teams.size(), -1);
}

void ReplayRecorder::BeginRound(int32_t roundNumber, int32_t seed, int32_t players) {
    // A round that was begun but not ended is dropped here.
    round_ = ReplayRoundNode();
    round_.set_roundNumber(roundNumber);
    round_.set_seed(seed);
    for (int32_t i = 0; i < players; ++i) round_.get_tracks().push_back(ReplayInputTrackNode());
    // No recorded input is ever -1, so each player's first real input counts as a change, even 0.
    // The max keeps a negative player count from turning into a huge size.
    last_.assign(static_cast<size_t>(std::max(players, 0)), -1);
    overflowed_ = false;
}

// Warns once per round, through the installed hook or else on stderr; BeginRound clears the flag
// again.
bool ReplayRecorder::Fits(int32_t tick) {
    if (tick <= ReplayInputTrack::kMaxTick) return true;
    if (!overflowed_) {
        if (s_Warn)
            s_Warn(kTickTooLarge);
        else
            std::fprintf(stderr, "%s\n", kTickTooLarge);
    }
    overflowed_ = true;
    return false;
}

void ReplayRecorder::RecordTick(int32_t tick, const std::vector<int32_t>& inputs) {
    if (!Fits(tick)) return;
    auto& tracks = round_.get_tracks();
    // Stops at the shortest of the three lists, so surplus inputs are ignored.
    for (size_t p = 0; p < inputs.size() && p < tracks.size() && p < last_.size(); ++p) {
        // An input of -1 is skipped without touching the last value, so 4, -1, 4 records a single
        // change.
        if (inputs[p] == -1 || inputs[p] == last_[p]) continue;
        last_[p] = inputs[p];
        ReplayInputTrack::AddChange(tracks[p], tick, inputs[p]);
    }
}

void ReplayRecorder::EndRound(int32_t tick) {
    // A round that ran too long is still closed, at the largest tick a track can hold.
    const uint16_t end = static_cast<uint16_t>(Fits(tick) ? tick : ReplayInputTrack::kMaxTick);
    for (ReplayInputTrack& track : round_.get_tracks()) {
        track.set_endTick(end);
        // Closes the track with input 0, so InputAt gives 0 from the end tick on, even when
        // another change was recorded at that same tick.
        ReplayInputTrack::AddChange(track, end, 0);
    }
    round_.set_endTick(end);
    replay_.get_rounds().push_back(round_);
    // Leaves no tracks behind, so RecordTick stores nothing until the next BeginRound.
    round_ = ReplayRoundNode();
    std::fill(last_.begin(), last_.end(), -1);
}

} // namespace zz::game
