/*
 * Implements the asset environment on top of the engine's script objects. Wrap turns an engine
 * object into a shared C++ wrapper and reuses it while anyone holds it; Unwrap and EngineObjectOf
 * go the other way. Wrappers keep a strong handle on the script object, but the engine may still
 * destroy what lies behind it, so most calls test Alive first and answer with a neutral value when
 * it is gone. Downloads turn script exceptions into ordinary failures that a loader can poll for.
 * UseEngineAssetEnvironment puts this implementation in place unless another is already installed.
 */
#include "game/services/assets/EngineAssetEnvironment.h"

#include <sys/stat.h>

#include <cstdlib>
#include <exception>
#include <unordered_map>

#include "engine-api/Application.h"
#include "engine-api/AssetBundle.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/Input.h"
#include "engine-api/Material.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Resources.h"
#include "engine-api/SceneManagement.h"
#include "engine-api/SystemInfo.h"
#include "engine-api/Texture.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "engine-api/TypedObjects.h"
#include "engine-api/WWW.h"
#include "game/flow/GameDebug.h"
#include "game/network/web/WwwRequest.h"
#include "game/services/assets/AssetEnvironment.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{

using ZazavEngine::Object;

// The hide flag that keeps an object through the unused-asset sweep.
constexpr int32_t kDontUnloadUnusedAsset = 32;

// The converted C string belongs to the caller, so it is copied and then freed here; a null result
// becomes an empty string. The copy stops at the first zero byte.
std::string Utf8(script::String* s)
{
    char* c = script::StringToCString(s);
    std::string out = c ? c : "";
    std::free(c);
    return out;
}

// Only the C string is passed on, so text after an embedded zero byte is lost.
script::String* Managed(const std::string& s)
{
    return script::StringNew(s.c_str());
}

// Builds a line such as "managed exception of SomeException: some message". The message part is
// left out when the exception has none, and an exception without an object gets a fixed text.
std::string ExceptionText(const script::ManagedException& e)
{
    if (!e.object)
        return "managed exception";
    std::string text("managed exception of ");
    text.append(script::ClassGetName(script::ObjectGetClass(e.object)));
    if (script::String* message = script::ExceptionGetMessage(e.object))
        text.append(": ").append(Utf8(message));
    return text;
}

// A strong handle on one engine object.
class Held
{
public:
    explicit Held(script::Object* o) : handle_(script::GCHandleNew(o, false)) {}
    ~Held()
    {
        if (handle_ != script::kNoGCHandle)
            script::GCHandleFree(handle_);
    }
    // Copying is forbidden because two owners would free the same handle twice.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    script::Object* Target() const { return script::GCHandleGetTarget(handle_); }
    Object* Get() const { return static_cast<Object*>(Target()); }

private:
    script::GCHandle handle_;
};

// Declared ahead because nodes, materials and bundles wrap their neighbours and contents, while
// Wrap itself needs those classes to be complete.
AssetRef Wrap(Object* o);

// Base of the wrappers, and the wrapper used for engine types without a class of their own. The
// virtual base leaves a single AssetObject in a wrapper that also implements an interface derived
// from AssetObject.
class EngineObject : public virtual AssetObject
{
public:
    // The object must not be null. Its ID is copied so that Id() still answers after the engine
    // has destroyed the object.
    explicit EngineObject(Object* o) : held_(o), id_(o->GetInstanceID()) {}
    Object* Raw() const { return held_.Get(); }
    // A non-null Raw() is not enough: the handle keeps the script-side object even after the
    // engine has destroyed the real one, so the engine's own test is asked.
    bool Alive() const override { return Object::op_Implicit(Raw()); }
    std::string Name() const override { return Alive() ? Utf8(Raw()->get_name()) : ""; }
    void SetName(const std::string& name) override
    {
        if (Alive())
            Raw()->set_name(Managed(name));
    }
    int32_t Id() const override { return id_; }
    int32_t HideFlags() const override { return Alive() ? int32_t(Raw()->get_hideFlags()) : 0; }
    void SetHideFlags(int32_t flags) override
    {
        if (Alive())
            Raw()->set_hideFlags(ZazavEngine::HideFlags(flags));
    }
    // Gives the full name in the form SystemType accepts: namespace "A.B" and class "C" make
    // "A.B.C", and a class without a namespace gives just "C". It reads the class of the script
    // object, so it does not depend on Alive.
    std::string TypeName() const override
    {
        script::Class* k = script::ObjectGetClass(Raw());
        const std::string ns = script::ClassGetNamespace(k);
        return ns.empty() ? script::ClassGetName(k) : ns + "." + script::ClassGetName(k);
    }
    bool ReadText(std::string& out) const override
    {
        if (!Alive())
            return false;
        // The checked cast raises for other types: test the class first.
        script::Class* k = script::ObjectGetClass(Raw());
        script::Class* text = script::ClassOf<ZazavEngine::TextAsset>();
        // The first test covers TextAsset itself and the second the classes derived from it. On
        // false, out is left untouched.
        if (k != text && !script::ClassIsSubclassOf(k, text, false))
            return false;
        out = Utf8(static_cast<ZazavEngine::TextAsset*>(Raw())->get_text());
        return true;
    }

private:
    Held held_;
    int32_t id_;
};

// Wraps a game object as a scene node. Parent and Children return raw pointers, which stay valid
// only while some reference keeps the wrapper alive; parent_ and children_ exist to provide that
// reference.
class EngineNode final : public EngineObject, public SceneNode
{
public:
    explicit EngineNode(ZazavEngine::GameObject* g) : EngineObject(g) {}
    ZazavEngine::GameObject* Go() const { return static_cast<ZazavEngine::GameObject*>(Raw()); }
    // Null once the object is destroyed, so the methods below need just this one test before
    // touching the transform.
    ZazavEngine::Transform* T() const { return Alive() ? Go()->get_transform() : nullptr; }
    // The wrappers cache their neighbours to keep the pointers they hand
    // out alive, but never both ways: a parent and a child holding each
    // other would never be freed. A neighbour that already holds this node
    // is alive through whoever holds it.
    SceneNode* Parent() const override
    {
        // A root node, or a destroyed one, has no parent: ref stays null, parent_ is cleared and
        // null is returned.
        ZazavEngine::Transform* p = T() ? T()->get_parent() : nullptr;
        NodeRef ref = p ? std::dynamic_pointer_cast<SceneNode>(Wrap(p->get_gameObject())) : nullptr;
        auto* up = dynamic_cast<const EngineNode*>(ref.get());
        // For example, after A.Children() has cached B, B.Parent() finds itself in A's list and
        // leaves parent_ empty, which avoids a cycle of shared pointers. Each call replaces
        // parent_, so a pointer from an earlier call can expire once the parent has changed.
        parent_ = up != nullptr && up->CachesChild(this) ? nullptr : ref;
        return ref.get();
    }
    void SetParent(SceneNode* parent) override
    {
        auto* node = dynamic_cast<EngineNode*>(parent);
        // A null parent, one that is not an engine node, or one already destroyed passes null to
        // the engine as the new parent.
        if (T())
            T()->SetParent(node ? node->T() : nullptr);
    }
    std::vector<SceneNode*> Children() const override
    {
        // Clearing the list can free wrappers that only this node was holding, so pointers from an
        // earlier call must not be used after a new one.
        children_.clear();
        std::vector<SceneNode*> out;
        if (ZazavEngine::Transform* t = T())
            for (int32_t i = 0; i < t->get_childCount(); ++i)
                if (auto n = std::dynamic_pointer_cast<SceneNode>(Wrap(t->GetChild(i)->get_gameObject())))
                {
                    auto* down = dynamic_cast<const EngineNode*>(n.get());
                    // The other half of the cycle rule: if the child already holds this node
                    // through parent_, it is returned but not cached. The test compares wrapper
                    // addresses, which works because Wrap gives one live wrapper per object.
                    if (down == nullptr || down->parent_.get() != this)
                        children_.push_back(n);
                    out.push_back(n.get());
                }
        return out;
    }
    bool CachesChild(const EngineNode* child) const
    {
        for (const NodeRef& c : children_)
            if (c.get() == child)
                return true;
        return false;
    }
    bool ActiveSelf() const override { return Alive() && Go()->get_activeSelf(); }
    void SetActive(bool a) override
    {
        if (Alive())
            Go()->SetActive(a);
    }
    Vec3 LocalPosition() const override { return T() ? From(T()->get_localPosition()) : Vec3{}; }
    void SetLocalPosition(const Vec3& p) override
    {
        if (T())
            T()->set_localPosition(To(p));
    }
    Vec3 LocalEulerAngles() const override { return T() ? From(T()->get_localEulerAngles()) : Vec3{}; }
    void SetLocalEulerAngles(const Vec3& e) override
    {
        if (T())
            T()->set_localEulerAngles(To(e));
    }
    // A destroyed node reports a scale of 1 rather than 0, so multiplying by it changes nothing.
    Vec3 LocalScale() const override { return T() ? From(T()->get_localScale()) : Vec3{1, 1, 1}; }
    void SetLocalScale(const Vec3& s) override
    {
        if (T())
            T()->set_localScale(To(s));
    }
    Vec3 LossyScale() const override { return T() ? From(T()->get_lossyScale()) : Vec3{1, 1, 1}; }

private:
    static Vec3 From(const ZazavEngine::Vector3& v) { return {v.x, v.y, v.z}; }
    static ZazavEngine::Vector3 To(const Vec3& v) { return {v.x, v.y, v.z}; }
    mutable NodeRef parent_;
    mutable std::vector<NodeRef> children_;
};

// Wraps a material. Textures come back through Wrap, so asking twice for the same texture gives
// the same wrapper while it is held.
class EngineMaterial final : public EngineObject, public MaterialObject
{
public:
    explicit EngineMaterial(ZazavEngine::Material* m) : EngineObject(m) {}
    ZazavEngine::Material* M() const { return static_cast<ZazavEngine::Material*>(Raw()); }
    std::string ShaderName() const override
    {
        // The shader is tested separately, because a living material may still have a missing or
        // destroyed one; the name is then empty.
        ZazavEngine::Shader* s = Alive() ? M()->get_shader() : nullptr;
        return Object::op_Implicit(s) ? Utf8(s->get_name()) : "";
    }
    bool HasProperty(const std::string& p) const override { return Alive() && M()->HasProperty(Managed(p)); }
    AssetRef GetTexture(const std::string& p) const override
    {
        return Alive() ? Wrap(M()->GetTexture(Managed(p))) : nullptr;
    }
    void SetTexture(const std::string& p, const AssetRef& t) override
    {
        // A null reference, or one not made by this environment, sets the property to null. The
        // cast to Texture is unchecked, so a non-null t must wrap a texture.
        auto* e = dynamic_cast<EngineObject*>(t.get());
        if (Alive())
            M()->SetTexture(Managed(p), e ? static_cast<ZazavEngine::Texture*>(e->Raw()) : nullptr);
    }
};

// Finds the script type to load by. The name is split at its last dot, so "A.B.C" is class "C" in
// namespace "A.B", while "ModelPartNames" is looked up with an empty namespace. Just the one
// engine image is searched; an empty or unknown name falls back to the base Object type, and the
// result may then be of another type than the one asked for.
script::Object* SystemType(const std::string& fullName)
{
    if (fullName.empty())
        return engine_api::TypeOfArgument<Object>();
    const size_t dot = fullName.rfind('.');
    const std::string ns = dot == std::string::npos ? "" : fullName.substr(0, dot);
    const std::string name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    script::Image* image = script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    script::Class* k = image ? script::ClassFromName(image, ns.c_str(), name.c_str()) : nullptr;
    return k ? script::ClassGetSystemType(k) : engine_api::TypeOfArgument<Object>();
}

// Wraps an asset bundle. Once the bundle has been destroyed, lookups give null and Unload does
// nothing.
class EngineBundle final : public EngineObject, public AssetBundleObject
{
public:
    explicit EngineBundle(ZazavEngine::AssetBundle* b) : EngineObject(b) {}
    ZazavEngine::AssetBundle* B() const { return static_cast<ZazavEngine::AssetBundle*>(Raw()); }
    AssetRef MainAsset() override { return Alive() ? Wrap(B()->get_mainAsset()) : nullptr; }
    AssetRef LoadAsset(const std::string& name, const std::string& type) override
    {
        return Alive() ? Wrap(B()->LoadAsset(Managed(name), SystemType(type))) : nullptr;
    }
    void Unload(bool all) override
    {
        if (Alive())
            B()->Unload(all);
    }
};

// Gives the asset's raw bytes with their full length, so binary content with zero bytes survives.
// ReadText goes through the decoded string instead and would stop at the first zero byte.
class EngineText final : public EngineObject, public TextObject
{
public:
    explicit EngineText(ZazavEngine::TextAsset* t) : EngineObject(t) {}
    std::string Text() const override
    {
        if (!Alive())
            return {};
        script::ArrayOf<uint8_t> bytes = static_cast<ZazavEngine::TextAsset*>(Raw())->get_bytes();
        return bytes ? std::string(reinterpret_cast<const char*>(bytes.Data()), size_t(bytes.Length())) : std::string();
    }
};

// Maps instance IDs to wrappers. The pointers are weak so that the map does not keep wrappers, and
// through their handles the engine objects, alive; an expired entry is overwritten when the same
// ID is wrapped again.
std::unordered_map<int32_t, std::weak_ptr<AssetObject>>& Wrappers()
{
    static std::unordered_map<int32_t, std::weak_ptr<AssetObject>> map;
    return map;
}

// Gives the wrapper for an engine object, or null for a null or destroyed one. Reusing the live
// wrapper keeps pointer identity, which the parent and child caches of EngineNode rely on when
// they compare addresses.
AssetRef Wrap(Object* o)
{
    if (!Object::op_Implicit(o))
        return nullptr;
    const int32_t id = o->GetInstanceID();
    auto& map = Wrappers();
    if (auto it = map.find(id); it != map.end())
        if (AssetRef live = it->second.lock())
            return live;
    script::Class* k = script::ObjectGetClass(o);
    AssetRef made;
    // Game objects and materials are matched with their derived classes, bundles and text assets
    // by exact class. An object of a class derived from TextAsset therefore becomes a plain
    // EngineObject, which ReadText can still read but which is no TextObject.
    if (script::ClassIsSubclassOf(k, script::ClassOf<ZazavEngine::GameObject>(), false) ||
        k == script::ClassOf<ZazavEngine::GameObject>())
        made = std::make_shared<EngineNode>(static_cast<ZazavEngine::GameObject*>(o));
    else if (script::ClassIsSubclassOf(k, script::ClassOf<ZazavEngine::Material>(), false) ||
             k == script::ClassOf<ZazavEngine::Material>())
        made = std::make_shared<EngineMaterial>(static_cast<ZazavEngine::Material*>(o));
    else if (k == script::ClassOf<ZazavEngine::AssetBundle>())
        made = std::make_shared<EngineBundle>(static_cast<ZazavEngine::AssetBundle*>(o));
    else if (k == script::ClassOf<ZazavEngine::TextAsset>())
        made = std::make_shared<EngineText>(static_cast<ZazavEngine::TextAsset*>(o));
    else
        made = std::make_shared<EngineObject>(o);
    map[id] = made;
    return made;
}

// Null for a null reference or one from another environment. Alive is not tested, so the result
// may be an object the engine has already destroyed; EngineObjectOf does test it.
Object* Unwrap(const AssetRef& ref)
{
    auto* e = dynamic_cast<EngineObject*>(ref.get());
    return e ? e->Raw() : nullptr;
}

// One web request, polled by the loader. The first script exception from a polled call is stored
// in failed_, which is never cleared: from then on the request counts as done and failed, and
// polls no longer reach the engine. AssetBundle differs, since it passes its failure on as an
// exception.
class EngineBundleDownload final : public BundleDownload
{
public:
    explicit EngineBundleDownload(const std::string& url) : held_(ZazavEngine::WWW::New(Managed(url))) {}
    ~EngineBundleDownload() override { Dispose(); }
    // Null after Dispose. The request then reads as done, without an error, and with zero progress
    // and size.
    ZazavEngine::WWW* W() const { return disposed_ ? nullptr : static_cast<ZazavEngine::WWW*>(held_.Target()); }
    // A request the engine could not make (no download functions, as in
    // the headless battle) raises on every call: it is a failed download,
    // reported once, not an exception each frame.
    bool IsDone() const override { return W() == nullptr || !failed_.empty() || Ask([&] { return W()->get_isDone(); }, true); }
    bool HasError() const override
    {
        // Being unable to ask counts as an error too, hence the fallback value of true.
        return W() != nullptr && (!failed_.empty() || Ask([&] { return W()->get_error() != nullptr; }, true));
    }
    std::string Error() const override
    {
        if (W() == nullptr)
            return "disposed";
        if (!failed_.empty())
            return failed_;
        // Reading the error can itself raise. Ask then fills failed_, so it is tested again below
        // and the exception's text is returned instead of an empty one.
        std::string text = Ask([&] { return Utf8(W()->get_error()); }, std::string());
        return failed_.empty() ? text : failed_;
    }
    float Progress() const override { return W() && failed_.empty() ? Ask([&] { return W()->get_progress(); }, 0.0f) : 0.0f; }
    int64_t Size() const override { return W() && failed_.empty() ? Ask([&] { return W()->get_size(); }, int64_t(0)) : 0; }
    BundleRef AssetBundle() override
    {
        if (W() == nullptr)
            return nullptr;
        try
        {
            return std::dynamic_pointer_cast<AssetBundleObject>(Wrap(W()->get_assetBundle()));
        }
        catch (const script::ManagedException& e)
        {
            // Rethrown as a standard exception, because BundleEntry::GetBundle catches
            // std::exception; it logs the text and records a load error.
            throw std::runtime_error(ExceptionText(e));
        }
    }
    void Dispose() override
    {
        if (ZazavEngine::WWW* w = W())
        {
            // Set before the engine call, so a second Dispose, such as the destructor's after an
            // explicit one, finds no request and does nothing.
            disposed_ = true;
            w->Dispose();
        }
    }

private:
    // Runs one engine query and returns failedValue if it raises, so each caller picks the answer
    // that fits a failed request. It is const because the polling methods are, which is why
    // failed_ is mutable.
    template <class F, class T> T Ask(F f, T failedValue) const
    {
        try
        {
            return f();
        }
        catch (const script::ManagedException& e)
        {
            failed_ = ExceptionText(e);
            return failedValue;
        }
    }
    Held held_;
    bool disposed_ = false;
    mutable std::string failed_;
};

// Forwards the environment's calls to the engine and converts strings and objects on the way. It
// has no fields of its own; the shared state is the wrapper map behind Wrap.
class Engine final : public AssetEnvironment
{
public:
    int32_t Platform() const override { return ZazavEngine::Application::get_platform(); }
    std::string DataPath() const override { return Utf8(ZazavEngine::Application::get_dataPath()); }
    std::string StreamingAssetsPath() const override
    {
        return Utf8(ZazavEngine::Application::get_streamingAssetsPath());
    }
    std::string PersistentDataPath() const override { return Utf8(ZazavEngine::Application::get_persistentDataPath()); }
    std::string TemporaryCachePath() const override { return Utf8(ZazavEngine::Application::get_temporaryCachePath()); }
    int32_t SystemMemoryMb() const override { return ZazavEngine::SystemInfo::get_systemMemorySize(); }
    bool FileExists(const std::string& path) const override
    {
        struct stat st
        {
        };
        // Only a regular file counts: a directory of that name gives false, as does a path that
        // cannot be examined.
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    AssetRef ResourcesLoad(const std::string& path, const std::string& type) override
    {
        return Wrap(ZazavEngine::Resources::Load(Managed(path), SystemType(type)));
    }
    void UnloadUnusedAssets() override { ZazavEngine::Resources::UnloadUnusedAssets(); }
    BundleRef LoadBundleFromFile(const std::string& path) override
    {
        // Null when the engine gives no bundle; BundleEntry::LoadFromFileNow turns that into a
        // load error.
        return std::dynamic_pointer_cast<AssetBundleObject>(
            Wrap(ZazavEngine::AssetBundle::LoadFromFile(Managed(path), 0, 0)));
    }
    std::unique_ptr<BundleDownload> StartDownload(const std::string& url) override
    {
        return std::make_unique<EngineBundleDownload>(url);
    }
    void Destroy(const AssetRef& object) override
    {
        // A null or foreign reference is ignored. Wrappers still held elsewhere remain usable and
        // report Alive as false once the engine has destroyed the object.
        if (Object* o = Unwrap(object))
            Object::Destroy(o);
    }
    AssetRef Instantiate(const AssetRef& original) override { return Wrap(Object::Instantiate(Unwrap(original))); }
    NodeRef CreateGameObject(const std::string& name) override
    {
        return std::dynamic_pointer_cast<SceneNode>(Wrap(ZazavEngine::GameObject::New(Managed(name))));
    }
    void DontDestroyOnLoad(const AssetRef& object) override
    {
        Object* o = Unwrap(object);
        if (o == nullptr)
            return;
        // An asset instance (a text, a material) belongs to no scene: the
        // engine only keeps scene objects and warns for anything else, so
        // such an object is kept by marking it never unloaded as unused.
        script::Class* k = script::ObjectGetClass(o);
        // Components count as scene objects along with game objects, though Wrap gives them only
        // the plain EngineObject wrapper.
        const bool sceneObject = k == script::ClassOf<ZazavEngine::GameObject>() ||
                                 script::ClassIsSubclassOf(k, script::ClassOf<ZazavEngine::GameObject>(), false) ||
                                 script::ClassIsSubclassOf(k, script::ClassOf<ZazavEngine::Component>(), false);
        // The flag is added to those already set: an object with flags 1 ends up with 1 | 32 = 33.
        if (sceneObject)
            Object::DontDestroyOnLoad(o);
        else
            o->set_hideFlags(ZazavEngine::HideFlags(int32_t(o->get_hideFlags()) | kDontUnloadUnusedAsset));
    }
    void MarkStatic(SceneNode& node) override
    {
        // Nodes of another environment and destroyed nodes are skipped silently.
        if (auto* n = dynamic_cast<EngineNode*>(&node); n && n->Alive())
            n->Go()->set_isStatic(true);
    }
    std::vector<AssetRef> FindObjectsOfTypeAll() override
    {
        std::vector<AssetRef> out;
        auto all = ZazavEngine::Resources::FindObjectsOfTypeAll(engine_api::TypeOfArgument<Object>());
        // Destroyed entries wrap to null and are left out. Each wrapper holds a strong handle, so
        // the returned list keeps all these objects referenced until it is released; drop it
        // before expecting any of them to be collected.
        for (int32_t i = 0; i < all.Length(); ++i)
            if (AssetRef r = Wrap(all[i]))
                out.push_back(std::move(r));
        return out;
    }
    std::string ActiveSceneName() const override
    {
        return Utf8(ZazavEngine::SceneManagement::SceneManager::GetActiveScene().get_name());
    }
    double RealtimeSinceStartup() const override { return ZazavEngine::Time::get_realtimeSinceStartup(); }
    bool GetKey(int32_t code) const override { return ZazavEngine::Input::GetKeyInt(code); }
    float SmoothDeltaTime() const override { return ZazavEngine::Time::get_smoothDeltaTime(); }
    void Break() override { GameDebug::Break(); }
    // The loaders' waits count scaled game time.
    double Now() const override { return ZazavEngine::Time::get_time(); }
    int32_t ActiveWebRequests() const override { return WwwRequest::ActiveCount(); }
    void LogWarning(const std::string& m) override { GameDebug::LogWarning(m.c_str()); }
    void LogError(const std::string& m) override { GameDebug::LogError(m.c_str()); }
};

} // namespace

AssetEnvironment& EngineAssetEnvironment()
{
    // Built on first use and kept until the program exits, so the pointer given to
    // SetAssetEnvironment stays valid.
    static Engine engine;
    return engine;
}

void UseEngineAssetEnvironment()
{
    // An environment installed earlier is kept, so a different one has to be set before this call,
    // and repeated calls change nothing.
    if (!HasAssetEnvironment())
        SetAssetEnvironment(&EngineAssetEnvironment());
}

// Gives the engine object behind a wrapper for code that calls the engine directly. The result is
// null for a null, foreign or destroyed object, and the raw pointer does not keep the object
// alive, so the wrapper must be held while it is used.
ZazavEngine::Object* EngineObjectOf(const AssetObject* object)
{
    const auto* engine = dynamic_cast<const EngineObject*>(object);
    return engine != nullptr && engine->Alive() ? engine->Raw() : nullptr;
}

// Goes through the same map as the environment, so an object already in use there comes back as
// the same wrapper.
AssetRef EngineAsset(Object* object)
{
    return Wrap(object);
}

} // namespace zz::game
