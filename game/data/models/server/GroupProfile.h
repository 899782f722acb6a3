/*
 * Holds a group and its members as plain values copied out of server JSON, with the keys next to
 * the fields they fill. A GroupMemberEntry is complete once constructed, while GroupProfile::Parse
 * refills a profile in place and replaces its member list. The caller supplies the period id,
 * which decides whose period amounts count. The static functions work on bare numbers and need no
 * profile.
 */
#pragma once
// One player group as the group screens show it: identity, emblem, join
// policy, requirement, region and the members sorted by effective score,
// with the small texts the screens show for policies, requirements and
// roles. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "game/data/models/server/GroupModels.h"

namespace zz::game::models
{
// Has no default constructor, so an entry can't exist without having been read from JSON, though
// absent keys leave 0 or empty text.
class GroupMemberEntry
{
public:
    static constexpr const char16_t* kMemberIdKey = u"memberId";
    static constexpr const char16_t* kMemberNameKey = u"memberName";
    static constexpr const char16_t* kValue1Key = u"value1";
    static constexpr const char16_t* kPeriodKey = u"period";
    static constexpr const char16_t* kPeriodIdKey = u"id";
    // Used in two blocks: the period's amount and the current bonus's amount.
    static constexpr const char16_t* kAmountKey = u"amount";
    static constexpr const char16_t* kScoreKey = u"score";
    static constexpr const char16_t* kBonusKey = u"bonus";
    static constexpr const char16_t* kBonusCurrentKey = u"current";
    // Compared with the current context id; a bonus with another marker is ignored.
    static constexpr const char16_t* kBonusMarkerKey = u"marker";
    static constexpr const char16_t* kRoleKey = u"role";
    static constexpr const char16_t* kValue2Key = u"value2";

    GroupMemberEntry(const JsonObject* d, int64_t periodId);

    std::string MemberId;
    std::string MemberName;
    int32_t Value1 = 0;
    // 0 when the server's block belongs to another period than the one requested.
    int32_t PeriodAmount = 0;
    // The server's score plus the bonus if it applies; this is the sort key of Members.
    int32_t EffectiveScore = 0;
    int32_t Role = 0;
    int32_t Value2 = 0;
};

class GroupProfile
{
public:
    // Taken from ServerModel so that both models read the same spelling.
    static constexpr const char16_t* kIdKey = ServerModel::kIdKey;
    static constexpr const char16_t* kNameKey = u"name";
    static constexpr const char16_t* kDescriptionKey = u"description";
    static constexpr const char16_t* kEmblemKey = ServerModel::kEmblemKey;
    static constexpr const char16_t* kJoinPolicyKey = u"joinPolicy";
    static constexpr const char16_t* kRatingKey = u"rating";
    static constexpr const char16_t* kRequirementKey = u"requirement";
    static constexpr const char16_t* kExtraValueKey = u"extraValue";
    static constexpr const char16_t* kRegionKey = u"region";
    static constexpr const char16_t* kMembersKey = u"members";
    static constexpr const char* kPlaceholderId = "-";
    // The order is fixed by JoinPolicyText: index 0 for policy 1, index 1 for policy 2, index 2
    // for the rest.
    static constexpr const char* kPolicyTexts[3] = {"TextGroupPolicyOpen", "TextGroupPolicyApproval",
                                                     "TextGroupPolicyClosed"};
    // Indexed by icon group, not by role: roles 0 to 2 share index 0, role 3 uses 1, roles 4 and 5
    // use 2.
    static constexpr const char* kRoleIcons[4] = {"icon_role_member", "icon_role_officer", "icon_role_leader",
                                                   "icon_role_none"};
    static constexpr const char* kRoleTextPrefix = "TextGroupRole";
    static constexpr const char* kNoRequirementKey = "TextGroupNoRequirement";

    GroupProfile() = default;

    const std::string& get_Id() const { return Id; }
    // Takes the placeholder as well as an empty id to mean no group, and then clears the emblem
    // too.
    void set_Id(const std::string& v);
    void Parse(const JsonObject* d, int64_t periodId);
    int32_t GetMemberRole(const std::string& memberId) const;
    static const char* JoinPolicyText(int32_t policy);
    static std::string RequirementText(int32_t requirement);
    static const char* RoleIconName(int32_t role);
    static const char* RoleName(int32_t role);
    static std::string RoleText(int32_t role);

    std::string Id;
    std::string Name;
    std::string Description;
    int32_t Emblem = 0;
    int32_t JoinPolicy = 0;
    // Keeps its value through a Parse whose object has no rating.
    int32_t Rating = 0;
    int32_t Requirement = 0;
    int32_t ExtraValue = 0;
    std::string Region;
    // Rebuilt by Parse, so pointers and references to entries don't outlive the next call.
    std::vector<GroupMemberEntry> Members;
};

} // namespace zz::game::models
