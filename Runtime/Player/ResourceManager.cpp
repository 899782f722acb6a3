/*
 * Finds resources by path, walks the dependencies between assets, and keeps the table of built-in
 * resources. ResourceManager holds paths in lower case and a dependency list sorted by instance
 * id, which the preload and collect walks search again and again. BuiltinResourceManager holds
 * entries sorted by name and type, whose instance ids come from a hook while the table is filled.
 * The hooks must therefore be set before InitializeBuiltinResources runs, and the table must be
 * filled before built-in lookups can succeed.
 */
#include "Runtime/Player/ResourceManager.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Strings/StringUtilities.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

class Shader;
class Texture2D;
class Material;
class Font;
class Mesh;
class Sprite;
class MonoBehaviour;
class MonoScript;

namespace
{
ResourceManagerHooks g_Hooks = {nullptr, nullptr};
BuiltinResourceManager* g_Builtin = nullptr;

typedef std::unordered_set<int32_t, std::hash<int32_t>, std::equal_to<int32_t>, LabelAllocator<int32_t, kMemTempAlloc>>
    IDSet;

// The object of an id when it is in memory; never loads.
Object* FindInMemory(int32_t id)
{
    return FindObjectThreadSafe(id, 1);
}

// An object in memory answers for itself; otherwise the hook is asked for the stored type, so no
// object is loaded just to learn its class. Null means the class is unknown.
const TypeRecord* ClassOfInstanceID(int32_t id)
{
    if (Object* live = FindInMemory(id))
        return live->GetTypeRecord();
    return g_Hooks.storedTypeOfInstanceID != nullptr ? g_Hooks.storedTypeOfInstanceID(id) : nullptr;
}

void CreateBuiltinRecord(void*)
{
    CreateBuiltinResourceManager();
}
void DestroyBuiltinRecord(void*)
{
    DestroyBuiltinResourceManager();
}
RegisterInitializeCleanup s_BuiltinRecord(&CreateBuiltinRecord, &DestroyBuiltinRecord, 0);

int32_t PersistentIdOf(const TypeRecord* type)
{
    return type->persistentId;
}

// Orders by name, then by the type's persistent id, because a name may occur more than once:
// Arial.ttf is a material, a font and a texture. Sorting and searching must both use this order.
bool BuiltinLess(const BuiltinResource& a, const BuiltinResource& b)
{
    int c = std::strcmp(a.name, b.name);
    if (c != 0)
        return c < 0;
    // An entry without a type sorts before any with one.
    if (a.type == nullptr || b.type == nullptr)
        return a.type == nullptr && b.type != nullptr;
    return PersistentIdOf(a.type) < PersistentIdOf(b.type);
}
} // namespace

void SetResourceManagerHooks(const ResourceManagerHooks* hooks)
{
    // The struct is copied, so the caller need not keep it. Passing null clears both hooks.
    g_Hooks = hooks != nullptr ? *hooks : ResourceManagerHooks{nullptr, nullptr};
}

bool ResourcePathLess::operator()(const CoreString& a, const CoreString& b) const
{
    // Compares the shared length as raw bytes, then puts the shorter string first: "ui" sorts
    // before "ui/icon". Case counts here, which is why paths are lowered before they reach the
    // container.
    size_t n = std::min(a.size(), b.size());
    int c = std::memcmp(a.c_str(), b.c_str(), n);
    if (c != 0)
        return c < 0;
    return a.size() < b.size();
}

// ---------------------------------------------------------------------------
// ResourceManager

ResourceManager::Range ResourceManager::GetPathRange(const char* path) const
{
    // Lowers a copy of the path, so "UI/Icon" and "ui/icon" give the same range. A path that is
    // not stored gives an empty range.
    CoreString key(path);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = ToLowerAscii(key[i]);
    return m_Container.equal_range(key);
}

void ResourceManager::SortDependentAssets()
{
    // Entries with the same id keep the order in which they stood, and FindDependency then returns
    // the first of them.
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(),
                     [](const ResourceManagerDependency& a, const ResourceManagerDependency& b) {
                         return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
                     });
}

const ResourceManagerDependency* ResourceManager::FindDependency(int32_t id) const
{
    // Binary search, valid only while the list is sorted by instance id. The returned pointer goes
    // into the list and does not survive a change to it.
    auto it = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), id,
                               [](const ResourceManagerDependency& d, int32_t v) {
                                   return d.m_Object.GetInstanceID() < v;
                               });
    if (it == m_DependentAssets.end() || it->m_Object.GetInstanceID() != id)
        return nullptr;
    return &*it;
}

// Loads what the given object depends on, directly or through others, but does not itself ask for
// the object unless a dependency leads back to it. The first pass loads only scripts and the
// second loads everything, so scripts come before the objects that may use them. The frames point
// into m_DependentAssets, so the list must not change during the walk.
void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    // Depth first with an explicit stack: a long dependency chain from a file
    // must not run the main thread out of stack.
    struct Frame
    {
        const ResourceManagerDependency* entry;
        size_t next;
    };
    for (int pass = 0; pass < 2; ++pass)
    {
        IDSet visited;
        std::vector<Frame, LabelAllocator<Frame, kMemTempAlloc>> stack;
        // Only ids with a dependency entry are marked and pushed, each once per pass. This ends
        // the walk when assets depend on each other in a circle, such as 5 on 6 and 6 on 5.
        auto enter = [&](int32_t id) {
            if (visited.count(id) != 0)
                return;
            const ResourceManagerDependency* entry = FindDependency(id);
            if (entry == nullptr)
                return;
            visited.insert(id);
            stack.push_back(Frame{entry, 0});
        };
        enter(instanceID);
        while (!stack.empty())
        {
            Frame& top = stack.back();
            if (top.next == top.entry->m_Dependencies.size())
            {
                stack.pop_back();
                continue;
            }
            // The position moves on before enter is called, because enter may grow the stack and
            // leave the reference top invalid. Nothing may use top after that call.
            int32_t dependency = top.entry->m_Dependencies[top.next++].GetInstanceID();
            if (pass == 0)
            {
                // A dependency that is not a script, or whose class is unknown, is not loaded in
                // this pass, but the walk still goes through it to reach scripts further down.
                const TypeRecord* type = ClassOfInstanceID(dependency);
                if (type != nullptr && IsDerivedFrom(type, TypeOf<MonoScript>()))
                    DereferenceInstanceID(dependency);
            }
            else
                DereferenceInstanceID(dependency);
            enter(dependency);
        }
    }
}

// Appends the id itself and then its dependencies, depth first. If 5 depends on 6 and 7, and 6 on
// 8, an empty list becomes 5, 6, 8, 7. Nothing is loaded.
void ResourceManager::CollectDependencies(int32_t instanceID, dynamic_array<int32_t>& list) const
{
    // Ids already in the list count as visited: they are not added again and their dependencies
    // are not followed. Several calls can thus share one list without duplicates, as long as each
    // listed id came with its dependencies.
    IDSet listed(list.begin(), list.end());
    struct Frame
    {
        const ResourceManagerDependency* entry;
        size_t next;
    };
    std::vector<Frame, LabelAllocator<Frame, kMemTempAlloc>> stack;
    auto visit = [&](int32_t id) {
        if (!listed.insert(id).second)
            return;
        list.push_back(id);
        if (const ResourceManagerDependency* entry = FindDependency(id))
            stack.push_back(Frame{entry, 0});
    };
    visit(instanceID);
    while (!stack.empty())
    {
        Frame& top = stack.back();
        if (top.next == top.entry->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        visit(top.entry->m_Dependencies[top.next++].GetInstanceID());
    }
}

void ResourceManager::AddResource(const char* path, int32_t instanceID)
{
    // Stored the way lookups ask, or a path with capitals could never be found.
    CoreString key(path);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = ToLowerAscii(key[i]);
    m_Container.insert(std::make_pair(key, PPtr<Object>(instanceID)));
}

void ResourceManager::AddDependencies(int32_t instanceID, const int32_t* dependencies, size_t count)
{
    ResourceManagerDependency entry;
    entry.m_Object = PPtr<Object>(instanceID);
    for (size_t i = 0; i < count; ++i)
        entry.m_Dependencies.push_back(PPtr<Object>(dependencies[i]));
    m_DependentAssets.push_back(entry);
    // Sorted again after each addition, since FindDependency relies on the order.
    SortDependentAssets();
}

void ResourceManager::RegisterClass()
{
    RegisterObjectClass<ResourceManager, GlobalGameManager>("ResourceManager", "", 147, false, false);
}

ResourceManager& GetResourceManager()
{
    return *static_cast<ResourceManager*>(GetManagerFromSlot(kManagerResourceManager));
}

ResourceManager* GetResourceManagerIfExists()
{
    return static_cast<ResourceManager*>(GetManagerIfExists(kManagerResourceManager));
}

// ---------------------------------------------------------------------------
// BuiltinResourceManager

void BuiltinResourceManager::InitializeResources()
{
    // Set before any row is registered, because RegisterResource passes this path to the hook that
    // makes the instance ids.
    m_FilePath = "Library/zazav default resources";
    m_ResourcesReady = true;

    struct Row
    {
        const char* name;
        const TypeRecord* type;
        int32_t localFileID;
    } const rows[] = {
        {"Internal-ErrorShader.shader", TypeOf<Shader>(), 17},
        {"Internal-Clear.shader", TypeOf<Shader>(), 68},
        {"Internal-Colored.shader", TypeOf<Shader>(), 69},
        {"Soft.psd", TypeOf<Texture2D>(), 10001},
        {"Arial.ttf", TypeOf<Material>(), 10100},
        {"Font.shader", TypeOf<Shader>(), 10101},
        {"Arial.ttf", TypeOf<Font>(), 10102},
        {"Arial.ttf", TypeOf<Texture2D>(), 10103},
        {"Sphere.fbx", TypeOf<Mesh>(), 10200},
        {"Cube.fbx", TypeOf<Mesh>(), 10202},
        {"Cylinder.fbx", TypeOf<Mesh>(), 10203},
        {"Plane.fbx", TypeOf<Mesh>(), 10204},
        {"Capsule.fbx", TypeOf<Mesh>(), 10205},
        {"New-Cylinder.fbx", TypeOf<Mesh>(), 10206},
        {"New-Sphere.fbx", TypeOf<Mesh>(), 10207},
        {"New-Capsule.fbx", TypeOf<Mesh>(), 10208},
        {"New-Plane.fbx", TypeOf<Mesh>(), 10209},
        {"Quad.fbx", TypeOf<Mesh>(), 10210},
        {"icosphere.fbx", TypeOf<Mesh>(), 10211},
        {"icosahedron.fbx", TypeOf<Mesh>(), 10212},
        {"pyramid.fbx", TypeOf<Mesh>(), 10213},
        {"EscToExit_back.png", TypeOf<Texture2D>(), 10401},
        {"EscToExit_text.png", TypeOf<Texture2D>(), 10402},
        {"ZazavSplash-cube.png", TypeOf<Texture2D>(), 10403},
        {"ZazavSplash-cube.png", TypeOf<Sprite>(), 10404},
        {"ZazavWaterMark-dev.png", TypeOf<Texture2D>(), 10405},
        {"WarningSign.psd", TypeOf<Texture2D>(), 10411},
        {"GameSkin/GameSkin.guiskin", TypeOf<MonoBehaviour>(), 11000},
        {"DeveloperConsole", TypeOf<MonoScript>(), 11998},
        {"UserAuthorizationDialog", TypeOf<MonoScript>(), 11999},
        {"GUISkin", TypeOf<MonoScript>(), 12001},
    };
    // The position gives the file id: box.png at 0 is 11001 and "textfield hover.png" at 25 is
    // 11026. Reordering the names would tie them to other objects, and lookups need the exact
    // spelling used here.
    static const char* const kSkinTextures[] = {
        "GameSkin/box.png",
        "GameSkin/button active.png",
        "GameSkin/button hover.png",
        "GameSkin/button on hover.png",
        "GameSkin/button on.png",
        "GameSkin/button.png",
        "GameSkin/horizontal scrollbar thumb.png",
        "GameSkin/horizontal scrollbar.png",
        "GameSkin/horizontalslider.png",
        "GameSkin/slider thumb active.png",
        "GameSkin/slider thumb.png",
        "GameSkin/slidert humb hover.png",
        "GameSkin/toggle active.png",
        "GameSkin/toggle hover.png",
        "GameSkin/toggle on hover.png",
        "GameSkin/toggle on.png",
        "GameSkin/toggle on active.png",
        "GameSkin/toggle.png",
        "GameSkin/vertical scrollbar thumb.png",
        "GameSkin/vertical scrollbar.png",
        "GameSkin/verticalslider.png",
        "GameSkin/window on.png",
        "GameSkin/window.png",
        "GameSkin/textfield.png",
        "GameSkin/textfield on.png",
        "GameSkin/textfield hover.png",
    };
    static_assert(sizeof(kSkinTextures) / sizeof(kSkinTextures[0]) == 26, "ids 11001 to 11026");
    for (const Row& r : rows)
    {
        RegisterResource(r.localFileID, r.name, r.type);
        // The skin textures follow the skin itself in the table.
        if (r.localFileID == 11000)
            for (int i = 0; i < 26; ++i)
                RegisterResource(11001 + i, kSkinTextures[i], TypeOf<Texture2D>());
    }
    // The rows above may stand in any order, but Find needs the sorted one. An entry registered
    // after this point would need another sort.
    std::stable_sort(m_Entries.begin(), m_Entries.end(), BuiltinLess);
}

void BuiltinResourceManager::RegisterResource(int32_t localFileID, const char* name, const TypeRecord* type)
{
    // The id is fixed at this moment. Without the hook it stays 0, and setting the hook later does
    // not repair entries already made. The entry keeps the name pointer, so the text must outlive
    // the table.
    int32_t id = g_Hooks.instanceIDForLocalObject != nullptr
                     ? g_Hooks.instanceIDForLocalObject(m_FilePath.c_str(), localFileID)
                     : 0;
    m_Entries.push_back(BuiltinResource{name, type, localFileID, id});
}

const BuiltinResource* BuiltinResourceManager::Find(const TypeRecord* type, const char* name) const
{
    BuiltinResource probe{name, type, 0, 0};
    // Stops at the first entry not below the probe, which may be a different one, so type and name
    // are checked again. The type must match exactly: a base class finds nothing, and asking for
    // Arial.ttf as a Font skips its material and texture.
    const BuiltinResource* it = std::lower_bound(m_Entries.begin(), m_Entries.end(), probe, BuiltinLess);
    if (it != m_Entries.end() && it->type == type && std::strcmp(it->name, name) == 0)
        return it;
    return nullptr;
}

int32_t BuiltinResourceManager::GetResourceInstanceID(const TypeRecord* type, const char* name) const
{
    const BuiltinResource* entry = Find(type, name);
    return entry != nullptr ? entry->instanceID : 0;
}

Object* BuiltinResourceManager::GetResource(const TypeRecord* type, const char* name)
{
    // Until the table is ready, and again after DestroyAllResources, names other than Soft.psd
    // return null without a log message.
    if (!m_ResourcesReady && std::strcmp(name, "Soft.psd") != 0)
        return nullptr;
    Object* object = DereferenceInstanceID(GetResourceInstanceID(type, name));
    // An unknown name arrives here with id 0. A failed load, an object of another class and a null
    // type all end in the same error and a null result.
    if (object != nullptr && type != nullptr && object->Is(type))
        return object;
    LogErrorF("The resource %s could not be loaded from the resource file!", name);
    return nullptr;
}

void BuiltinResourceManager::DestroyAllResources()
{
    // Only objects found live are destroyed, by the ids in the table, so the entries can be
    // cleared only afterwards.
    for (const BuiltinResource& entry : m_Entries)
        if (Object* object = instance_id_map_detail::FindLive(entry.instanceID))
            DestroySingleObject(object);
    m_Entries.clear();
    m_ResourcesReady = false;
}

void CreateBuiltinResourceManager()
{
    // Does nothing when the manager exists, so engine start-up and an earlier first use can both
    // call it.
    if (g_Builtin == nullptr)
        g_Builtin = NewWithLabel<BuiltinResourceManager>(kMemResource);
}

void DestroyBuiltinResourceManager()
{
    if (g_Builtin != nullptr)
    {
        DeleteObjectWithLabel(g_Builtin, kMemResource);
        // Cleared so that a later request builds a new, empty manager instead of using the freed
        // one.
        g_Builtin = nullptr;
    }
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // Callers before engine initialisation (tools, tests) get the empty table.
    CreateBuiltinResourceManager();
    return *g_Builtin;
}

void InitializeBuiltinResources()
{
    // Creates the manager if needed, then fills its table. The resource hooks have to be in place
    // by now, as the ids are asked for here.
    GetBuiltinResourceManager().InitializeResources();
}
