#pragma once
// A developer view of what is loaded now and what changed since the last
// look: every live engine object plus the asset manager's cached resources
// and bundles, sorted into fifteen categories, each with all, new and
// removed items against the previous report. Objects of untracked types are
// compared by id within the other-objects category, so an object that
// stays is not reported as new and removed every time. Also the arrow-key
// mover and DebugAssert. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/services/assets/AssetEnvironment.h"

namespace zz::game
{

struct ReportCategory
{
    std::string displayName;
    std::string type; // empty for the six named categories
    bool flag = false;
    int32_t counters[3] = {0, 0, 0};
};

struct ReportItem
{
    std::string displayName;
    std::string key;
    std::string type;
    std::string categoryName;
    int32_t id = 0;
    int32_t hideFlags = 0;
    std::string firstSeenTitle;
    std::string hierarchyPath;
};

struct ReportBuckets
{
    std::vector<ReportItem> all;
    std::vector<ReportItem> added;
    std::vector<ReportItem> removed;
};

struct KnownObjectRecord
{
    std::string displayKey;
    std::string firstSeenTitle;
};

class LoadedAssetReport
{
public:
    static constexpr const char* kTrackedTypes[9] = {
        "ZazavEngine.GameObject", "ZazavEngine.Texture2D",     "ZazavEngine.Material",
        "ZazavEngine.Mesh",       "ZazavEngine.AnimationClip", "ZazavEngine.AudioClip",
        "ZazavEngine.Shader",     "ZazavEngine.Font",          "ZazavEngine.Sprite"};
    static constexpr const char* kNamespace = "ZazavEngine.";
    static constexpr const char* kOtherObjects = "Other objects";
    static constexpr const char* kQueuedBundles = "Queued bundles";
    static constexpr const char* kLoadingBundles = "Loading bundles";
    static constexpr const char* kLoadedNotReady = "Loaded bundles (not ready)";
    static constexpr const char* kLoadedReady = "Loaded bundles (ready)";
    static constexpr const char* kCachedResources = "Cached resources";
    static constexpr const char* kSkippedNames[2] = {"EditorOnly", "InternalIdentityTransform"};
    static constexpr const char* kTypeOpen = " (";
    static constexpr const char* kTypeClose = ")";
    static constexpr const char* kIdOpen = " [";
    static constexpr const char* kIdClose = "]";

    using ReportReady = std::function<void(const LoadedAssetReport& report)>;
    using TypeGroups = std::vector<std::pair<std::string, std::vector<AssetRef>>>;

    static std::shared_ptr<LoadedAssetReport> Build(const std::string& title);
    static TypeGroups GroupByType();
    static int32_t Subscribe(ReportReady listener);
    static void Unsubscribe(int32_t token);
    static void ForgetKnownObjects();
    static const std::vector<std::string>& TrackedTypes();
    static const std::vector<std::shared_ptr<ReportCategory>>& Categories();
    static std::string HierarchyPath(const SceneNode& node);
    static std::shared_ptr<LoadedAssetReport> LastReport();
    // Forgets everything (tests): categories stay.
    static void ResetForTests();

    const ReportBuckets& Buckets(const std::string& categoryName) const;
    const ReportBuckets* Find(const ReportCategory* category) const;

    double creationTime = 0;
    std::string title;
    std::map<const ReportCategory*, ReportBuckets> buckets;
};

class ArrowKeyMover
{
public:
    static constexpr int32_t kLeft = 276, kRight = 275, kUp = 273, kDown = 274;
    explicit ArrowKeyMover(SceneNode* node) : node_(node) {}
    void Update();
    float speed = 30.0f;

private:
    SceneNode* node_;
};

// A false condition logs the message as a warning and breaks.
void DebugAssert(bool condition, const std::string& message);

} // namespace zz::game
