/*
 * Backs the asset code with in-memory tables. FakeAssetEnvironment answers loads from maps a test
 * fills and appends what it was asked to public vectors, so a test seeds it, runs the code and
 * then reads the records. Names, ids and the destroyed flag come from FakeObject, which bundles,
 * nodes, materials and renderers share. A download has two ends: the environment and the
 * FakeDownload it hands out share one State, so Finish changes what the caller's handle reports.
 * The node, model and preview fakes come later, in blocks that follow the game headers they
 * implement.
 */
#pragma once
// A recording asset environment for the asset suites: objects with a
// destroyed flag (the engine's null test), bundles holding named assets,
// downloads a test finishes by hand, a virtual clock, a file set for the
// download folder and the log.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/services/assets/AssetEnvironment.h"

namespace game_test
{

// Virtual inheritance leaves a single AssetObject in classes that also implement an interface
// built on it, so the overrides here serve both sides and conversion to AssetRef is not ambiguous.
class FakeObject : public virtual zz::game::AssetObject
{
public:
    FakeObject(std::string name, std::string type) : name_(std::move(name)), type_(std::move(type)), id_(NextId()) {}
    bool Alive() const override { return !destroyed; }
    std::string Name() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    int32_t Id() const override { return id_; }
    int32_t HideFlags() const override { return hideFlags; }
    void SetHideFlags(int32_t flags) override { hideFlags = flags; }
    std::string TypeName() const override { return type_; }
    // Object.Instantiate's copy.
    virtual std::shared_ptr<FakeObject> Clone() const { return std::make_shared<FakeObject>(name_ + "(Clone)", type_); }

    // Set by FakeAssetEnvironment::Destroy. The C++ object stays allocated, so references held
    // elsewhere remain valid and see Alive() turn false.
    bool destroyed = false;
    int32_t hideFlags = 0;

    // One counter serves the whole process and is raised before it is returned: the first id is
    // 1002, the next 1004. Nothing resets it between tests, so an id depends on what was created
    // earlier; compare ids with each other, not with fixed numbers.
    static int32_t NextId()
    {
        static int32_t next = 1000;
        return next += 2;
    }

private:
    std::string name_;
    std::string type_;
    int32_t id_;
};

class FakeBundle : public FakeObject, public zz::game::AssetBundleObject
{
public:
    explicit FakeBundle(std::string name) : FakeObject(std::move(name), "ZazavEngine.AssetBundle") {}
    zz::game::AssetRef MainAsset() override { return mainAsset; }
    zz::game::AssetRef LoadAsset(const std::string& name, const std::string& type) override
    {
        // An empty type accepts whatever has the name. Otherwise the type strings must be equal,
        // with no notion of base types: an asset stored as "ZazavEngine.Material" is not found
        // when asked for as "ZazavEngine.Object".
        auto it = assets.find(name);
        if (it == assets.end() || (!type.empty() && it->second->TypeName() != type))
            return nullptr;
        return it->second;
    }
    // Records the flag and nothing more; the bundle's assets stay in the map and keep their
    // destroyed state, whatever the argument.
    void Unload(bool all) override { unloads.push_back(all); }

    zz::game::AssetRef mainAsset;
    std::map<std::string, zz::game::AssetRef> assets;
    std::vector<bool> unloads;
};

class FakeDownload : public zz::game::BundleDownload
{
public:
    // Held by shared_ptr from both the environment's downloads list and the FakeDownload, so a
    // test can still read disposed and bundleTakes after the code under test has deleted its
    // handle. Fields may also be written directly, for example progress while done is still false.
    struct State
    {
        std::string url;
        bool done = false;
        std::string error;
        float progress = 0;
        int64_t size = 0;
        std::shared_ptr<FakeBundle> bundle;
        bool raiseOnBundle = false;
        int bundleTakes = 0;
        bool disposed = false;
    };
    explicit FakeDownload(std::shared_ptr<State> s) : s_(std::move(s)) {}
    bool IsDone() const override { return s_->done; }
    bool HasError() const override { return !s_->error.empty(); }
    std::string Error() const override { return s_->error; }
    float Progress() const override { return s_->progress; }
    int64_t Size() const override { return s_->size; }
    zz::game::BundleRef AssetBundle() override
    {
        // Counted before the throw, so a take that raises shows up too. The bundle stays in the
        // State, so repeated takes return the same object, and done is not consulted.
        ++s_->bundleTakes;
        if (s_->raiseOnBundle)
            throw std::runtime_error("The data is not an asset bundle: " + s_->url);
        return s_->bundle;
    }
    void Dispose() override { s_->disposed = true; }

private:
    std::shared_ptr<State> s_;
};

class FakeAssetEnvironment : public zz::game::AssetEnvironment
{
public:
    int32_t platform = 8;
    std::string dataPath = "/app/Game.app/Data";
    std::string streamingAssetsPath = "/app/Game.app/Data/Raw";
    std::string persistentDataPath = "/var/mobile/Documents/files";
    std::string temporaryCachePath = "/var/mobile/Library/Caches";
    int32_t memoryMb = 2048;
    int32_t webRequests = 0;
    double now = 0;
    std::set<std::string> files;
    std::map<std::string, zz::game::AssetRef> resources; // path -> object
    std::vector<std::string> resourceLoads;              // "path|type"
    std::map<std::string, std::shared_ptr<FakeBundle>> bundleFiles;
    std::vector<std::string> fileLoads;
    std::vector<std::shared_ptr<FakeDownload::State>> downloads;
    std::vector<zz::game::AssetRef> destroyed;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    int unloadUnused = 0;
    int instantiated = 0;
    std::vector<zz::game::AssetRef> live; // what FindObjectsOfTypeAll answers
    std::string sceneName = "Battle";
    std::set<int32_t> held;
    float smoothDt = 0.02f;
    int breaks = 0;
    std::vector<zz::game::NodeRef> created;
    std::vector<zz::game::AssetRef> kept;
    // When set, each new download is finished at once with this error.
    std::string failEveryDownload;

    int32_t Platform() const override { return platform; }
    std::string DataPath() const override { return dataPath; }
    std::string StreamingAssetsPath() const override { return streamingAssetsPath; }
    std::string PersistentDataPath() const override { return persistentDataPath; }
    std::string TemporaryCachePath() const override { return temporaryCachePath; }
    int32_t SystemMemoryMb() const override { return memoryMb; }
    bool FileExists(const std::string& path) const override { return files.count(path) != 0; }
    zz::game::AssetRef ResourcesLoad(const std::string& path, const std::string& type) override
    {
        // Logged before the lookup, so misses are recorded as well; a request without a type reads
        // "path|". The type test is the same exact match as in FakeBundle::LoadAsset.
        resourceLoads.push_back(path + "|" + type);
        auto it = resources.find(path);
        if (it == resources.end() || (!type.empty() && it->second->TypeName() != type))
            return nullptr;
        return it->second;
    }
    void UnloadUnusedAssets() override { ++unloadUnused; }
    zz::game::BundleRef LoadBundleFromFile(const std::string& path) override
    {
        // Attempts on unknown paths are recorded too. bundleFiles is independent of files, so code
        // that checks FileExists before loading needs the path in both.
        fileLoads.push_back(path);
        auto it = bundleFiles.find(path);
        return it == bundleFiles.end() ? nullptr : it->second;
    }
    std::unique_ptr<zz::game::BundleDownload> StartDownload(const std::string& url) override
    {
        auto s = std::make_shared<FakeDownload::State>();
        s->url = url;
        // The error is in place before the caller gets its handle, so the first poll already sees
        // a finished download. The State is listed either way, so indexes passed to Finish count
        // the failed ones too.
        if (!failEveryDownload.empty())
        {
            s->done = true;
            s->error = failEveryDownload;
        }
        downloads.push_back(s);
        return std::make_unique<FakeDownload>(s);
    }
    zz::game::AssetRef Instantiate(const zz::game::AssetRef& original) override
    {
        // The cast gives null for a null reference and for an object that is not a FakeObject; a
        // destroyed original is refused the same way. Past this check the virtual Clone decides
        // the depth of the copy: a node copies its subtree, a material its texture map.
        auto* f = dynamic_cast<FakeObject*>(original.get());
        if (f == nullptr || f->destroyed)
            throw std::runtime_error("The Object you want to instantiate is null.");
        ++instantiated;
        return f->Clone();
    }
    // Defined after FakeNode, because make_shared needs the complete type.
    zz::game::NodeRef CreateGameObject(const std::string& name) override;
    void DontDestroyOnLoad(const zz::game::AssetRef& object) override { kept.push_back(object); }
    void Destroy(const zz::game::AssetRef& object) override
    {
        // Recorded first, so a null or repeated Destroy still adds an entry. Just this object is
        // flagged: the children of a destroyed node keep their own flags. The entry also holds a
        // reference, which keeps the object readable.
        destroyed.push_back(object);
        if (auto* f = dynamic_cast<FakeObject*>(object.get()))
            f->destroyed = true;
    }
    double Now() const override { return now; }
    int32_t ActiveWebRequests() const override { return webRequests; }
    // Filled by the test alone; objects from Instantiate or CreateGameObject do not appear here by
    // themselves.
    std::vector<zz::game::AssetRef> FindObjectsOfTypeAll() override { return live; }
    std::string ActiveSceneName() const override { return sceneName; }
    // Reads the same field as Now(), so one write to now moves both clocks.
    double RealtimeSinceStartup() const override { return now; }
    bool GetKey(int32_t code) const override { return held.count(code) != 0; }
    float SmoothDeltaTime() const override { return smoothDt; }
    void Break() override { ++breaks; }
    void LogWarning(const std::string& m) override { warnings.push_back(m); }
    void LogError(const std::string& m) override { errors.push_back(m); }

    // Finishes download i with a bundle (or an error).
    std::shared_ptr<FakeBundle> Finish(size_t i, const std::string& error = "")
    {
        // Downloads are indexed in the order they were started, and at() throws for an index that
        // was never reached. A bundle the test put in the State beforehand is kept; otherwise a
        // success makes one named after the URL. With an error no bundle is made, so the result is
        // null unless one was set earlier.
        auto& s = downloads.at(i);
        s->done = true;
        s->error = error;
        if (error.empty() && !s->bundle)
            s->bundle = std::make_shared<FakeBundle>(s->url);
        return s->bundle;
    }
};

// Installs the environment for a test and resets the process-wide state.
class ScopedAssetEnvironment
{
public:
    // The environment is passed on as a raw pointer and must outlive this scope, so declare it
    // first in the test. The destructor sets null and does not bring back an earlier environment,
    // so scopes do not nest.
    explicit ScopedAssetEnvironment(zz::game::AssetEnvironment* env) { zz::game::SetAssetEnvironment(env); }
    ~ScopedAssetEnvironment() { zz::game::SetAssetEnvironment(nullptr); }
};

} // namespace game_test

#include "game/services/assets/AssetHelpers.h"
#include "game/services/assets/SmallBehaviours.h"

namespace game_test
{

// A game object with a transform; children are kept by the parent.
class FakeNode : public FakeObject, public zz::game::SceneNode
{
public:
    explicit FakeNode(std::string name) : FakeObject(std::move(name), "ZazavEngine.GameObject") {}
    ~FakeNode() override
    {
        // Tree links are raw pointers, so a dying node must clear its children's parent_ and leave
        // its parent's list, or the survivors would follow a dangling pointer. This body runs
        // before the owned member is destroyed, so owned children already have a null parent_ when
        // their own destructors run and do not call back into this node.
        for (auto* c : children_)
            c->parent_ = nullptr;
        if (parent_)
            parent_->Remove(this);
    }
    zz::game::SceneNode* Parent() const override { return parent_; }
    void SetParent(zz::game::SceneNode* parent) override
    {
        // Leaving the old parent first keeps a node in at most one child list; setting the same
        // parent again moves it to the end. Null, or a node that is not a FakeNode, detaches it.
        // Ownership does not move: a child made by AddChild stays in its maker's owned list.
        if (parent_)
            parent_->Remove(this);
        parent_ = dynamic_cast<FakeNode*>(parent);
        if (parent_)
            parent_->children_.push_back(this);
    }
    std::vector<zz::game::SceneNode*> Children() const override
    {
        return std::vector<zz::game::SceneNode*>(children_.begin(), children_.end());
    }
    bool ActiveSelf() const override { return active; }
    void SetActive(bool a) override { active = a; }
    zz::game::Vec3 LocalPosition() const override { return position; }
    void SetLocalPosition(const zz::game::Vec3& p) override { position = p; }
    zz::game::Vec3 LocalEulerAngles() const override { return euler; }
    void SetLocalEulerAngles(const zz::game::Vec3& e) override { euler = e; }
    zz::game::Vec3 LocalScale() const override { return scale; }
    void SetLocalScale(const zz::game::Vec3& s) override { scale = s; }
    // Taken from a field the test sets, not worked out from the scales of the parents.
    zz::game::Vec3 LossyScale() const override { return worldScale; }

    std::shared_ptr<FakeObject> Clone() const override
    {
        // The suffix goes on the root alone: cloning "Hero" with a child "Head" gives
        // "Hero(Clone)" with a child "Head", so lookups of children by name still work in the
        // copy.
        auto copy = CloneTree();
        copy->SetName(Name() + "(Clone)");
        return copy;
    }
    std::shared_ptr<FakeNode> CloneTree() const
    {
        // The copy starts with a fresh id and no parent. hideFlags, destroyed and worldScale are
        // not carried over and keep their defaults.
        auto copy = std::make_shared<FakeNode>(Name());
        copy->active = active;
        copy->position = position;
        copy->euler = euler;
        copy->scale = scale;
        // Walks children_ and not owned, so children attached with SetParent are copied as well.
        for (auto* c : children_)
        {
            auto child = c->CloneTree();
            child->SetParent(copy.get());
            // children_ does not keep anything alive; without this the child copy would be
            // destroyed at the end of the loop body and unlink itself.
            copy->owned.push_back(child);
        }
        return copy;
    }
    // A child made here (owned by this node).
    FakeNode* AddChild(const std::string& name)
    {
        // The returned pointer is borrowed. It stays valid while this node's owned list holds the
        // child, even if the child is later moved under another parent.
        auto child = std::make_shared<FakeNode>(name);
        child->SetParent(this);
        owned.push_back(child);
        return child.get();
    }
    // Climbs to the root and stops at the first inactive node, so an active child of an inactive
    // parent gives false here while ActiveSelf() gives true.
    bool ActiveInHierarchy() const { return active && (parent_ == nullptr || parent_->ActiveInHierarchy()); }

    bool active = true;
    zz::game::Vec3 position, euler, scale{1, 1, 1}, worldScale{1, 1, 1};
    std::vector<std::shared_ptr<FakeNode>> owned;

private:
    void Remove(FakeNode* c) { std::erase(children_, c); }
    FakeNode* parent_ = nullptr;
    std::vector<FakeNode*> children_;
};

class FakeMaterial : public FakeObject, public zz::game::MaterialObject
{
public:
    FakeMaterial(std::string name, std::string shader)
        : FakeObject(std::move(name), "ZazavEngine.Material"), shader(std::move(shader))
    {
    }
    std::string ShaderName() const override { return shader; }
    // The key alone makes the property exist: a test declares an empty slot by storing a null
    // texture under it. GetTexture answers null both for that and for an unknown property, so the
    // two differ only here.
    bool HasProperty(const std::string& p) const override { return textures.count(p) != 0; }
    zz::game::AssetRef GetTexture(const std::string& p) const override
    {
        auto it = textures.find(p);
        return it == textures.end() ? nullptr : it->second;
    }
    void SetTexture(const std::string& p, const zz::game::AssetRef& t) override
    {
        // Adds the property if it was not there. sets counts writes, including those that store
        // the same texture again.
        textures[p] = t;
        ++sets;
    }
    std::shared_ptr<FakeObject> Clone() const override
    {
        // Copies the map but shares the textures it points to; sets starts again at 0 in the copy.
        auto copy = std::make_shared<FakeMaterial>(Name() + "(Clone)", shader);
        copy->textures = textures;
        return copy;
    }
    std::string shader;
    std::map<std::string, zz::game::AssetRef> textures;
    int sets = 0;
};

inline zz::game::NodeRef FakeAssetEnvironment::CreateGameObject(const std::string& name)
{
    // The created list shares ownership, so a node the code under test lets go of can still be
    // examined.
    auto node = std::make_shared<FakeNode>(name);
    created.push_back(node);
    return node;
}

// The shader-texture table: one entry per shader name; a material whose
// shader is unlisted gives none. `stale` makes it answer the entry a
// material had before its shader changed.
class FakeShaderTextureTable : public zz::game::ShaderTextureTable
{
public:
    const zz::game::ShaderTextureEntry* Find(const zz::game::MaterialObject& m) override
    {
        // While stale is set it replaces the key for whichever material is asked about. The result
        // points into entries; std::map keeps that address valid when others are added, until the
        // entry itself is erased.
        auto it = entries.find(stale.empty() ? m.ShaderName() : stale);
        return it == entries.end() ? nullptr : &it->second;
    }
    std::map<std::string, zz::game::ShaderTextureEntry> entries;
    std::string stale;
};

class FakeRenderer : public FakeObject, public zz::game::RendererObject
{
public:
    FakeRenderer() : FakeObject("renderer", "ZazavEngine.MeshRenderer") {}
    std::vector<zz::game::MaterialRef> SharedMaterials() const override { return materials; }
    std::vector<zz::game::MaterialRef> materials;
};

// Plays both the collection and its single entry: FindEntry returns this same object when the key
// equals entryKey, so loaded and binders belong to that one entry.
class FakeSceneLoad : public zz::game::SceneLoadEntries, public zz::game::SceneLoadEntry
{
public:
    zz::game::SceneLoadEntry* FindEntry(const std::string& key) override { return key == entryKey ? this : nullptr; }
    zz::game::AssetRef FindLoadedAsset(const std::string& name) override
    {
        auto it = loaded.find(name);
        return it == loaded.end() ? nullptr : it->second;
    }
    void AttachBinder(zz::game::TextureReferenceBinder* b) override { binders.push_back(b); }
    std::string entryKey;
    std::map<std::string, zz::game::AssetRef> loaded;
    std::vector<zz::game::TextureReferenceBinder*> binders;
};

} // namespace game_test

#include "game/services/assets/CharacterModelServices.h"

namespace game_test
{

// The rig, body and binder of one model instance, recording their calls.
struct FakeModelParts : zz::game::ModelRig, zz::game::UnitBody, zz::game::ModelDataBinder
{
    // Each call becomes one line of text in call order, so a test can compare the whole sequence;
    // the paths "a" and "b" log "primary a,b".
    void CreatePrimaryPart(const std::vector<std::string>& paths) override
    {
        calls.push_back("primary " + Join(paths));
    }
    void CreateSecondaryPart(const std::vector<std::string>& paths) override
    {
        calls.push_back("secondary " + Join(paths));
    }
    zz::game::AssetRef PrimaryPart() const override { return primary; }
    zz::game::AssetRef SecondaryPart() const override { return secondary; }
    void CollectNamedParts(const std::vector<std::string>& names) override { calls.push_back("named " + Join(names)); }
    void InitSlots(const zz::game::AssetRef& d) override { calls.push_back("slots " + (d ? d->Name() : "-")); }
    void SetModelParts(const zz::game::AssetRef& a, const zz::game::AssetRef& b) override
    {
        // Compares identity, not names: "body parts" means this instance's own two parts in this
        // order, while swapped parts or those of another model log "body other".
        calls.push_back(std::string("body ") + (a == primary && b == secondary ? "parts" : "other"));
    }
    void Bind(const zz::game::AssetRef& a, const zz::game::AssetRef& b) override
    {
        calls.push_back("bind " + (a ? a->Name() : "-") + " " + (b ? b->Name() : "-"));
    }
    void Release() override { calls.push_back("release"); }
    static std::string Join(const std::vector<std::string>& v)
    {
        std::string out;
        // The comma depends on out being non-empty, so leading empty strings leave no trace: ""
        // and "a" join to "a", but "a" and "" to "a,".
        for (auto& s : v)
            out += (out.empty() ? "" : ",") + s;
        return out;
    }
    // Both parts exist from construction, so PrimaryPart() and SecondaryPart() answer even before
    // the create calls.
    zz::game::AssetRef primary = std::make_shared<FakeObject>("primary", "BoneMap");
    zz::game::AssetRef secondary = std::make_shared<FakeObject>("secondary", "BoneMap");
    std::vector<std::string> calls;
};

// Every model gets a rig (and a body and binder when asked); the part-name
// asset's names are its `names` entry by asset name.
class FakeCharacterModels : public zz::game::CharacterModelServices
{
public:
    // Rig, body and binder of a node are one FakeModelParts, so calls made through the three
    // interfaces interleave in a single list and their relative order can be checked.
    zz::game::ModelRig* AddModelRig(zz::game::SceneNode& n) override { return &Parts(n); }
    zz::game::UnitBody* GetUnitBody(zz::game::SceneNode& n) override { return withBody ? &Parts(n) : nullptr; }
    zz::game::ModelDataBinder* GetDataBinder(zz::game::SceneNode& n) override { return &Parts(n); }
    std::vector<std::string> PartNames(const zz::game::AssetRef& asset) override
    {
        // operator[] adds an empty list for an unlisted asset name, so such an asset simply has no
        // parts.
        return asset ? names[asset->Name()] : std::vector<std::string>{};
    }
    bool HasShaderLibrary() const override { return shaderLibrary; }
    void RefreshShaders(zz::game::SceneNode& n) override { refreshed.push_back(n.Name()); }

    // Makes the parts on first use, keyed by node address. std::map never moves its elements,
    // which the pointers handed out above rely on when more models are added.
    FakeModelParts& Parts(zz::game::SceneNode& n) { return parts[&n]; }
    std::map<zz::game::SceneNode*, FakeModelParts> parts;
    std::map<std::string, std::vector<std::string>> names;
    bool withBody = true;
    bool shaderLibrary = true;
    std::vector<std::string> refreshed;
};

} // namespace game_test

#include "game/services/assets/IndexedBehaviour.h"

namespace game_test
{

// The routine runner, app state and camera manager, recording their calls.
class FakePreviewServices : public zz::game::PreviewServices
{
public:
    void RunRoutine(std::shared_ptr<zz::game::GameRoutine> r) override
    {
        calls.push_back("run");
        // Queued without being stepped; the routine first advances in Frame().
        routines.push_back(std::move(r));
    }
    void LeaveAppState() override { calls.push_back("leave"); }
    zz::game::SceneNode* CameraManagerTransform() override { return hasCamera ? &rig : nullptr; }
    void PopTo(zz::game::IndexedBehaviour* view, bool transition) override
    {
        calls.push_back(std::string("pop") + (transition ? " transition" : ""));
        poppedTo = view;
    }
    // Steps every routine once, as a frame of the runner.
    void Frame()
    {
        // Routines stay in the list, so each is stepped again in every later frame until the test
        // removes it.
        for (auto& r : routines)
            r->MoveNext();
    }
    FakeNode rig{"CameraRig"};
    bool hasCamera = true;
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<zz::game::GameRoutine>> routines;
    zz::game::IndexedBehaviour* poppedTo = nullptr;
};

} // namespace game_test
