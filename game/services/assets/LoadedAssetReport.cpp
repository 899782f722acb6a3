/*
 * Builds a snapshot of live engine objects and asset manager entries, files each one under a
 * category and compares it by id with the previous snapshot. State shared by the whole process
 * holds the categories, the listeners, the last report and a record of when an id was first met.
 * Categories are made once and never dropped, because reports key their buckets by category
 * address. A build fills the new report first, then works out what was removed, then replaces the
 * last report and tells the listeners.
 */
#include "game/services/assets/LoadedAssetReport.h"

#include <algorithm>
#include <functional>

#include "game/services/assets/AssetManager.h"
#include "game/services/assets/PlatformPaths.h"

namespace zz::game
{
namespace
{

struct ReportState
{
    std::vector<std::string> tracked;
    std::vector<std::shared_ptr<ReportCategory>> categories;
    std::vector<std::pair<int32_t, LoadedAssetReport::ReportReady>> listeners;
    int32_t nextToken = 1;
    // Kept by object id across reports; an entry stays after its object is gone, until the records
    // are cleared.
    std::map<int32_t, KnownObjectRecord> known;
    std::shared_ptr<LoadedAssetReport> last;
    int32_t counter = 0;
};

ReportState& State()
{
    static ReportState state;
    return state;
}

void EnsureCategories()
{
    ReportState& s = State();
    if (!s.categories.empty())
        return;
    for (const char* type : LoadedAssetReport::kTrackedTypes)
    {
        s.tracked.push_back(type);
        std::string name = type;
        if (name.starts_with(LoadedAssetReport::kNamespace))
            name.erase(0, std::char_traits<char>::length(LoadedAssetReport::kNamespace));
        s.categories.push_back(std::make_shared<ReportCategory>(ReportCategory{name, type}));
    }
    for (const char* named :
         {LoadedAssetReport::kOtherObjects, LoadedAssetReport::kQueuedBundles, LoadedAssetReport::kLoadingBundles,
          LoadedAssetReport::kLoadedNotReady, LoadedAssetReport::kLoadedReady, LoadedAssetReport::kCachedResources})
        s.categories.push_back(std::make_shared<ReportCategory>(ReportCategory{named, ""}));
}

const ReportCategory* Named(const char* name)
{
    for (auto& c : State().categories)
        if (c->type.empty() && c->displayName == name)
            return c.get();
    return nullptr;
}

const ReportCategory* OfType(const std::string& type)
{
    for (auto& c : State().categories)
        if (!c->type.empty() && c->type == type)
            return c.get();
    return nullptr;
}

bool Skipped(const AssetObject& o)
{
    const std::string name = o.Name();
    if (name.empty())
        return true;
    for (const char* skip : LoadedAssetReport::kSkippedNames)
        if (name == skip)
            return true;
    return false;
}

std::string ShortName(const std::string& type)
{
    const size_t dot = type.rfind('.');
    return dot == std::string::npos ? type : type.substr(dot + 1);
}

// Folds the handle's address hash to 32 bits, since bundle handles share the integer id field with
// engine objects. The id holds for as long as the same handle object lives, which is what lets two
// reports match it.
int32_t HandleId(const BundleHandle* handle)
{
    const size_t h = std::hash<const void*>{}(handle);
    return int32_t(uint32_t(h) ^ uint32_t(uint64_t(h) >> 32));
}

// True when the id is not in the report's bucket for the category. A null or empty report counts
// as holding nothing, so in the first build every item is new.
bool IsNewAgainst(const LoadedAssetReport* report, const ReportCategory* category, int32_t id)
{
    if (report == nullptr || report->buckets.empty())
        return true;
    const ReportBuckets* b = report->Find(category);
    if (b == nullptr)
        return true;
    return std::none_of(b->all.begin(), b->all.end(), [id](const ReportItem& i) { return i.id == id; });
}

} // namespace

const std::vector<std::string>& LoadedAssetReport::TrackedTypes()
{
    EnsureCategories();
    return State().tracked;
}

const std::vector<std::shared_ptr<ReportCategory>>& LoadedAssetReport::Categories()
{
    EnsureCategories();
    return State().categories;
}

std::shared_ptr<LoadedAssetReport> LoadedAssetReport::LastReport()
{
    return State().last;
}

const ReportBuckets* LoadedAssetReport::Find(const ReportCategory* category) const
{
    auto it = buckets.find(category);
    return it == buckets.end() ? nullptr : &it->second;
}

const ReportBuckets& LoadedAssetReport::Buckets(const std::string& categoryName) const
{
    for (auto& c : State().categories)
        if (c->displayName == categoryName)
            if (const ReportBuckets* b = Find(c.get()))
                return *b;
    static const ReportBuckets empty;
    return empty;
}

LoadedAssetReport::TypeGroups LoadedAssetReport::GroupByType()
{
    EnsureCategories();
    TypeGroups groups;
    for (const AssetRef& o : Assets().FindObjectsOfTypeAll())
    {
        if (!IsAlive(o) || Skipped(*o))
            continue;
        const std::string type = o->TypeName();
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == type; });
        if (it == groups.end())
        {
            groups.emplace_back(type, std::vector<AssetRef>{});
            it = groups.end() - 1;
        }
        it->second.push_back(o);
    }
    return groups;
}

std::shared_ptr<LoadedAssetReport> LoadedAssetReport::Build(const std::string& title)
{
    EnsureCategories();
    ReportState& s = State();
    AssetEnvironment& env = Assets();
    auto report = std::make_shared<LoadedAssetReport>();
    // The counter is read before it is raised, so the first untitled report in a scene named Town
    // is called #0 Town.
    report->title = "#" + std::to_string(s.counter) + " " + (title.empty() ? env.ActiveSceneName() : title);
    report->creationTime = env.RealtimeSinceStartup();
    // Every category gets a bucket even if it stays empty, so a lookup by category succeeds on a
    // built report and the removal pass can rely on it.
    for (auto& c : s.categories)
        report->buckets[c.get()];
    ++s.counter;
    const LoadedAssetReport* last = s.last.get();

    // Files one item: the first sighting of an id fixes its display key and first seen title for
    // later reports. An item without a key takes the recorded one, such as Rock [12] for an object
    // Rock with id 12; a cached resource keeps its path as key.
    auto file = [&](ReportItem item, const ReportCategory* category)
    {
        auto known = s.known.find(item.id);
        if (known == s.known.end())
        {
            KnownObjectRecord record;
            record.displayKey =
                item.key.empty() ? item.displayName + kIdOpen + std::to_string(item.id) + kIdClose : item.key;
            record.firstSeenTitle = report->title;
            known = s.known.emplace(item.id, record).first;
        }
        if (item.key.empty())
            item.key = known->second.displayKey;
        item.firstSeenTitle = known->second.firstSeenTitle;
        ReportBuckets& b = report->buckets[category];
        if (IsNewAgainst(last, category, item.id))
            b.added.push_back(item);
        b.all.push_back(std::move(item));
    };

    const ReportCategory* other = Named(kOtherObjects);
    for (const AssetRef& o : env.FindObjectsOfTypeAll())
    {
        if (!IsAlive(o) || Skipped(*o))
            continue;
        ReportItem item;
        item.id = o->Id();
        item.hideFlags = o->HideFlags();
        item.type = o->TypeName();
        const ReportCategory* category = OfType(item.type);
        if (category != nullptr)
        {
            item.displayName = o->Name();
            item.categoryName = item.type;
        }
        else
        {
            // Untracked types share one bucket, so the type goes into the name: an object Fog of
            // type Game.Cloud shows as Fog (Cloud).
            item.displayName = o->Name() + kTypeOpen + ShortName(item.type) + kTypeClose;
            item.categoryName = kOtherObjects;
            category = other;
        }
        if (auto* node = dynamic_cast<const SceneNode*>(o.get()))
            item.hierarchyPath = HierarchyPath(*node);
        file(std::move(item), category);
    }

    if (AssetManager* manager = AssetManager::Instance())
    {
        AssetSnapshot snap;
        manager->Snapshot(snap);
        // An asset can appear both under its type and here, since new and removed are judged per
        // category.
        const ReportCategory* cached = Named(kCachedResources);
        for (const auto& entry : snap.cached)
        {
            // An entry whose asset went has nothing to show.
            if (!IsAlive(entry->asset))
                continue;
            ReportItem item;
            item.id = entry->asset->Id();
            item.displayName = entry->asset->Name();
            item.key = entry->path;
            item.hideFlags = entry->asset->HideFlags();
            item.categoryName = kCachedResources;
            file(std::move(item), cached);
        }
        const std::pair<const std::vector<BundleHandlePtr>*, const char*> lists[] = {
            {&snap.queued, kQueuedBundles},
            {&snap.active, kLoadingBundles},
            {&snap.loadedNotReady, kLoadedNotReady},
            {&snap.loadedReady, kLoadedReady}};
        for (const auto& [list, name] : lists)
        {
            const ReportCategory* category = Named(name);
            for (const auto& handle : *list)
            {
                ReportItem item;
                item.id = HandleId(handle.get());
                item.displayName = item.key = handle->Name();
                item.categoryName = name;
                file(std::move(item), category);
            }
        }
    }

    if (last != nullptr)
    {
        // The same test with the reports swapped: an id in the old bucket but absent from the new
        // one was removed. This has to finish before the last report is replaced below, since that
        // may free the one being read.
        for (const auto& [category, b] : last->buckets)
            for (const ReportItem& gone : b.all)
                if (IsNewAgainst(report.get(), category, gone.id))
                    report->buckets[category].removed.push_back(gone);
    }
    s.last = report;
    // Listeners run from a copy, so one may subscribe or unsubscribe during the call; the change
    // counts from the next report. The last report is already set when they run.
    auto listeners = s.listeners;
    for (auto& [token, listener] : listeners)
        listener(*report);
    return report;
}

int32_t LoadedAssetReport::Subscribe(ReportReady listener)
{
    ReportState& s = State();
    s.listeners.emplace_back(s.nextToken, std::move(listener));
    return s.nextToken++;
}

void LoadedAssetReport::Unsubscribe(int32_t token)
{
    std::erase_if(State().listeners, [token](const auto& l) { return l.first == token; });
}

// Clears the first-seen records after asking for unused assets to be unloaded; objects still
// loaded count as first seen in the next report. The last report stays, so they are not listed as
// new again.
void LoadedAssetReport::ForgetKnownObjects()
{
    Assets().UnloadUnusedAssets();
    State().known.clear();
}

void LoadedAssetReport::ResetForTests()
{
    ReportState& s = State();
    s.known.clear();
    s.listeners.clear();
    s.last.reset();
    s.counter = 0;
}

// Walks from the node up to the root, putting each name in front, so a Wheel under Car gives
// /Car/Wheel.
std::string LoadedAssetReport::HierarchyPath(const SceneNode& node)
{
    std::string path;
    for (const SceneNode* p = &node; p != nullptr; p = p->Parent())
        path = std::string(PlatformPaths::separator).append(p->Name()).append(path);
    return path;
}

// Moves along one axis per frame: the tests form one chain, so left wins over right, then up, then
// down. The step grows with the node's world scale: speed 30, a frame of 0.02 s and scale 2 move
// it by 1.2.
void ArrowKeyMover::Update()
{
    AssetEnvironment& env = Assets();
    const Vec3 world = node_->LossyScale();
    const float step = env.SmoothDeltaTime() * speed;
    Vec3 p = node_->LocalPosition();
    if (env.GetKey(kLeft))
        p.x -= world.x * step;
    else if (env.GetKey(kRight))
        p.x += world.x * step;
    else if (env.GetKey(kUp))
        p.y += world.y * step;
    else if (env.GetKey(kDown))
        p.y -= world.y * step;
    else
        return;
    node_->SetLocalPosition(p);
}

void DebugAssert(bool condition, const std::string& message)
{
    if (condition)
        return;
    Assets().LogWarning(message);
    Assets().Break();
}

} // namespace zz::game
