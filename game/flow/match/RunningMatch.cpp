/*
 * Turns a running match's server answer into values the rejoin can replay, and writes and reads
 * its input log. On the way in, RunningMatchInfo takes the match values and participants from the
 * JSON answer, and RunningMatchLog decodes the log text through FromBytes into nested Read calls.
 * On the way out, ToBase64 goes through ToBytes and the matching Write calls. For each record,
 * Write and Read must handle the same fields in the same order, and GetSize must count the same
 * bytes; a change to one needs a change to all three.
 */
#include "game/flow/match/RunningMatch.h"

#include "game/data/BinaryRecords.h"
#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/models/CharacterData.h"
#include "game/flow/GameDebug.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/MemoryStream.h"
#include "game/shared/TextWriter.h"

namespace zz::game
{
using R = GameBinaryReader;
using W = GameBinaryWriter;

// The order of the fields is the wire order, and the chain stops at the first one that fails.
// GetSize in the header answers 8 for these two 32-bit values.
bool InputLogChange::Write(W& w) const
{
    return W::WriteInt32(&w, tick) && W::WriteInt32(&w, word);
}
bool InputLogChange::Read(R& r)
{
    return R::ReadInt32(&r, tick) && R::ReadInt32(&r, word);
}

// The 4 is lastTick. With a 16-bit count before the list, a side with three changes takes 4 + 2 +
// 3 * 8 = 30 bytes.
int32_t InputLogSide::GetSize() const { return 4 + W::GetListSize(changes); }
bool InputLogSide::Write(W& w) const { return W::WriteInt32(&w, lastTick) && W::WriteList(&w, changes); }
bool InputLogSide::Read(R& r) { return R::ReadInt32(&r, lastTick) && R::ReadList(&r, changes); }

// The 12 covers the three 32-bit values that Write puts before the sides.
int32_t InputLogRound::GetSize() const { return 12 + W::GetListSize(sides); }
bool InputLogRound::Write(W& w) const
{
    return W::WriteInt32(&w, matchNumber) && W::WriteInt32(&w, seed) && W::WriteInt32(&w, endTick) &&
           W::WriteList(&w, sides);
}
bool InputLogRound::Read(R& r)
{
    return R::ReadInt32(&r, matchNumber) && R::ReadInt32(&r, seed) && R::ReadInt32(&r, endTick) &&
           R::ReadList(&r, sides);
}

// Four 32-bit values, which is the 16 that GetSize answers in the header.
bool InputLogParticipant::Write(W& w) const
{
    return W::WriteInt32(&w, index) && W::WriteInt32(&w, progress[0]) && W::WriteInt32(&w, progress[1]) &&
           W::WriteInt32(&w, progress[2]);
}
bool InputLogParticipant::Read(R& r)
{
    return R::ReadInt32(&r, index) && R::ReadInt32(&r, progress[0]) && R::ReadInt32(&r, progress[1]) &&
           R::ReadInt32(&r, progress[2]);
}

int32_t InputLogRecord::GetSize() const { return W::GetListSize(participants) + W::GetListSize(rounds); }
bool InputLogRecord::Write(W& w) const { return W::WriteList(&w, participants) && W::WriteList(&w, rounds); }
bool InputLogRecord::Read(R& r) { return R::ReadList(&r, participants) && R::ReadList(&r, rounds); }

std::vector<uint8_t> InputLogRecord::ToBytes() const
{
    // The stream is created from GetSize before anything is written, so a field added to a Write
    // must be counted there too. The inner scope ends the writer before the bytes are taken.
    MemoryStream stream(static_cast<size_t>(GetSize()));
    {
        GameBinaryWriter w(stream);
        Write(w);
    }
    return stream.Bytes();
}

std::string InputLogRecord::ToBase64() const { return EncodeBase64(ToBytes()); }

InputLogRecord InputLogRecord::FromBytes(const std::vector<uint8_t>& bytes)
{
    InputLogRecord record;
    MemoryStream stream(bytes);
    {
        GameBinaryReader r(stream);
        record.Read(r);
    }
    // The log must fill the buffer exactly. If 40 bytes came in and reading ended at 36, the error
    // reports 4 bytes after the log.
    if (stream.Position() != bytes.size())
        throw FormatError("InputLogRecord: " + std::to_string(bytes.size() - stream.Position()) +
                          " bytes after the log");
    return record;
}

std::string EncodeBase64(const std::vector<uint8_t>& bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups of three, each giving four characters: 4 bytes reserve (4 + 2) / 3
    // * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 because size() - 2 would wrap around for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3)
    {
        // Three bytes form one 24-bit number, cut into four 6-bit indexes from the top. Bytes 77,
        // 97, 110 give 19, 22, 5, 46, which is "TWFu".
        uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes are left over; the missing low bits count as zero and '=' fills the group
    // to four. Byte 77 alone gives "TQ==", and 77, 97 give "TWE=". Empty input skips both parts
    // and gives an empty string.
    if (i < bytes.size())
    {
        uint32_t v = uint32_t{bytes[i]} << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t{bytes[i + 1]} << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A null entry still yields a participant that carries its index, so the caller's list keeps one
// element per answer entry and positions stay equal to indexes.
MatchParticipant ParseMatchParticipant(const JsonObject* entry, int32_t index, bool alternate)
{
    MatchParticipant p;
    p.index = index;
    if (entry == nullptr)
        return p;
    p.playerIdText = ToUtf8(JsonDict::GetString(entry, u"id", Text()));
    p.playerName = ToUtf8(JsonDict::GetString(entry, u"name", Text()));
    // The plain form keeps the values in a profile; the alternate one at the top.
    const JsonObjectRef& profile = JsonDict::GetDict(entry, u"profile");
    const JsonObject* values = alternate ? entry : profile.get();
    p.valueA = JsonDict::GetInt(values, u"level", 0);
    p.amount = JsonDict::GetInt(values, u"amount", 0);
    const JsonObjectRef& account = JsonDict::GetDict(entry, u"account");
    p.accountText = ToUtf8(JsonDict::GetString(account, u"text", Text()));
    p.accountInteger = JsonDict::GetInt(account, u"value", 0);
    const JsonArrayRef& list = JsonDict::GetList(entry, alternate ? u"units" : u"characters");
    for (size_t i = 0; list && i < list->Count(); ++i)
    {
        const JsonObjectRef& c = JsonDict::GetDictAt(list.get(), static_cast<int32_t>(i));
        // Null elements are dropped, so the characters may be fewer than the list's elements and
        // their positions may differ from it.
        if (!c)
            continue;
        auto data = std::make_shared<CharacterData>(JsonDict::GetInt(c.get(), alternate ? u"unitId" : u"id", 0));
        data->set_Count(JsonDict::GetInt(c.get(), u"count", 1));
        p.characters.push_back(std::move(data));
    }
    // In the alternate form extraInteger keeps the default of MatchParticipant.
    if (!alternate)
        p.extraInteger = JsonDict::GetInt(entry, u"extra", 0);
    return p;
}

// An absent result or version becomes -1, so it stays distinct from a sent 0; the other numbers
// fall back to 0.
RunningMatchInfo::RunningMatchInfo(const JsonObject* answer, bool alternate)
{
    matchId = ToUtf8(JsonDict::GetString(answer, kMatchIdKey, Text()));
    valueA = JsonDict::GetInt(answer, kValueAKey, 0);
    localSideFlag = JsonDict::GetFloat(answer, kLocalSideKey, 0.0f);
    valueB = JsonDict::GetInt(answer, kValueBKey, -1);
    valueC = JsonDict::GetLong(answer, kValueCKey, 0);
    valueD = JsonDict::GetInt(answer, kValueDKey, -1);
    const JsonArrayRef& list = JsonDict::GetList(answer, kParticipantsKey);
    for (size_t i = 0; list && i < list->Count(); ++i)
    {
        const JsonObjectRef& entry = JsonDict::GetDictAt(list.get(), static_cast<int32_t>(i));
        participants.push_back(ParseMatchParticipant(entry.get(), static_cast<int32_t>(i), alternate));
    }
}

std::string RunningMatchInfo::Dump(int32_t depth) const
{
    std::string text = StringUtil::Indent(depth) + "RunningMatchInfo " + matchId + " " + std::to_string(valueA) + " " +
                       std::to_string(localSideFlag) + " " + std::to_string(valueB) + " " + std::to_string(valueC) +
                       " " + std::to_string(valueD) + "\n";
    for (const MatchParticipant& p : participants)
    {
        text += StringUtil::Indent(depth + 1) + std::to_string(p.index) + "\n";
        text += StringUtil::Indent(depth + 1) + p.playerIdText + " " + p.playerName + "\n";
        for (const auto& c : p.characters)
            if (c)
                text += StringUtil::Indent(depth + 2) + std::to_string(c->GetCharacterId()) + " " +
                        std::to_string(c->get_Count()) + "\n";
    }
    return text;
}

// The participants are read from info, since value has already been moved from. The local index is
// 0 or 1, and the bounds check leaves localName empty if the list is too short, as with one
// participant and a side of 1.0. Despite its name, localName holds the player's id text, not
// playerName.
RunningMatchLog::RunningMatchLog(RunningMatchInfo value, const JsonObject* answer) : info(std::move(value))
{
    const std::vector<MatchParticipant>& list = info.participants;
    size_t local = static_cast<size_t>(info.LocalParticipantIndex());
    if (local < list.size())
        localName = list[local].playerIdText;
    // Covers both the base64 decoding and the record reading, so either failure ends in the same
    // invalid state.
    try
    {
        Text text = JsonDict::GetString(answer, kLogKey, Text());
        log = InputLogRecord::FromBytes(DecodeBase64(text));
    }
    catch (const std::exception& e)
    {
        valid = false;
        error = e.what();
        // An invalid object answers GetRounds with an empty list, so IsValid is what tells a
        // failed log from one that has no rounds.
        log = InputLogRecord();
        GameDebug::LogWarning((std::string(kBadLogWarning) + error).c_str());
    }
}

} // namespace zz::game
