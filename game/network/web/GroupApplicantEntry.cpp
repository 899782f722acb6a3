/*
 * Turns one application from the server's JSON into a list row and carries out the decision on it.
 * Init fills the fields, and BindView then shows either accept and reject buttons or a status
 * text, depending on the state and the viewer's role. Accept and Reject send their request under a
 * shared lock kind that the reply releases. ApplyOutcome changes the account when the application
 * belongs to the local player.
 */
#include "game/network/web/GroupApplicantEntry.h"

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/network/web/ApiCall.h"

namespace zz::game {

void GroupMemberEntry::Init(const std::string& id, const JsonObjectRef& entry)
{
    userId = id;
    const JsonObjectRef& member = JsonDict::GetDict(entry, GroupKeys::KeyMember);
    playerRef = ToUtf8(JsonDict::GetString(member, GroupKeys::KeyPlayerRef, Text()));
    displayName = ToUtf8(JsonDict::GetString(member, GroupKeys::KeyName, Text()));
    secondText = ToUtf8(JsonDict::GetString(member, GroupKeys::KeyText, Text()));
    number = JsonDict::GetInt(member, GroupKeys::KeyNumber, 0);
}

bool GroupApplicantEntry::IsLocalPlayer()
{
    return playerRef == services_.LocalPlayerId() && userId == services_.AccountId();
}

void GroupApplicantEntry::Init(const std::string& id, const JsonObjectRef& entry)
{
    // Comes first, because IsLocalPlayer below compares the playerRef and userId that it fills.
    GroupMemberEntry::Init(id, entry);
    const JsonObjectRef& sub = JsonDict::GetDict(entry, GroupKeys::KeyApplication);
    state = JsonDict::GetInt(sub, GroupKeys::KeyState, 0);
    value = JsonDict::GetInt(sub, GroupKeys::KeyValue, 0);
    ownData = IsLocalPlayer() ? JsonDict::GetDict(entry, GroupKeys::KeyOwnData) : nullptr;
}

void GroupApplicantEntry::BindView(ApplicantRowView& view)
{
    viewBound = true;
    view.SetName(kRowName);
    view.SetContentActive(true);
    view.SetTitle(services_.Localize("TextApplicantTitle") + " " + displayName);
    view.SetText(secondText);
    // State 1 is pending, 2 accepted and 3 rejected. A pending row has buttons for a group member
    // with a role level above 2, and a waiting text for others.
    if (state == 1) {
        if (services_.InGroup() && services_.RoleLevel() > 2) {
            view.SetButtons(true, [this] { Accept(); }, [this] { Reject(); });
            view.SetStatus(false, nullptr);
            // Leaves early so that the last line does not hide the buttons again.
            return;
        }
        std::string waiting = services_.Localize("TextApplicantPending");
        view.SetStatus(true, &waiting);
    } else {
        std::string text;
        if (state == 3)
            text = services_.Localize("TextApplicantRejected");
        else if (state == 2)
            text = services_.Localize("TextApplicantAccepted");
        // For an unknown state the status is shown with a null text.
        view.SetStatus(true, state == 2 || state == 3 ? &text : nullptr);
    }
    view.SetButtons(false, nullptr, nullptr);
}

void GroupApplicantEntry::Accept()
{
    if (!services_.AcquireLock(kLockKind, kAcceptRequester))
        return;
    // The reply captures the services and not this entry, so the entry may be gone by then; the
    // services must outlive the request. The lock is released whatever the result code.
    GroupServices* s = &services_;
    ApiCall::Create()->GroupAcceptApplicant(services_.AccountKey(), playerRef, userId,
                                            [s](int32_t, const JsonObjectRef&) { s->ReleaseLock(kLockKind, kAcceptRequester); });
}

void GroupApplicantEntry::Reject()
{
    if (!services_.AcquireLock(kLockKind, kRejectRequester))
        return;
    GroupServices* s = &services_;
    ApiCall::Create()->GroupRejectApplicant(services_.AccountKey(), playerRef, userId,
                                            [s](int32_t, const JsonObjectRef&) { s->ReleaseLock(kLockKind, kRejectRequester); });
}

GroupApplicantEntry::Outcome GroupApplicantEntry::ApplyOutcome()
{
    Outcome outcome;
    // A repeated call returns both flags false and leaves the account alone.
    if (processed)
        return outcome;
    if (IsLocalPlayer()) {
        if (state == 3) {
            services_.ClearGroup();
        } else if (state == 2) {
            // An accepted application may come without group data; an empty dictionary then stands
            // in for null.
            services_.ParseServerData(ownData ? ownData : JsonDict::EmptyDict());
            services_.JoinGroup(value);
            services_.LogGroupJoin();
            services_.LogGroupJoinExtra();
            services_.PostEvent(600);
            services_.PostEvent(601);
            outcome.joined = true;
        }
        outcome.concerned = true;
    }
    processed = true;
    return outcome;
}

} // namespace zz::game
