/*
 * Turns a match set-up into a running battle and keeps the single context that describes it. The
 * local, networked and rejoin roads each store their set-up through SetSetup and then call
 * BuildStartRecord, which finds the two sides and resets the per-match flags. The local road
 * returns the record to its caller; the other two pass it to StartBattle themselves. The networked
 * road has two halves: StartNetworkMatch asks for a connection, and OnConnectResult goes on when
 * the answer comes. Random numbers, localised texts and the crash key go through a replaceable
 * services object, and every change of state made here is followed by RecordState.
 */
#include "game/flow/match/MatchContext.h"

#include <algorithm>
#include <cstdlib>

#include "engine-api/PlayerPrefs.h"
#include "engine-api/Random.h"
#include "game/data/models/CharacterData.h"
#include "game/data/records/TableRecords.h"
#include "game/data/TextUtf.h"
#include "game/data/tables/DataTables.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/SessionErrors.h"
#include "game/flow/TableAccess.h"
#include "game/flow/match/Matchmaking.h"
#include "game/flow/match/RunningMatch.h"
#include "game/flow/session/SessionManager.h"
#include "game/network/web/ApiCall.h"
#include "game/shared/TextWriter.h"
#include "game/simulation/CrashReporting.h"

namespace zz::game
{
namespace
{
MatchRoadServices s_DefaultServices;
MatchRoadServices* s_Services = &s_DefaultServices;

constexpr int32_t kAbilitySlots = 7;
constexpr int32_t kConnectedCode = 8;
constexpr int32_t kEventConnected = 2609;
constexpr int32_t kEventConnectFailed = 2607;

// Builds a separate character for the match, so that changes made to it during play do not reach
// the session's own. The count is 1 whatever the source holds, since a participant fields one of
// each.
std::shared_ptr<CharacterData> CopyForBattle(const CharacterData& source)
{
    auto copy = std::make_shared<CharacterData>(source.GetCharacterId());
    copy->SetLevel(source.GetLevel());
    copy->set_Count(1);
    copy->set_ServerValue(source.get_ServerValue());
    copy->SetCurrentVariant(source.get_CurrentVariant());
    // A slot may be null on either side, so a level is copied only where both characters have the
    // slot.
    for (int32_t n = 0; n < kAbilitySlots; ++n)
        if (source.GetAbilitySlot(n) != nullptr && copy->GetAbilitySlot(n) != nullptr)
            copy->SetAbilitySlotLevel(n, source.GetAbilitySlotLevel(n));
    return copy;
}
} // namespace

void MatchRoadServices::SetCrashKey(const std::string& key, const std::string& value)
{
    CrashReporting::Get().SetCustomKey(key, value);
}

int32_t MatchRoadServices::RandomRange(int32_t min, int32_t max)
{
    return ZazavEngine::Random::Range(min, max);
}

void MatchRoadServices::HandleSessionError(bool first, bool showPopup, const std::string& message)
{
    SessionErrors::Report(first, showPopup, message);
}

void MatchRoadServices::Connect(const std::string& host, int32_t port, const std::string& matchId,
                                std::function<void(int32_t, std::shared_ptr<IMatchConnection>)> done)
{
    auto connector = std::make_shared<MatchConnector>();
    connector->Start(ConnectionParameters{host, port, matchId}, std::move(done));
}

// Moves the id to the front of the stored list and drops its older entry: with "a,b,c" stored,
// watching b stores "b,a,c". An empty id, or one with a comma, leaves the list as it was.
void MatchRoadServices::RememberWatched(const std::string& matchId)
{
    // Comma-separated in the preferences; an id holding a comma would split.
    if (matchId.empty() || matchId.find(',') != std::string::npos)
        return;
    static constexpr const char* kKey = "RecentWatchedMatches";
    char* stored = script::StringToCString(ZazavEngine::PlayerPrefs::GetString(script::StringNew(kKey), script::StringNew("")));
    std::string text = stored != nullptr ? stored : "";
    // The C string is a heap copy owned by this method; it is freed once text holds its own copy.
    std::free(stored);
    std::vector<std::string> ids{matchId};
    // The bound is <= so that the last id, which has no comma after it, goes through the same
    // steps; end then equals the size and the next start lies past it, which ends the loop. An
    // empty text yields one empty id, which is skipped.
    for (size_t start = 0; start <= text.size();)
    {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string id = text.substr(start, end - start);
        // The new id is already in the list and counts towards the 20, so at most 19 older ones
        // survive and the oldest fall off the end.
        if (!id.empty() && id != matchId && ids.size() < 20)
            ids.push_back(id);
        start = end + 1;
    }
    std::string joined;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (i != 0)
            joined += ',';
        joined += ids[i];
    }
    ZazavEngine::PlayerPrefs::SetString(script::StringNew(kKey), script::StringNew(joined.c_str()));
}

std::string MatchRoadServices::CurrentUserId()
{
    return ApiCall::get_UserId();
}

std::string MatchKindName(int32_t kind)
{
    switch (kind)
    {
    case kMatchLocal:
        return "Local";
    case kMatchRankedA:
        return "RankedA";
    case kMatchRankedB:
        return "RankedB";
    case kMatchRankedC:
        return "RankedC";
    case kMatchRejoin:
        return "Rejoin";
    case kMatchNone:
        return "None";
    default:
        // A kind without a name is written as its number, so the crash key still tells such kinds
        // apart.
        return std::to_string(kind);
    }
}

std::string MatchStateName(int32_t state)
{
    switch (state)
    {
    case kMatchSetupStored:
        return "SetupStored";
    case kMatchStarted:
        return "Started";
    case kMatchConnectionFailed:
        return "ConnectionFailed";
    default:
        return std::to_string(state);
    }
}

// ---- Local set-up

void LocalMatchSetup::Fill(const SessionManager& session)
{
    // Clearing first lets Fill run again on the same set-up. The player takes index 0 and the
    // computer index 1, matching their places in the list.
    participants.clear();
    participants.push_back(FillFromSession(session));
    participants.push_back(FillComputer(session));
    participants[0].index = 0;
    participants[1].index = 1;
    level = session.GetLevel();
}

MatchParticipant LocalMatchSetup::FillFromSession(const SessionManager& session)
{
    MatchParticipant p;
    p.playerIdText = session.GetPlayerId();
    p.playerName = session.GetPlayerName();
    p.valueA = session.GetValueA();
    p.amount = session.GetEffectiveAmount();
    const IAccountModel& account = session.GetAccount();
    p.accountText = account.IsLinked() ? account.get_Text() : std::string();
    p.accountInteger = account.get_Number();
    for (int32_t id : session.GetSelection().ids)
    {
        // Ids outside the session's characters are skipped, not replaced, so the list can be
        // shorter than the selection and later entries move up: 4, -1, 7 gives two characters,
        // with 7 at index 1.
        if (id < 0 || id >= session.GetCharacterCount())
            continue;
        p.characters.push_back(CopyForBattle(session.GetCharacter(id)));
    }
    return p;
}

// Chooses the computer's lineup in order of precedence: random picks at maximum rank, then the
// lineup the guide names for the progress step, then the fixed three. Only at maximum rank do the
// player's own values shape the opponent; otherwise valueA and the character levels stay at 1.
MatchParticipant LocalMatchSetup::FillComputer(const SessionManager& session)
{
    MatchRoadServices& services = MatchContext::Services();
    bool maxRank = session.IsAtMaxRank();
    std::vector<int32_t> lineup;
    if (maxRank)
    {
        int32_t id1 = PickRandomCharacter(true, -1);
        int32_t id2 = PickRandomCharacter(false, -1);
        // The third pick excludes the second because both draw from the records whose kind bit is
        // false; the first draws from the other group and cannot collide with them.
        int32_t id3 = PickRandomCharacter(false, id2);
        lineup = {id1, id2, id3};
    }
    else if (int32_t lineupId = services.GuideLineupId(session.GetProgressStep()); lineupId >= 0)
    {
        lineup = AsyncRowTable::get_Instance()->GetLineup(lineupId);
    }
    else
    {
        lineup = {0, 3, 5};
    }
    int32_t valueA = 1;
    if (maxRank)
    {
        // The lower limit of 1 keeps the clamps below valid, as std::clamp needs its low bound to
        // be no greater than its high one.
        int32_t n = std::max(1, GroupedRowTable::get_Instance()->get_MaxLevel());
        int32_t lo = std::clamp(session.GetValueA() - 2, 1, n);
        int32_t hi = std::clamp(session.GetValueA() + 2, 1, n);
        // The upper end is exclusive. With a player value of 5 and n of 10, lo is 3 and hi is 7,
        // so the result is 3 to 6.
        valueA = services.RandomRange(lo, hi);
    }
    MatchParticipant p;
    p.playerIdText = kComputerId;
    p.playerName = services.Localize(kComputerNameKey);
    p.valueA = valueA;
    int32_t cap = DataTableManager::get_Instance()->GetIntConstant("ComputerStatCap", 10);
    // The cap limits the characters' server value and ability levels, not the participant's
    // valueA: with a cap of 10 and a valueA of 14, the characters get 10 while the participant
    // keeps 14.
    int32_t v = std::min(cap, valueA);
    for (size_t i = 0; i < 3 && i < lineup.size(); ++i)
    {
        int32_t id = lineup[i];
        auto c = std::make_shared<CharacterData>(id);
        int32_t count = 1;
        if (maxRank)
        {
            // The computer's character is levelled against the player's selection at the same
            // position. An empty or unknown position leaves the level at 1.
            int32_t own = session.GetSelection().ids[i];
            if (own >= 0 && own < session.GetCharacterCount())
                count = CharacterData::RollMatchedLevel(*c, session.GetCharacter(own), 1,
                                                        [&](int32_t a, int32_t b) { return services.RandomRange(a, b); });
        }
        c->SetLevel(count);
        c->set_Count(1);
        c->set_ServerValue(v);
        for (int32_t n = 0; n < kAbilitySlots; ++n)
            if (c->GetAbilitySlot(n) != nullptr)
                c->SetAbilitySlotLevel(n, v);
        p.characters.push_back(std::move(c));
    }
    return p;
}

// Picks among the records that are available, random candidates, of the wanted kind and not the
// excluded index. Pass -1 to exclude nothing. The result is an index into the unit list, or -1
// when nothing fits.
int32_t LocalMatchSetup::PickRandomCharacter(bool wanted, int32_t excluded)
{
    const auto& list = CharacterTable::get_Instance()->get_UnitList().get_Rows();
    int32_t c = static_cast<int32_t>(list.size());
    if (c <= 0)
    {
        GameDebug::LogWarning(kNoUsableCharacterWarning);
        return -1;
    }
    int32_t k = MatchContext::Services().RandomRange(0, c);
    auto usable = [&](int32_t j)
    {
        const UnitRecord& r = list[static_cast<size_t>(j)];
        return r.get_IsAvailable() && r.get_IsRandomCandidate() && j != excluded && r.get_KindBit() == wanted;
    };
    // Count the usable records once: with none, the walk would never end.
    int32_t usableCount = 0;
    for (int32_t j = 0; j < c; ++j)
        usableCount += usable(j) ? 1 : 0;
    if (usableCount == 0)
    {
        GameDebug::LogWarning(kNoUsableCharacterWarning);
        return -1;
    }
    // The draw covers the whole table and is folded onto the usable records. With ten records,
    // usable ones at 2, 5 and 7 and k of 4, target is 4 % 3 = 1, so the second usable record, 5,
    // is returned.
    int32_t target = k % usableCount;
    for (int32_t j = 0, seen = 0; j < c; ++j)
    {
        if (!usable(j))
            continue;
        if (seen == target)
            return j;
        ++seen;
    }
    return -1;
}

// ---- The context

MatchContext* MatchContext::get_Instance()
{
    if (s_Instance == nullptr)
        s_Instance = new MatchContext();
    return s_Instance;
}

MatchContext* GetMatchContext()
{
    return MatchContext::get_Instance();
}

// Deletes the current instance, so pointers obtained earlier from get_Instance must not be used
// after this call. The same holds for ResetInstance.
MatchContext* MatchContext::Create()
{
    delete s_Instance;
    s_Instance = new MatchContext();
    return s_Instance;
}

void MatchContext::ResetInstance()
{
    delete s_Instance;
    s_Instance = nullptr;
}

void MatchContext::SetServices(MatchRoadServices* services)
{
    // The pointer is kept without ownership: the object must outlive its use here, or be replaced
    // by passing null before it is destroyed.
    s_Services = services != nullptr ? services : &s_DefaultServices;
}

MatchRoadServices& MatchContext::Services()
{
    return *s_Services;
}

int32_t MatchContext::GetSetupLevel() const
{
    if (!setup)
        script::RaiseNullReference("MatchContext: no set-up");
    return setup->GetLevel();
}

const std::vector<MatchParticipant>& MatchContext::GetSetupParticipants() const
{
    if (!setup)
        script::RaiseNullReference("MatchContext: no set-up");
    return setup->GetParticipants();
}

std::string MatchContext::GetSetupMatchId() const
{
    if (!setup)
        script::RaiseNullReference("MatchContext: no set-up");
    return setup->GetMatchId();
}

void MatchContext::RecordState()
{
    // Joins the two names, for example "RankedA/Started". Without a set-up the kind part is
    // "None".
    Services().SetCrashKey(kCrashKey, MatchKindName(GetKind()) + kCrashSeparator + MatchStateName(startState));
}

void MatchContext::SetSetup(std::unique_ptr<MatchSetup> value)
{
    setup = std::move(value);
    startState = kMatchSetupStored;
    RecordState();
}

BattleStartRecord MatchContext::StartLocalMatch()
{
    auto local = std::make_unique<LocalMatchSetup>();
    local->Fill(*GetSessionManager());
    Services().ClearArchiveRegistry();
    SetSetup(std::move(local));
    return BuildStartRecord(Services().CurrentUserId(), 0);
}

void MatchContext::StartNetworkMatch(const std::string& host, int32_t port, std::unique_ptr<MatchSetup> value)
{
    // The set-up has to be stored before connecting, because a successful answer builds the start
    // record from it.
    SetSetup(std::move(value));
    std::string matchId = setup ? setup->GetMatchId() : std::string();
    // The callback looks the context up when the answer arrives instead of capturing this, since
    // the instance may have been replaced meanwhile; the answer then goes to the current one.
    Services().Connect(host, port, matchId,
                       [](int32_t code, std::shared_ptr<IMatchConnection> c) { GetMatchContext()->OnConnectResult(code, std::move(c)); });
}

void MatchContext::OnConnectResult(int32_t code, std::shared_ptr<IMatchConnection> value)
{
    Services().Analytics(kConnectEvent, std::to_string(code));
    if (code == kConnectedCode)
    {
        EventBus::get_Instance()->Post(kEventConnected, EventBus::EmptyArgs());
        // The connection is stored before StartBattle, so the battle can already reach it through
        // GetConnection.
        connection = std::move(value);
        StartBattle(BuildStartRecord(Services().CurrentUserId(), 0));
        return;
    }
    GameDebug::LogWarning((std::string(kConnectFailedWarning) + std::to_string(code)).c_str());
    startState = kMatchConnectionFailed;
    RecordState();
    // A connection delivered with a failure code is adopted here so that the close below reaches
    // it, unless the context already holds one.
    if (value && !connection)
        connection = std::move(value);
    CloseConnectionOnce();
    auto args = script::ArrayOf<script::Object*>::New(1);
    args[0] = script::Box(script::ClassOf<int32_t>(), &code);
    EventBus::get_Instance()->Post(kEventConnectFailed, args);
}

void MatchContext::CloseConnection()
{
    if (connection)
    {
        // The member is emptied before Close runs, so a call that comes back here during Close
        // finds nothing to close. The local pointer keeps the object alive until Close returns.
        std::shared_ptr<IMatchConnection> c = std::move(connection);
        connection.reset();
        c->Close();
    }
}

void MatchContext::CloseConnectionOnce()
{
    if (closed)
        return;
    CloseConnection();
    // The flag is set even when there was no connection. BuildStartRecord clears it for the next
    // match.
    closed = true;
}

// Needs a stored set-up and raises a null reference without one. localId is what FindSides uses to
// tell the local participant from the remote one; flag is 1 for a rejoin and 0 otherwise.
BattleStartRecord MatchContext::BuildStartRecord(const std::string& localId, int32_t flag)
{
    if (!setup)
        script::RaiseNullReference("MatchContext: no set-up");
    Services().StartTrackedRecording();
    std::string scene;
    std::string music;
    // A level without a row is tolerated: the scene and music names stay empty.
    if (const StageRecord* row = IndexedRowTable::get_Instance()->GetRow(setup->GetLevel()))
    {
        scene = ToUtf8(row->get_BattleSceneName());
        music = ToUtf8(row->get_BattleSetupText());
    }
    BattleStartRecord record(1, flag, 2, scene);
    record.musicName = music;
    record.pauseAllowed = setup->AllowsPause();
    if (setup->GetKind() == kMatchRejoin)
        record.highlightLocal = false;
    const std::vector<MatchParticipant>& list = setup->GetParticipants();
    for (size_t i = 0; i < list.size(); ++i)
        record.SetParticipant(static_cast<int32_t>(i), list[i]);
    // The sides can be found only after the participants are in the record, and the context copies
    // them from there.
    record.FindSides(localId);
    localSide = record.localIndex;
    remoteSide = record.remoteIndex;
    opponentLost = false;
    closed = false;
    startState = kMatchStarted;
    RecordState();
    return record;
}

void MatchContext::StartRejoin(std::shared_ptr<const RunningMatchLog> log)
{
    // A missing or unreadable log is refused before anything is stored, so the current set-up and
    // state stay as they are.
    if (!log || !log->IsValid())
    {
        GameDebug::LogWarning(("MatchContext: rejoin refused: " + (log ? log->GetError() : std::string("no log"))).c_str());
        Services().HandleSessionError(true, true, Services().Localize(kRejoinFailedKey));
        return;
    }
    rejoinSource = log;
    auto rejoin = std::make_unique<RejoinMatchSetup>(log);
    Services().ClearArchiveRegistry();
    SetSetup(std::move(rejoin));
    StartBattle(BuildStartRecord(log->GetLocalName(), 1));
}

void MatchContext::AppendIndented(std::string& text, int32_t depth, const std::string& line)
{
    // No line break is added; one has to be part of line if it is wanted.
    text += StringUtil::Indent(depth) + line;
}

} // namespace zz::game
