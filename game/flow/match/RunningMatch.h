#pragma once
// A match still running on the server, as its running-match answer gives
// it: the match's values and participants (RunningMatchInfo) and its input
// log (InputLogRecord), carried as standard base64 text of the game's
// binary encoding. RunningMatchLog decodes it for the rejoin replay;
// InputLogWriter (Rejoin.h) writes the same record during a live match.
//
// The log's binary layout (little-endian, 16-bit counts):
//   participants: count, then per entry index, three progress values
//   rounds: count, then per round match number, seed, end tick,
//     sides: count, then per side last tick,
//       changes: count, then per change tick, word
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/data/JsonValue.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/match/MatchContext.h"

namespace zz::game
{
class GameBinaryWriter;
class GameBinaryReader;

struct InputLogChange
{
    int32_t tick = 0;
    int32_t word = 0;
    int32_t GetSize() const { return 8; }
    bool Write(GameBinaryWriter& w) const;
    bool Read(GameBinaryReader& r);
    bool operator==(const InputLogChange&) const = default;
};

// One participant's changes in a round, in tick order.
struct InputLogSide
{
    int32_t lastTick = 0;
    std::vector<InputLogChange> changes;
    int32_t GetSize() const;
    bool Write(GameBinaryWriter& w) const;
    bool Read(GameBinaryReader& r);
    bool operator==(const InputLogSide&) const = default;
};

struct InputLogRound
{
    int32_t matchNumber = 0;
    int32_t seed = 0;
    int32_t endTick = 0;
    std::vector<InputLogSide> sides;
    int32_t GetSize() const;
    bool Write(GameBinaryWriter& w) const;
    bool Read(GameBinaryReader& r);
    bool operator==(const InputLogRound&) const = default;
};

struct InputLogParticipant
{
    int32_t index = 0;
    std::array<int32_t, 3> progress{};
    int32_t GetSize() const { return 16; }
    bool Write(GameBinaryWriter& w) const;
    bool Read(GameBinaryReader& r);
    bool operator==(const InputLogParticipant&) const = default;
};

struct InputLogRecord
{
    std::vector<InputLogParticipant> participants;
    std::vector<InputLogRound> rounds;
    int32_t GetSize() const;
    bool Write(GameBinaryWriter& w) const;
    bool Read(GameBinaryReader& r);
    bool operator==(const InputLogRecord&) const = default;

    std::vector<uint8_t> ToBytes() const;
    std::string ToBase64() const;
    // Truncated data raises the end-of-data error; trailing bytes are the
    // format error (a log is never followed by anything).
    static InputLogRecord FromBytes(const std::vector<uint8_t>& bytes);
};

std::string EncodeBase64(const std::vector<uint8_t>& bytes);

// A participant of a server answer: the plain form, or the alternate one
// whose keys the running-match answer of a watched match uses.
MatchParticipant ParseMatchParticipant(const JsonObject* entry, int32_t index, bool alternate);

class RunningMatchInfo
{
public:
    static constexpr const char16_t* kMatchIdKey = u"matchId";
    // The matchmaking answer's level key.
    static constexpr const char16_t* kValueAKey = u"level";
    static constexpr const char16_t* kLocalSideKey = u"side";
    static constexpr const char16_t* kValueBKey = u"result";
    static constexpr const char16_t* kValueCKey = u"startTime";
    static constexpr const char16_t* kValueDKey = u"version";
    static constexpr const char16_t* kParticipantsKey = u"participants";

    RunningMatchInfo() = default;
    RunningMatchInfo(const JsonObject* answer, bool alternate);

    const std::string& GetMatchId() const { return matchId; }
    int32_t GetValueA() const { return valueA; }
    float GetLocalSideFlag() const { return localSideFlag; }
    int32_t GetValueB() const { return valueB; }
    int64_t GetValueC() const { return valueC; }
    int32_t GetValueD() const { return valueD; }
    const std::vector<MatchParticipant>& GetParticipants() const { return participants; }
    void SetMatchId(std::string v) { matchId = std::move(v); }
    void SetValueA(int32_t v) { valueA = v; }
    void SetLocalSideFlag(float v) { localSideFlag = v; }
    void SetValueB(int32_t v) { valueB = v; }
    void SetValueC(int64_t v) { valueC = v; }
    void SetValueD(int32_t v) { valueD = v; }
    void SetParticipants(std::vector<MatchParticipant> v) { participants = std::move(v); }
    // The participant the local player plays: 1 only for a flag of exactly 1.0.
    int32_t LocalParticipantIndex() const { return localSideFlag == 1.0f ? 1 : 0; }
    std::string Dump(int32_t depth) const;

    std::string matchId;
    int32_t valueA = 0;
    float localSideFlag = 0;
    int32_t valueB = -1;
    int64_t valueC = 0;
    int32_t valueD = -1;
    std::vector<MatchParticipant> participants;
};

class RunningMatchLog
{
public:
    static constexpr const char16_t* kLogKey = u"log";
    static constexpr const char* kBadLogWarning = "RunningMatchLog: the input log cannot be read: ";

    // A malformed base64 text or a cut log leaves the object invalid with
    // the reader's message (the caller ends the rejoin) instead of raising.
    RunningMatchLog(RunningMatchInfo info, const JsonObject* answer);

    bool IsValid() const { return valid; }
    const std::string& GetError() const { return error; }
    const std::vector<InputLogRound>& GetRounds() const { return log.rounds; }
    const InputLogRecord& GetLog() const { return log; }
    const RunningMatchInfo& GetInfo() const { return info; }
    const std::string& GetMatchId() const { return info.matchId; }
    int32_t GetValueA() const { return info.valueA; }
    const std::vector<MatchParticipant>& GetParticipants() const { return info.participants; }
    const std::string& GetLocalName() const { return localName; }

    InputLogRecord log;
    RunningMatchInfo info;
    std::string localName;

private:
    bool valid = true;
    std::string error;
};

// The set-up of a rejoined match (kind 5): the running match's values.
class RejoinMatchSetup final : public MatchSetup
{
public:
    explicit RejoinMatchSetup(std::shared_ptr<const RunningMatchLog> value) : source(std::move(value)) {}
    int32_t GetKind() const override { return kMatchRejoin; }
    const std::vector<MatchParticipant>& GetParticipants() const override { return source->GetParticipants(); }
    int32_t GetLevel() const override { return source->GetValueA(); }
    std::string GetMatchId() const override { return source->GetMatchId(); }
    bool AllowsPause() const override { return true; }
    const std::shared_ptr<const RunningMatchLog>& GetSource() const { return source; }

private:
    std::shared_ptr<const RunningMatchLog> source;
};

} // namespace zz::game
