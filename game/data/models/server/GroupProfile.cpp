/*
 * Fills a group and its members from a server JSON object and turns policy, requirement and role
 * numbers into text keys, icon names or localized text. Parse builds one GroupMemberEntry per list
 * element, and the entry's constructor already adds the bonus, so the sort that follows compares
 * final scores. The text functions are static and keep no state; RequirementText and RoleText ask
 * ServerModels() for the wording.
 */
#include "game/data/models/server/GroupProfile.h"

#include <algorithm>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/models/server/ServerModelServices.h"

namespace zz::game::models
{
GroupMemberEntry::GroupMemberEntry(const JsonObject* d, int64_t periodId)
{
    MemberId = ReadText(d, kMemberIdKey, "");
    MemberName = ReadText(d, kMemberNameKey, "");
    Value1 = JsonDict::GetInt(d, kValue1Key, 0);
    const JsonObjectRef& p = JsonDict::GetDict(d, kPeriodKey);
    // The amount counts only for the period asked for: with periodId 12, a block with id 11 gives
    // 0.
    PeriodAmount = JsonDict::GetLong(p, kPeriodIdKey, 0) == periodId ? JsonDict::GetInt(p, kAmountKey, 0) : 0;
    EffectiveScore = JsonDict::GetInt(d, kScoreKey, 0);
    const JsonObjectRef& c = JsonDict::GetDict(JsonDict::GetDict(d, kBonusKey), kBonusCurrentKey);
    // The count check keeps an absent bonus out, whose marker would read as 0 and could equal the
    // context id. A score of 100 with a matching bonus of 20 becomes 120.
    if (c->Count() > 0 && JsonDict::GetLong(c, kBonusMarkerKey, 0) == ServerModels().CurrentContextId())
        EffectiveScore += JsonDict::GetInt(c, kAmountKey, 0);
    Role = JsonDict::GetInt(d, kRoleKey, 0);
    Value2 = JsonDict::GetInt(d, kValue2Key, 0);
}

void GroupProfile::set_Id(const std::string& v)
{
    // Both spellings of "no group" end as an empty Id, which GetMemberRole tests; the other fields
    // stay as they are.
    if (v.empty() || v == kPlaceholderId) {
        Id.clear();
        Emblem = 0;
        return;
    }
    Id = v;
}

void GroupProfile::Parse(const JsonObject* d, int64_t periodId)
{
    Id = ReadText(d, kIdKey, "");
    Name = ReadText(d, kNameKey, "");
    Emblem = JsonDict::GetInt(d, kEmblemKey, 0);
    // A missing rating keeps the previous one, unlike the fields around it, which fall back to 0
    // or empty.
    Rating = JsonDict::GetInt(d, kRatingKey, Rating);
    JoinPolicy = JsonDict::GetInt(d, kJoinPolicyKey, 0);
    Requirement = JsonDict::GetInt(d, kRequirementKey, 0);
    ExtraValue = JsonDict::GetInt(d, kExtraValueKey, 0);
    Region = ReadText(d, kRegionKey, "");
    Description = ReadText(d, kDescriptionKey, "");
    // Cleared before the list is checked, so an answer without members leaves no members of an
    // earlier parse behind.
    Members.clear();
    const JsonValue* list = d ? d->Find(kMembersKey) : nullptr;
    if (list == nullptr || list->Kind() != JsonKind::Array)
        return;
    const JsonArray* members = list->AsArray().get();
    for (size_t i = 0; i < members->Count(); ++i)
        Members.emplace_back(JsonDict::GetDictAt(members, static_cast<int32_t>(i)).get(), periodId);
    // Stable, so equal scores keep the server's order on every device.
    std::stable_sort(Members.begin(), Members.end(), [](const GroupMemberEntry& a, const GroupMemberEntry& b) {
        // Highest first, and strict as the sort requires: 50, 70, 50 becomes 70, 50, 50.
        return a.EffectiveScore > b.EffectiveScore;
    });
}

int32_t GroupProfile::GetMemberRole(const std::string& memberId) const
{
    if (Id.empty())
        return 0;
    for (const GroupMemberEntry& m : Members)
        if (m.MemberId == memberId)
            return m.Role;
    // An unknown member gets the same 0 as a missing group, so callers can't tell the two apart.
    return 0;
}

const char* GroupProfile::JoinPolicyText(int32_t policy)
{
    // Values other than 1 and 2, including the default 0, read as closed.
    return policy == 1 ? kPolicyTexts[0] : policy == 2 ? kPolicyTexts[1] : kPolicyTexts[2];
}

std::string GroupProfile::RequirementText(int32_t requirement)
{
    if (requirement == 0)
        return ServerModels().Localize(kNoRequirementKey);
    return ServerModels().RequirementName(requirement);
}

const char* GroupProfile::RoleIconName(int32_t role)
{
    if (role >= 0 && role <= 2)
        return kRoleIcons[0];
    if (role == 3)
        return kRoleIcons[1];
    if (role == 4 || role == 5)
        return kRoleIcons[2];
    return kRoleIcons[3];
}

const char* GroupProfile::RoleName(int32_t role)
{
    static constexpr const char* names[6] = {"None", "Trial", "Member", "Veteran", "Officer", "Leader"};
    // The range check guards the six-element table; role 6 gives "Unknown".
    return role >= 0 && role <= 5 ? names[role] : "Unknown";
}

std::string GroupProfile::RoleText(int32_t role)
{
    // Role 4 looks up "TextGroupRoleOfficer", so renaming an entry in RoleName also changes the
    // text key.
    return ServerModels().Localize(std::string(kRoleTextPrefix) + RoleName(role));
}

} // namespace zz::game::models
