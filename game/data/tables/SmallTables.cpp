// The stage reward, region and projectile tables.
#include <string>

#include "game/data/tables/DataTables.h"
#include "game/data/tables/LocalizationTable.h"
#include "game/flow/GameDebug.h"

namespace zz::game {

// Indexes the reward lists of the loaded record by group number for GetGroup. The map is built in
// a local and moved in last, so an exception on the way leaves the previous byGroup_ in place.
void StageRewardTable::OnLoaded() {
    const StageRewardRecordGroups& g = List<0>();
    // The place in this array becomes the group number, so the order matters: the list at index 3
    // is the one GetGroup(3) returns. kGroups must equal the number of entries, since a larger
    // value would leave null pointers for the loop below to dereference.
    const SharedList<StageRewardRecord>* groups[kGroups] = {&g.get_Group0(), &g.get_Group1(), &g.get_Group2(), &g.get_Group3(),
                                                            &g.get_Group4(), &g.get_Group5(), &g.get_Group6(), &g.get_Group7(),
                                                            &g.get_Group8(), &g.get_Group9(), &g.get_Group10()};
    std::unordered_map<int32_t, SharedList<StageRewardRecord>> byGroup;
    for (int32_t i = 0; i < kGroups; ++i) byGroup.emplace(i, *groups[i]);
    byGroup_ = std::move(byGroup);
}

const SharedList<StageRewardRecord>& StageRewardTable::GetGroup(int32_t group) const {
    auto it = byGroup_.find(group);
    if (it == byGroup_.end()) throw KeyNotFoundError("StageRewardTable.GetGroup: no reward group " + std::to_string(group));
    return it->second;
}

const Text& RegionTable::GetKey(int32_t position) const {
    if (position < 0 || position >= get_Count())
        throw IndexOutOfRangeError("RegionTable.GetKey: position " + std::to_string(position) + " outside the regions");
    return Rows<0>()[static_cast<size_t>(position)].get_RegionKey();
}

// Searches in row order, so the first of two equal keys wins. GetDisplayNameByKey relies on -1 for
// an unknown key.
int32_t RegionTable::FindIndex(TextView key) const {
    for (int32_t i = 0; i < get_Count(); ++i)
        if (Rows<0>()[static_cast<size_t>(i)].get_RegionKey() == key) return i;
    return -1;
}

// Walks forward to the next enabled region and wraps round once: with 5 rows and position 3 it
// tries 4, then 0, 1 and 2. The start itself isn't tested and comes back when no other row is
// enabled.
int32_t RegionTable::Next(int32_t position) const {
    const int32_t n = get_Count();
    for (int32_t i = std::max(position + 1, 0); i < n; ++i)
        if (EnabledAt(i)) return i;
    // The bound keeps a position past the end inside the rows. A negative position skips this
    // loop, as the first one has already gone through the whole table.
    for (int32_t i = 0; i < std::min(position, n); ++i)
        if (EnabledAt(i)) return i;
    return position;
}

// Mirror of Next: with 5 rows and position 1 it tries 0, then 4, 3 and 2. Position -1 skips the
// first loop, and the second then runs from the last row down to row 0.
int32_t RegionTable::Previous(int32_t position) const {
    const int32_t n = get_Count();
    for (int32_t i = std::min(position - 1, n - 1); i >= 0; --i)
        if (EnabledAt(i)) return i;
    for (int32_t i = n - 1; i > std::max(position, -1); --i)
        if (EnabledAt(i)) return i;
    return position;
}

Text RegionTable::GetDisplayName(int32_t position) const {
    if (position < 0 || position >= get_Count()) return kPlaceholder;
    Text key = kNamePrefix + Rows<0>()[static_cast<size_t>(position)].get_RegionKey();
    // A set s_FormatText replaces the table lookup and receives the key with its prefix already
    // on.
    return s_FormatText ? s_FormatText(key) : LocalizationTable::get_Instance()->Get(key);
}

Text RegionTable::GetDisplayNameByKey(TextView key) const {
    int32_t position = FindIndex(key);
    return position < 0 ? Text(kPlaceholder) : GetDisplayName(position);
}

void ResettableRowTable::SetResources(IProjectileResources* resources) {
    // The one refused last: warned about once until the next change.
    static IProjectileResources* refused = nullptr;
    // Null is accepted at any time and clears the source; another one is taken only while none is
    // set. To swap sources, pass null first and then the new one.
    if (resources == nullptr || s_Resources == nullptr) {
        s_Resources = resources;
        refused = nullptr;
    } else if (s_Resources != resources && refused != resources) {
        refused = resources;
        GameDebug::LogWarning(kSecondResourcesWarning);
    }
}

void ResettableRowTable::OnLoaded() {
    auto& rows = std::get<0>(lists_).get_Rows();
    std::vector<std::shared_ptr<const void>> launch(rows.size()), impact(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // A short direction is filled with zeros up to three components, so {5} becomes {5, 0, 0};
        // a longer one stays as it is.
        ProjectileRecord& row = rows[i];
        while (row.get_Direction().size() < 3) row.get_Direction().push_back(0);
        // Without a source the row's two slots stay null, but launch_ and impact_ still get one
        // entry per row, so positions keep matching. A source set later loads nothing until
        // OnLoaded runs again.
        if (s_Resources == nullptr) continue;
        launch[i] = s_Resources->LoadResource(kResourceFolder + row.get_LaunchResource());
        impact[i] = s_Resources->LoadResource(kResourceFolder + row.get_ImpactResource());
    }
    launch_ = std::move(launch);
    impact_ = std::move(impact);
}

const ProjectileRecord& ResettableRowTable::GetRow(int32_t position) const {
    if (position < 0 || static_cast<size_t>(position) >= Rows<0>().size())
        throw IndexOutOfRangeError("ResettableRowTable.GetRow: position " + std::to_string(position) + " outside the rows");
    return Rows<0>()[static_cast<size_t>(position)];
}

std::vector<Text> ResettableRowTable::GetKeys() const {
    std::vector<Text> keys;
    keys.reserve(Rows<0>().size());
    for (const ProjectileRecord& row : Rows<0>()) keys.push_back(row.get_Key());
    return keys;
}

const std::shared_ptr<const void>& ResettableRowTable::GetLaunchResource(int32_t position) const {
    if (position < 0 || static_cast<size_t>(position) >= launch_.size())
        throw IndexOutOfRangeError("ResettableRowTable.GetLaunchResource: position " + std::to_string(position) + " out of range");
    return launch_[static_cast<size_t>(position)];
}

const std::shared_ptr<const void>& ResettableRowTable::GetImpactResource(int32_t position) const {
    if (position < 0 || static_cast<size_t>(position) >= impact_.size())
        throw IndexOutOfRangeError("ResettableRowTable.GetImpactResource: position " + std::to_string(position) + " out of range");
    return impact_[static_cast<size_t>(position)];
}

// An unknown key or an unset source is passed over silently, and an empty effect name means there
// is nothing to preload on that side.
void ResettableRowTable::PreloadEffects(TextView key) const {
    const ProjectileRecord* row = FindByKey(key);
    if (row == nullptr || s_Resources == nullptr) return;
    if (!row->get_LaunchEffect().empty()) s_Resources->PreloadEffect(row->get_LaunchEffect());
    if (!row->get_ImpactEffect().empty()) s_Resources->PreloadEffect(row->get_ImpactEffect());
}

} // namespace zz::game
