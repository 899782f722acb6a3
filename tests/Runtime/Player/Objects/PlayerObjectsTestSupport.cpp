#include "tests/Runtime/Player/Objects/PlayerObjectsTestSupport.h"

#include <mutex>

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Player/BatchDelete.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Strings/CoreString.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Probe destructors may run on the deletion thread while a test reads the log, so each access to
// g_DestroyLog holds this mutex.
std::mutex g_DestroyMutex;
std::vector<int> g_DestroyLog;

template <int Id, class Base>
void Register(const char* name, bool abstract = false)
{
    RegisterObjectClass<FakeComponent<Id, Base>, Base>(name, "", Id, abstract);
}

// Stand-in hierarchy of engine component classes.
using Renderer = FakeComponent<kIdRenderer, Zazav::Component>;
using Collider = FakeComponent<kIdCollider, Zazav::Component>;
using Collider2D = FakeComponent<kIdCollider2D, Zazav::Component>;
using Joint = FakeComponent<kIdJoint, Zazav::Component>;
using AudioBehaviour = FakeComponent<kIdAudioBehaviour, Behaviour>;
using Effector2D = FakeComponent<kIdEffector2D, Behaviour>;

// Within this list a base comes before the classes derived from it, for example Renderer before
// MeshRenderer. Transform and Behaviour, used here as bases, are registered by SetUp beforehand.
// Abstract entries pass true and exist as parents.
void RegisterStandIns()
{
    Register<kIdRenderer, Zazav::Component>("Renderer", true);
    Register<kIdMeshRenderer, Renderer>("MeshRenderer");
    Register<kIdSpriteRenderer, Renderer>("SpriteRenderer");
    Register<kIdMeshFilter, Zazav::Component>("MeshFilter");
    Register<kIdTextMesh, Zazav::Component>("TextMesh");
    Register<kIdRigidbody, Zazav::Component>("Rigidbody");
    Register<kIdCollider, Zazav::Component>("Collider", true);
    Register<kIdBoxCollider, Collider>("BoxCollider");
    Register<kIdSphereCollider, Collider>("SphereCollider");
    Register<kIdCapsuleCollider, Collider>("CapsuleCollider");
    Register<kIdMeshCollider, Collider>("MeshCollider");
    Register<kIdRigidbody2D, Zazav::Component>("Rigidbody2D");
    Register<kIdCollider2D, Zazav::Component>("Collider2D", true);
    Register<kIdCircleCollider2D, Collider2D>("CircleCollider2D");
    Register<kIdJoint, Zazav::Component>("Joint", true);
    Register<kIdHingeJoint, Joint>("HingeJoint");
    Register<kIdAudioBehaviour, Behaviour>("AudioBehaviour", true);
    Register<kIdAudioSource, AudioBehaviour>("AudioSource");
    Register<kIdAudioListener, AudioBehaviour>("AudioListener");
    Register<kIdAudioLowPassFilter, Behaviour>("AudioLowPassFilter");
    Register<kIdCanvas, Behaviour>("Canvas");
    Register<kIdRectTransform, Transform>("RectTransform");
    Register<kIdEffector2D, Behaviour>("Effector2D", true);
    Register<kIdAreaEffector2D, Effector2D>("AreaEffector2D");
    Register<kIdPointEffector2D, Effector2D>("PointEffector2D");
    Register<kIdCamera, Behaviour>("Camera");
    Register<kIdLight, Behaviour>("Light");
    Register<kIdAssetBundle, EditorExtension>("AssetBundle");
    RegisterObjectClass<Probe, Zazav::Component>("Probe", "", kIdProbe, false);
    // The class name differs from the C++ type: code that looks up "MonoBehaviour" or id 114 gets
    // FakeMonoBehaviour, which the hooks below rely on when they downcast.
    RegisterObjectClass<FakeMonoBehaviour, Behaviour>("MonoBehaviour", "", 114, false);
}

// ---- scripting stand-in ----
std::vector<FakeScript*>* g_ScriptList = nullptr;

// The downcast is unchecked, so the component must be a FakeMonoBehaviour. ScriptOfComponent, Bind
// and BeingDestroyed share this precondition.
ScriptingClass* ComponentClass(const Zazav::Component* c)
{
    return static_cast<const FakeMonoBehaviour*>(c)->klass;
}
ScriptingClass* NativeClass(const TypeRecord*)
{
    return nullptr;
}
// A class counts as a subclass of itself, because the walk starts at k. A null k or a null parent
// gives false, since the loop ends before null is ever compared.
bool IsSubclassOf(ScriptingClass* k, ScriptingClass* parent)
{
    for (; k != nullptr; k = k->parent)
        if (k == parent)
            return true;
    return false;
}
const char* ClassName(ScriptingClass* k)
{
    return k->name.c_str();
}
const char* ClassNamespace(ScriptingClass* k)
{
    return k->ns.c_str();
}
// A FakeScript is not an Object. Its address is only passed around as an opaque handle, and
// Describe and Bind cast it back before reading it, so nothing may call Object methods on the
// result. The list pointer must have been set by UseScripting.
Object* FindScriptOfClass(ScriptingClass* k)
{
    for (FakeScript* s : *g_ScriptList)
        if (s->info.scriptClass == k)
            return reinterpret_cast<Object*>(s);
    return nullptr;
}
// Only the class name is compared, not the namespace, so when two scripts share a name the one
// made first is found.
Object* FindScriptByClassName(const char* name)
{
    for (FakeScript* s : *g_ScriptList)
        if (std::string(s->info.className) == name)
            return reinterpret_cast<Object*>(s);
    return nullptr;
}
void Describe(Object* script, ScriptAssetInfo* out)
{
    *out = reinterpret_cast<FakeScript*>(script)->info;
}
Object* ScriptOfComponent(const Zazav::Component* c)
{
    return static_cast<const FakeMonoBehaviour*>(c)->script;
}
// Returns the nearest class that forbids a second instance, starting with k itself. If Derived is
// unmarked and its parent Base is marked, Derived yields Base.
ScriptingClass* SingleParent(ScriptingClass* k)
{
    for (; k != nullptr; k = k->parent)
        if (k->singleInstance)
            return k;
    return nullptr;
}
// Lists only what k itself requires, without its parents' requirements. Entries beyond capacity
// are dropped and the return value counts those written: three requirements with capacity 2 give
// 2.
int Required(ScriptingClass* k, ScriptingClass** out, int capacity)
{
    int n = 0;
    for (ScriptingClass* r : k->required)
        if (n < capacity)
            out[n++] = r;
    return n;
}
void Bind(Zazav::Component* c, Object* script, ScriptingClass* k)
{
    FakeMonoBehaviour* mb = static_cast<FakeMonoBehaviour*>(c);
    mb->script = script;
    // A script decides the class when there is one; k is used only for a component bound without a
    // script.
    mb->klass = script != nullptr ? reinterpret_cast<FakeScript*>(script)->info.scriptClass : k;
    // Imitates a script that destroys its own component while waking up. After this branch the
    // component is gone, so a caller must not touch c again without checking.
    if (mb->klass != nullptr && mb->klass->destroyInAwake)
    {
        GameObject* go = mb->GetGameObjectPtr();
        // Taken out of the game object first, so that the object does not keep a pointer to the
        // component destroyed on the next line.
        go->RemoveComponentAtIndex(go->GetComponentIndex(mb));
        DestroySingleObject(mb);
    }
}
bool BeingDestroyed(const Zazav::Component* c)
{
    return static_cast<const FakeMonoBehaviour*>(c)->beingDestroyed;
}

// Filled by position, so the entries must stay in the order of the fields in
// ComponentScriptingHooks.
const ComponentScriptingHooks kHooks = {&ComponentClass, &NativeClass,    &IsSubclassOf,          &ClassName,
                                        &ClassNamespace, &FindScriptOfClass, &FindScriptByClassName, &Describe,
                                        &ScriptOfComponent, &SingleParent, &Required,              &Bind,
                                        &BeingDestroyed};
// Non-owning pointers to the scripts held by the fixture's m_Scripts. FindScriptOfClass and
// FindScriptByClassName search them in creation order.
std::vector<FakeScript*> g_Scripts;
} // namespace

Probe::~Probe()
{
    std::lock_guard<std::mutex> lock(g_DestroyMutex);
    g_DestroyLog.push_back(mark);
}

std::vector<int> TakeDestroyLog()
{
    std::lock_guard<std::mutex> lock(g_DestroyMutex);
    std::vector<int> out;
    // Swapping empties the log under the same lock that reads it, so a mark added at the same time
    // lands in either this result or the next one, never in both.
    out.swap(g_DestroyLog);
    return out;
}

void ClearDestroyLog()
{
    TakeDestroyLog();
}

// All classes are registered between the begin and finish calls, and the requirement tables are
// initialised afterwards because they look classes up by their engine names. Clearing the log last
// keeps marks of an earlier test out of this one.
void PlayerObjectsTest::SetUp()
{
    BeginTestObjectWorld();
    Transform::RegisterClass();
    Behaviour::RegisterClass();
    GameManager::RegisterClass();
    TagManager::RegisterClass();
    RegisterStandIns();
    FinishTestObjectWorld();
    ComponentRequirementTables::Initialize();
    ClearDestroyLog();
}

// The hooks go first so that destruction below cannot reach the script classes through them, and
// the deletion thread stops before the remaining objects are destroyed here. The object world ends
// last, once no objects are left to destroy.
void PlayerObjectsTest::TearDown()
{
    SetComponentScriptingHooks(nullptr);
    StopBatchDeleteThread();
    DestroyRootHierarchies(&DestroyGameObjectHierarchy);
    DestroyAllTestObjects();
    ComponentRequirementTables::Cleanup();
    EndTestObjectWorld();
    // gtest destroys the fixture, and with it m_Scripts, after TearDown, so these pointers are
    // dropped while their targets still exist.
    g_Scripts.clear();
    g_ScriptList = nullptr;
}

GameObject* PlayerObjectsTest::MakeGO(const char* name, GameObject* parent)
{
    GameObject* go = CreateGameObjectWithComponents(name, true, 0, "Transform", nullptr);
    if (parent != nullptr)
        go->GetTransform()->SetParent(parent->GetTransform(), 0);
    return go;
}

Zazav::Component* PlayerObjectsTest::Add(GameObject* go, const char* className, std::string* error)
{
    CoreString text;
    // The error text is requested only when the caller wants it. In that case *error is
    // overwritten on success too, so no older message survives.
    Zazav::Component* c = AddComponentByClassName(*go, className, error != nullptr ? &text : nullptr);
    if (error != nullptr)
        *error = text.c_str();
    return c;
}

// Joins class names in component order, such as "Transform,MeshFilter", which lets a test check
// both the set and the order with one comparison.
std::string PlayerObjectsTest::ComponentNames(const GameObject* go)
{
    std::string out;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        if (i > 0)
            out += ",";
        out += go->GetComponentAtIndex(i)->GetTypeRecord()->className;
    }
    return out;
}

ScriptingClass* PlayerObjectsTest::MakeClass(const char* name, const char* ns, ScriptingClass* parent)
{
    // Each class has its own allocation, so pointers returned earlier stay valid when the vector
    // grows.
    m_Classes.push_back(std::make_unique<ScriptingClass>());
    ScriptingClass* k = m_Classes.back().get();
    k->name = name;
    k->ns = ns;
    k->parent = parent;
    return k;
}

FakeScript* PlayerObjectsTest::MakeScript(ScriptingClass* klass, int status, bool editor)
{
    m_Scripts.push_back(std::make_unique<FakeScript>());
    FakeScript* s = m_Scripts.back().get();
    // The info borrows the characters of klass->name, so the class must outlive the script and its
    // name must not change afterwards. The namespace is left out of fullClassName as well.
    s->info.name = klass->name.c_str();
    s->info.className = klass->name.c_str();
    s->info.fullClassName = klass->name.c_str();
    s->info.status = status;
    s->info.editorScript = editor;
    s->info.scriptClass = klass;
    g_Scripts.push_back(s);
    return s;
}

TagManager* PlayerObjectsTest::UseTagManager()
{
    // Destroyed with the other live objects, which also empties its slot.
    TagManager* tags =
        static_cast<TagManager*>(Object::CreateByType(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerInSlot(kManagerTagManager, tags);
    return tags;
}

void PlayerObjectsTest::UseScripting()
{
    // The hooks see the list itself and not a copy, so scripts made after this call are found too.
    g_ScriptList = &g_Scripts;
    SetComponentScriptingHooks(&kHooks);
}
