#pragma once
// What the asset code needs of the engine, as a game-owned seam: objects
// with the engine's null test, bundles, downloads, the Application paths,
// the resource folders, the clock and the log. The running program's
// backend (EngineAssetEnvironment) sits on engine-api; tests give a
// recording fake. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zz::game
{

// An engine object as the asset code holds it. Alive() is the engine's
// null test: a destroyed object counts as absent.
class AssetObject : public std::enable_shared_from_this<AssetObject>
{
public:
    virtual ~AssetObject() = default;
    virtual bool Alive() const = 0;
    virtual std::string Name() const = 0;
    virtual void SetName(const std::string& name) = 0;
    // The instance id (the object's hash code).
    virtual int32_t Id() const = 0;
    virtual int32_t HideFlags() const { return 0; }
    virtual void SetHideFlags(int32_t) {}
    // The exact engine type's full name ("ZazavEngine.Texture2D").
    virtual std::string TypeName() const = 0;
    // The text of a text asset; false for any other object.
    virtual bool ReadText(std::string&) const { return false; }
};
using AssetRef = std::shared_ptr<AssetObject>;

inline bool IsAlive(const AssetObject* o)
{
    return o != nullptr && o->Alive();
}
inline bool IsAlive(const AssetRef& o)
{
    return IsAlive(o.get());
}

struct Vec3
{
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};

// A game object with its transform, as far as the asset code moves it.
class SceneNode : public virtual AssetObject
{
public:
    virtual SceneNode* Parent() const = 0;
    // Null: to the scene root.
    virtual void SetParent(SceneNode* parent) = 0;
    virtual std::vector<SceneNode*> Children() const = 0;
    virtual bool ActiveSelf() const = 0;
    virtual void SetActive(bool active) = 0;
    virtual Vec3 LocalPosition() const = 0;
    virtual void SetLocalPosition(const Vec3& p) = 0;
    virtual Vec3 LocalEulerAngles() const = 0;
    virtual void SetLocalEulerAngles(const Vec3& degrees) = 0;
    virtual Vec3 LocalScale() const = 0;
    virtual void SetLocalScale(const Vec3& s) = 0;
    // The world scale (lossyScale).
    virtual Vec3 LossyScale() const = 0;
};
using NodeRef = std::shared_ptr<SceneNode>;

// An engine Material as the texture helpers use it.
class MaterialObject : public virtual AssetObject
{
public:
    // Empty without a shader.
    virtual std::string ShaderName() const = 0;
    virtual bool HasProperty(const std::string& property) const = 0;
    virtual AssetRef GetTexture(const std::string& property) const = 0;
    virtual void SetTexture(const std::string& property, const AssetRef& texture) = 0;
};
using MaterialRef = std::shared_ptr<MaterialObject>;

// An engine AssetBundle.
// A text asset: its bytes as one string.
class TextObject : public virtual AssetObject
{
public:
    virtual std::string Text() const = 0;
};

class AssetBundleObject : public virtual AssetObject
{
public:
    virtual AssetRef MainAsset() = 0;
    // By name and engine type name (empty: any type); none when missing.
    virtual AssetRef LoadAsset(const std::string& name, const std::string& type) = 0;
    virtual void Unload(bool unloadAllLoadedObjects) = 0;
};
using BundleRef = std::shared_ptr<AssetBundleObject>;

// One engine download (WWW) of a bundle address.
class BundleDownload
{
public:
    virtual ~BundleDownload() = default;
    virtual bool IsDone() const = 0;
    // Empty while running and on success.
    virtual bool HasError() const = 0;
    virtual std::string Error() const = 0;
    virtual float Progress() const = 0;
    virtual int64_t Size() const = 0;
    // The downloaded bundle (WWW.assetBundle); raises when the data is no bundle.
    virtual BundleRef AssetBundle() = 0;
    virtual void Dispose() = 0;
};

// RuntimePlatform values the asset code tells apart.
namespace RuntimePlatform
{
constexpr int32_t OSXEditor = 0;
constexpr int32_t OSXPlayer = 1;
constexpr int32_t WindowsPlayer = 2;
constexpr int32_t WindowsEditor = 7;
constexpr int32_t IPhonePlayer = 8;
constexpr int32_t Android = 11;
} // namespace RuntimePlatform

class AssetEnvironment
{
public:
    virtual ~AssetEnvironment() = default;
    // Application.
    virtual int32_t Platform() const = 0;
    virtual std::string DataPath() const = 0;
    virtual std::string StreamingAssetsPath() const = 0;
    virtual std::string PersistentDataPath() const = 0;
    virtual std::string TemporaryCachePath() const = 0;
    virtual int32_t SystemMemoryMb() const = 0;
    virtual bool FileExists(const std::string& path) const = 0;
    // Resources.Load (type empty: the Object type).
    virtual AssetRef ResourcesLoad(const std::string& path, const std::string& type) = 0;
    virtual void UnloadUnusedAssets() {}
    // AssetBundle.LoadFromFile with CRC 0 and offset 0.
    virtual BundleRef LoadBundleFromFile(const std::string& path) = 0;
    virtual std::unique_ptr<BundleDownload> StartDownload(const std::string& url) = 0;
    // Object.Destroy.
    virtual void Destroy(const AssetRef& object) = 0;
    // Object.Instantiate: a copy of the object (a game object with its
    // hierarchy), named with the engine's clone marker.
    virtual AssetRef Instantiate(const AssetRef& original) = 0;
    // A new game object in the scene.
    virtual NodeRef CreateGameObject(const std::string& name) = 0;
    virtual void DontDestroyOnLoad(const AssetRef& object) = 0;
    virtual void MarkStatic(SceneNode&) {}
    // Resources.FindObjectsOfTypeAll over the base Object type.
    virtual std::vector<AssetRef> FindObjectsOfTypeAll() = 0;
    virtual std::string ActiveSceneName() const = 0;
    virtual double RealtimeSinceStartup() const = 0;
    // Input.GetKey by key code, and Time.smoothDeltaTime.
    virtual bool GetKey(int32_t keyCode) const = 0;
    virtual float SmoothDeltaTime() const = 0;
    // Debug.Break.
    virtual void Break() {}
    // Seconds on the clock the waits of the loaders count.
    virtual double Now() const = 0;
    // Web requests being sent (WwwRequest.ActiveCount).
    virtual int32_t ActiveWebRequests() const = 0;
    virtual void LogWarning(const std::string& message) = 0;
    virtual void LogError(const std::string& message) = 0;
};

// The environment every asset class uses; set by the program or a test.
AssetEnvironment& Assets();
void SetAssetEnvironment(AssetEnvironment* environment);
bool HasAssetEnvironment();

} // namespace zz::game
