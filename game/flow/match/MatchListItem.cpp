/*
 * Drives one row of a match list, from the server's JSON entry to the buttons the player presses.
 * Init reads the entry, Bind attaches a view and draws it through Refresh, and repeated Update
 * calls keep the times, button states and expiry current. State 0 is an open match that can be
 * joined, 1 a running one, and other states show a finished match that may be watched. Joining and
 * watching each take a lock, send a request and release the lock when the answer arrives, even if
 * the item is gone by then. A watched match leads on to MatchContext::StartRejoin.
 */
#include "game/flow/match/MatchListItem.h"

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/models/CharacterData.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/GameTime.h"
#include "game/flow/LockRegistry.h"
#include "game/flow/match/MatchContext.h"
#include "game/flow/match/MatchSession.h"
#include "game/flow/session/SessionManager.h"
#include "game/network/web/ApiCall.h"

namespace zz::game
{
// ---- Timed list item

void TimedListItem::Init(const std::string& owner, const JsonObject* entry)
{
    ownerId = owner;
    entryTime = JsonDict::GetLong(entry, kTimeKey, 0);
    const JsonArrayRef& list = JsonDict::GetList(entry, kTextsKey);
    // Every text is overwritten, with an empty string where the list is missing, too short or
    // holds something other than a string, so nothing remains from an earlier Init.
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = list && i < list->Count() && (*list)[i].Kind() == JsonKind::String ? ToUtf8((*list)[i].AsString())
                                                                                       : std::string();
    value = JsonDict::GetInt(entry, kValueKey, 0);
    active = true;
}

int64_t TimedListItem::Elapsed() const
{
    // Uses the server's clock, because entryTime comes from the server. The result can be negative
    // if that clock reads earlier than the entry.
    return GameTime::GetServerClock().Now() - entryTime;
}

void TimedListItem::Update()
{
    if (timerView != nullptr)
        timerView->SetLabel("Timer", FormatDurationCoarse(Elapsed()));
}

// Shows only the largest whole unit, rounded down: 7300 seconds gives "2h" and 59 gives "59s".
// Negative input counts as 0.
std::string FormatDurationCoarse(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    if (seconds >= 86400)
        return std::to_string(seconds / 86400) + "d";
    if (seconds >= 3600)
        return std::to_string(seconds / 3600) + "h";
    if (seconds >= 60)
        return std::to_string(seconds / 60) + "m";
    return std::to_string(seconds) + "s";
}

std::unique_ptr<TimedListItem> ListItemFactory::Create(int32_t type)
{
    if (type == 5)
        return std::make_unique<MatchListItem>();
    // Callers have to expect null, since type 5 is the only one that yields an item.
    return nullptr;
}

// ---- Match list item

void MatchListItem::Init(const std::string& owner, const JsonObject* entry)
{
    // The base call comes first because it sets entryTime and turns active on; CheckExpiry at the
    // end relies on both and may turn active off again.
    TimedListItem::Init(owner, entry);
    const JsonObjectRef& data = JsonDict::GetDict(entry, kDataKey);
    state = JsonDict::GetInt(data, u"state", 0);
    rewardCount = JsonDict::GetInt(data, u"reward", 0);
    extraShown = JsonDict::GetBool(data, u"extra", false);
    level = JsonDict::GetInt(data, u"level", GetSessionManager()->GetLevel());
    const JsonObjectRef& m = JsonDict::GetDict(data, u"match");
    match = RunningMatchInfo(m.get(), true);
    CheckExpiry();
}

void MatchListItem::CheckExpiry()
{
    // A limit of 0 means no expiry, which covers states other than 0 and 1 as well as a missing
    // constant for open matches. Reaching the limit exactly already expires the item.
    int64_t limit = 0;
    if (state == 1)
        limit = kRunningLimitSeconds;
    else if (state == 0)
        limit = DataTableManager::get_Instance()->GetIntConstant(kOpenLimitKey, 0);
    if (limit > 0 && Elapsed() >= limit)
        active = false;
}

void MatchListItem::Bind(IMatchRowView* row)
{
    // The view is borrowed, not owned. A null row still marks the item as bound, but nothing is
    // drawn.
    bound = true;
    view = row;
    timerView = row;
    if (view == nullptr)
        return;
    view->SetShown(true);
    view->SetObjectName(kRowName);
    Refresh();
}

void MatchListItem::Unbind()
{
    // Both view pointers must be dropped together, since the base class writes the timer through
    // timerView.
    bound = false;
    view = nullptr;
    timerView = nullptr;
    joinButton.clear();
}

void MatchListItem::Refresh()
{
    if (view == nullptr)
        return;
    // The names in joinButton, watchButton and countdownLabel double as switches: Update touches a
    // control only while its name is not empty, so each branch clears the ones it does not show.
    IMatchRowView& v = *view;
    if (state == 0)
    {
        v.ShowPart("Open", true);
        v.ShowPart("Match", false);
        v.SetLabel("Title", MatchContext::Services().Localize(kTitleKey) + " " + texts[0]);
        countdownLabel = "Countdown";
        joinButton = "Join";
        watchButton.clear();
        v.ShowPart("Extra", extraShown);
        v.SetButton("Second", true, nullptr);
        v.ShowPart("Text", true);
        v.SetLabel("Count", std::to_string(rewardCount));
        v.SetButton(joinButton, true, [this] { OnJoinClicked(); });
        v.ShowPart("Countdown", true);
        // Calls the base version explicitly, to fill the timer label at once without running this
        // class's button and expiry steps.
        TimedListItem::Update();
        return;
    }
    v.ShowPart("Open", false);
    v.ShowPart("Match", true);
    countdownLabel.clear();
    joinButton.clear();
    watchButton = "Watch";
    rows = {ParticipantRow(view, 0), ParticipantRow(view, 1)};
    bool watch = false;
    int32_t highlighted = -1;
    if (state == 1)
    {
        v.ShowPart("Running", true);
        v.ShowPart("Result", false);
    }
    else
    {
        v.ShowPart("Running", false);
        watch = !match.GetMatchId().empty();
        // A value of 0 or 1 names the row to highlight. Any other value highlights neither row and
        // shows the "Result" part instead.
        int32_t r = match.GetValueB();
        highlighted = r == 0 || r == 1 ? r : -1;
        v.ShowPart("Result", highlighted == -1);
    }
    const std::vector<MatchParticipant>& list = match.GetParticipants();
    // A row without a matching participant gets null, which Fill turns into an empty name.
    for (ParticipantRow& row : rows)
        row.Fill(static_cast<size_t>(row.row) < list.size() ? &list[static_cast<size_t>(row.row)] : nullptr,
                 highlighted == row.row);
    // A match whose value D is below clientVersion cannot be watched, and neither can one that is
    // still running, whatever was decided above.
    bool unavailable = match.GetValueD() < clientVersion || state == 1;
    v.ShowPart("Unavailable", unavailable);
    if (unavailable)
        watch = false;
    v.SetButton(watchButton, watch, watch ? std::function<void()>([this] { OnWatchClicked(); }) : nullptr);
    // Without a name, Update cannot enable the button that was just set up as not watchable.
    if (!watch)
        watchButton.clear();
}

void ParticipantRow::Fill(const MatchParticipant* participant, bool highlighted)
{
    if (view == nullptr)
        return;
    view->SetRowHighlight(row, highlighted);
    if (participant == nullptr)
    {
        participantId.clear();
        view->SetRowName(row, std::string());
        return;
    }
    for (int32_t c = 0; c < 3; ++c)
        if (const CharacterData* data = participant->GetCharacter(c); data != nullptr)
            view->SetRowIcon(row, c, "Icon" + std::to_string(data->GetProgressValue()));
    view->SetRowName(row, participant->playerName);
    participantId = participant->playerIdText;
    // The click handler holds its own copy of the id, so it does not depend on this row object,
    // which Refresh replaces whenever it assigns rows anew.
    std::string id = participantId;
    view->SetRowClick(row, [id] { MatchSession::Presentation().OpenProfile(id); });
}

void ParticipantRow::OnClicked() const
{
    MatchSession::Presentation().OpenProfile(participantId);
}

void MatchListItem::Update()
{
    // Once expired, an item stays still until another Init makes it active.
    if (!active)
        return;
    TimedListItem::Update();
    bool blocked = MatchContext::Services().AccountBlocked();
    if (state == 2)
    {
        if (view != nullptr && !watchButton.empty())
            view->SetButtonEnabled(watchButton, !blocked);
    }
    else if (state == 0)
    {
        // Players cannot join their own entry, and a blocked account cannot join at all.
        if (view != nullptr && !joinButton.empty())
            view->SetButtonEnabled(joinButton, ownerId != GetSessionManager()->GetPlayerId() && !blocked);
        if (view != nullptr && !countdownLabel.empty())
        {
            int64_t limit = DataTableManager::get_Instance()->GetIntConstant(kOpenLimitKey, 0);
            // Shows the time left: with a limit of 300 and 130 seconds elapsed, 170 remain and the
            // label reads "2m".
            view->SetLabel(countdownLabel, FormatDurationCoarse(limit - Elapsed()));
        }
    }
    CheckExpiry();
}

void MatchListItem::OnWatchClicked()
{
    // The lock stays held until the answer comes, so a second click in the meantime sends no
    // further request.
    if (!LockRegistry::Acquire(LockKind::MatchLog, nullptr))
        return;
    ApiParams params;
    params.AddCommon();
    params.Set(u"matchId", match.GetMatchId());
    // The weak pointer tells the callback whether the item still exists; this may be used only
    // while it has not expired.
    std::weak_ptr<int> alive = lifeToken;
    ApiCall::Create()->QueueRequest(kLogPath, params,
                                    [this, alive](int32_t code, const JsonObjectRef& r)
                                    {
                                        // A list that dropped the item still frees the lock.
                                        if (alive.expired())
                                            LockRegistry::Release(LockKind::MatchLog, nullptr);
                                        else
                                            OnWatchResponse(code != 0, r);
                                    });
}

void MatchListItem::OnWatchResponse(bool cancelled, const JsonObjectRef& response)
{
    // Released before any early return, so a failed request does not keep later ones out.
    LockRegistry::Release(LockKind::MatchLog, nullptr);
    if (cancelled)
        return;
    MatchContext::Services().RememberWatched(match.GetMatchId());
    const JsonObjectRef& data = JsonDict::GetDict(response, kDataKey);
    // The log joins the match details already held with the data from the answer. StartRejoin
    // checks whether it is valid and reports the error if not.
    auto log = std::make_shared<RunningMatchLog>(match, data.get());
    GetMatchContext()->StartRejoin(log);
}

void MatchListItem::OnJoinClicked()
{
    if (!LockRegistry::Acquire(LockKind::MatchJoin, nullptr))
        return;
    if (view != nullptr && !joinButton.empty())
        view->SetButtonEnabled(joinButton, false);
    ApiParams params;
    params.AddCommon();
    params.Set(u"account", GetSessionManager()->GetAccountKey());
    params.Set(u"owner", ownerId);
    std::weak_ptr<int> alive = lifeToken;
    ApiCall::Create()->QueueRequest(kJoinPath, params,
                                    [this, alive](int32_t code, const JsonObjectRef& r)
                                    {
                                        if (alive.expired())
                                            LockRegistry::Release(LockKind::MatchJoin, nullptr);
                                        else
                                            OnJoinResponse(code, r);
                                    });
}

void MatchListItem::OnJoinResponse(int32_t code, const JsonObjectRef& response)
{
    LockRegistry::Release(LockKind::MatchJoin, nullptr);
    IMatchPresentation& screens = MatchSession::Presentation();
    MatchRoadServices& services = MatchContext::Services();
    // Both codes carry a fresh item, so the row is read and drawn again from it; only code 0 goes
    // on to the loading screen.
    if (code == 0 || code == 99)
    {
        const JsonObjectRef& item = JsonDict::GetDict(response, u"item");
        IMatchRowView* row = view;
        Init(ownerId, item.get());
        Bind(row);
        // The added 1 makes up for the exclusive upper end: with 5 tips the range is 1 to 6 and
        // the result 1 to 5.
        if (code == 0)
            screens.ShowLoadingScreen(services.RandomRange(1, services.LoadingTipCount() + 1));
        return;
    }
    if (code == 98)
    {
        // The click disabled the button, so a refused join has to enable it again.
        if (view != nullptr && !joinButton.empty())
            view->SetButtonEnabled(joinButton, true);
        // The answer's flag decides between the session-error flow and a plain popup saying that
        // joining is closed.
        if (JsonDict::GetBool(response, u"flag", false))
            services.HandleSessionError(false, true, services.Localize(kJoinFailedKey));
        else
            screens.ShowMessagePopup(services.Localize(kJoinClosedKey));
        return;
    }
    if (code == 5)
    {
        if (view != nullptr && !joinButton.empty())
            view->SetButtonEnabled(joinButton, true);
        screens.ShowServerMessage(ToUtf8(JsonDict::GetString(response, u"message", Text())));
    }
}

} // namespace zz::game
