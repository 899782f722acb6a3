/*
 * Turns the hashed path, attribute and class of an animation curve into a place to read or write
 * on a live object, then does the reading and writing. CreateGenericBinding hashes names into a
 * GenericBinding. BindCurve and BindObjectReferenceCurve resolve it against a Transform's
 * GameObject through a custom binding, a native class table or a script class table, and fill a
 * BoundCurve. Tables are built from type trees on first use and kept in one global cache, without
 * which binding fails. Reads and writes then need the BoundCurve but not the tables, and destroy
 * notifications empty curves whose target goes away.
 */
#include "Runtime/Animation/GenericBindingCache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Runtime/AnimationData/NameTables.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
constexpr int32_t kGameObjectClassID = 1;
constexpr int32_t kAnimatorClassID = 95;
constexpr int32_t kMonoBehaviourClassID = 114;
constexpr int32_t kAnimatorValueCustomType = 8;
// Marks a type tree byte offset that counts from the script instance data rather than from the
// native object. WalkTree strips it before storing the offset.
constexpr uint32_t kTopBit = 0x80000000u;
constexpr uint32_t kMetaNotAnimatable = 0x800000u;
// A UInt8 field counts as a bool when its node carries this flag; without it the field is treated
// as a plain number and is not bound.
constexpr uint32_t kMetaBoolByte = 0x100u;
constexpr int kAfterLoadAnimated = 16;

GenericBindingCache* g_Cache = nullptr;
// Not owned here, and may be null: script bindings then fail and object references read as 0.
IScriptPropertySource* g_ScriptSource = nullptr;

RegisterInitializeCleanup s_Register(&GenericBindingCache::Create, &GenericBindingCache::Destroy, 0);

uint32_t Crc(const char* text, uint32_t crc = 0)
{
    return ComputeCRC32(text, std::strlen(text), crc);
}

void DropScriptTablesCallback()
{
    GenericBindingCache::DropScriptTables();
}

const TypeRecord* TypeOfClass(int32_t classID)
{
    return TypeRegistry::IsInitialized() ? TypeRegistry::FindTypeByPersistentID(classID) : nullptr;
}

Object* FirstComponentOfClass(GameObject& go, int32_t classID)
{
    const TypeRecord* type = TypeOfClass(classID);
    return type != nullptr ? go.QueryComponentByType(type) : nullptr;
}

// Leaves the curve in the state the write functions skip, so a failed lookup cannot leave a stale
// address behind to be written through.
void ClearCurve(BoundCurve& out)
{
    out.targetValue = nullptr;
    out.targetObject = nullptr;
    out.bindType = kBoundTypeUnbound;
}

// The curve's type has to match the field's: a float curve on an object-reference field fails, and
// so does the reverse. On success the result tells the caller what to feed the curve: a bool or
// float code, or for references the class ID the field accepts. The offset is resolved to an
// address here, so the BoundCurve does not depend on the table afterwards.
int32_t LookUpAttribute(const AnimatablePropertyTable& table, uint32_t attribute, uint8_t* base, Object* target,
                        bool pptr, BoundCurve& out)
{
    const AnimatablePropertyEntry* e = table.Find(attribute);
    if (e != nullptr)
    {
        if (!pptr && (e->fieldKind == kBoundTypeBool || e->fieldKind == kBoundTypeFloat))
        {
            out.targetValue = base + e->offset;
            out.bindType = e->fieldKind;
            out.targetObject = target;
            return e->fieldKind == kBoundTypeBool ? kBindValueBool : kBindValueFloat;
        }
        if (pptr && e->fieldKind == kBoundTypeObjectReference)
        {
            out.targetValue = base + e->offset;
            out.bindType = e->fieldKind;
            out.targetObject = target;
            return e->referencedClassID;
        }
    }
    ClearCurve(out);
    return kBindFailed;
}

// Returns 0 for a field that cannot be bound as a float or bool. The not-animatable flag is tested
// first, so it overrides a matching type name.
int32_t KindOf(const TypeTreeIterator& node)
{
    const uint32_t meta = node.Node().metaFlags;
    if ((meta & kMetaNotAnimatable) != 0)
        return 0;
    const char* type = node.TypeName();
    if (std::strcmp(type, "float") == 0)
        return kBoundTypeFloat;
    if (std::strcmp(type, "bool") == 0 || (std::strcmp(type, "UInt8") == 0 && (meta & kMetaBoolByte) != 0))
        return kBoundTypeBool;
    return 0;
}

// Collects the bindable fields of a tree depth first. The root's own name takes no part in the
// hashes, because its children are hashed as top level.
void WalkTree(const TypeTreeIterator& node, uint32_t parentHash, bool topLevel, bool script, Object* behaviour,
              std::vector<AnimatablePropertyEntry>& out)
{
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
    {
        // Chaining the checksum gives a nested field the hash of its dotted path: "m_Center", then
        // ".", then "x" yields the hash of "m_Center.x", which is what CreateGenericBinding
        // computes from the whole attribute string.
        const uint32_t hash = topLevel ? Crc(child.Name()) : Crc(child.Name(), Crc(".", parentHash));
        const int32_t stored = child.ByteOffset();
        const uint32_t offset = uint32_t(stored);
        // Native and script tables take opposite halves of the offsets. A stored 0x80000010 is
        // skipped for a native table and becomes offset 16 in a script table; a stored 16 is the
        // other way round. An offset of -1 means no known place, and is let through for scripts so
        // that the reference lookup below can supply one.
        const bool qualifies = script ? (stored == -1 || (offset & kTopBit) != 0)
                                      : (stored != -1 && (offset & kTopBit) == 0);
        if (qualifies)
        {
            const int32_t kind = KindOf(child);
            if (kind != 0 && (!script || stored != -1))
                out.push_back({hash, offset & ~kTopBit, kind, -1});
            else if (script && kind == 0 && topLevel && behaviour != nullptr && g_ScriptSource != nullptr)
            {
                // A top-level script field that is neither float nor bool may be an object
                // reference. The script source supplies its offset and class by name, since the
                // tree's own offset is not used for these.
                uint32_t fieldOffset = 0;
                int32_t persistentID = -1;
                if (g_ScriptSource->FindReferenceField(*behaviour, child.Name(), fieldOffset, persistentID) &&
                    persistentID != -1 && persistentID != 0 && persistentID != kMonoBehaviourClassID)
                    out.push_back({hash, fieldOffset, kBoundTypeObjectReference, persistentID});
            }
        }
        // Descends even when the parent itself gave no entry, which is how the float members of a
        // struct field are reached.
        WalkTree(child, hash, false, script, behaviour, out);
    }
}

// Values from -0.001 to 0.001 count as off, so 0.0005 is off while 0.5 and -0.5 are on. Written as
// a negation, the test also makes NaN off.
bool IsOff(float value)
{
    return !(value < -0.001f || value > 0.001f);
}

void NotifyChanged(Object* object)
{
    if (object != nullptr)
        object->AfterLoad(kAfterLoadAnimated);
}

// Runs when a bound object is destroyed and resets every curve in the owner's three arrays that
// points at it, so later writes skip them. The owner and its arrays have to stay valid while the
// listener is registered.
void OnTargetEvent(void* userData, Object* sender, int eventCode)
{
    if (eventCode != kObjectDestroyedEvent)
        return;
    BoundCurveOwner* owner = static_cast<BoundCurveOwner*>(userData);
    for (int a = 0; a < 3; ++a)
        for (size_t i = 0; i < owner->counts[a]; ++i)
        {
            BoundCurve& c = owner->arrays[a][i];
            // Comparing raw pointers works because each bind path stores targetObject as an Object
            // pointer, never as a pointer to a derived class.
            if (c.targetObject == static_cast<void*>(sender))
                c = BoundCurve();
        }
}
} // namespace

// Binary search, so the entries must be sorted by hash. Among equal hashes it returns the first;
// an empty table gives null.
const AnimatablePropertyEntry* AnimatablePropertyTable::Find(uint32_t hash) const
{
    const AnimatablePropertyEntry* begin = entries;
    const AnimatablePropertyEntry* end = entries + entryCount;
    const AnimatablePropertyEntry* it = std::lower_bound(
        begin, end, hash, [](const AnimatablePropertyEntry& e, uint32_t h) { return e.attributeHash < h; });
    return it != end && it->attributeHash == hash ? it : nullptr;
}

// Returns one allocation holding the table header followed by its entries. The caller owns it and
// releases it with FreeAnimatablePropertyTable.
AnimatablePropertyTable* BuildAnimatablePropertyTable(TypeTree& tree, bool script, int32_t classID,
                                                      const void* scriptClass, Object* behaviour)
{
    std::vector<AnimatablePropertyEntry> entries;
    if (tree.NodeCount() > 0)
        WalkTree(tree.Root(), 0, true, script, behaviour, entries);
    // Stable, so when two fields share a hash the one met first in the tree walk stays first and
    // is the one Find returns.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const AnimatablePropertyEntry& a, const AnimatablePropertyEntry& b) {
                         return a.attributeHash < b.attributeHash;
                     });
    // Rounds the header up to 16 bytes so the entries start aligned; a 40-byte header, for
    // example, would take 48.
    const size_t header = (sizeof(AnimatablePropertyTable) + 15) & ~size_t(15);
    void* block = ZZ_MALLOC_ALIGNED(kMemAnimation, header + entries.size() * sizeof(AnimatablePropertyEntry), 16);
    AnimatablePropertyTable* table = new (block) AnimatablePropertyTable();
    table->scriptClass = scriptClass;
    table->persistentClassID = classID;
    table->entryCount = uint32_t(entries.size());
    table->entries = reinterpret_cast<AnimatablePropertyEntry*>(static_cast<uint8_t*>(block) + header);
    if (!entries.empty())
        std::memcpy(table->entries, entries.data(), entries.size() * sizeof(AnimatablePropertyEntry));
    return table;
}

void FreeAnimatablePropertyTable(AnimatablePropertyTable* table)
{
    if (table != nullptr)
        ZZ_FREE(kMemAnimation, table);
}

void SetScriptPropertySource(IScriptPropertySource* source)
{
    g_ScriptSource = source;
}

IScriptPropertySource* GetScriptPropertySource()
{
    return g_ScriptSource;
}

// The custom binding slots get their full size here, which lets RegisterCustomBinding index them
// after a plain range check. The native tables grow later if a higher class ID turns up.
GenericBindingCache::GenericBindingCache()
    : m_Registrations(kMemDynamicArray),
      m_CustomBindings(kMemDynamicArray),
      m_NativeTables(kMemDynamicArray),
      m_ScriptTables(kMemDynamicArray)
{
    m_ActiveStateHash = Crc("m_IsActive");
    m_CustomBindings.resize_initialized(kCustomTypeCount, nullptr);
    m_NativeTables.resize_initialized(kNativeTableCount, nullptr);
}

// Frees the tables, where unused native slots are null. The custom bindings belong to whoever
// registered them and are left alone.
GenericBindingCache::~GenericBindingCache()
{
    for (AnimatablePropertyTable* t : m_NativeTables)
        FreeAnimatablePropertyTable(t);
    for (AnimatablePropertyTable* t : m_ScriptTables)
        FreeAnimatablePropertyTable(t);
}

void GenericBindingCache::Create(void*)
{
    if (g_Cache != nullptr)
        return;
    void* block = ZZ_MALLOC_ALIGNED(kMemAnimation, sizeof(GenericBindingCache), 16);
    g_Cache = new (block) GenericBindingCache();
    GetGlobalCallbacks().afterSceneLoad.Register(&DropScriptTablesCallback);
}

// The callback is removed before the cache goes away. The destructor is called by hand because the
// object was placed in memory from the memory manager.
void GenericBindingCache::Destroy(void*)
{
    if (g_Cache == nullptr)
        return;
    GetGlobalCallbacks().afterSceneLoad.Unregister(&DropScriptTablesCallback);
    g_Cache->~GenericBindingCache();
    ZZ_FREE(kMemAnimation, g_Cache);
    g_Cache = nullptr;
}

GenericBindingCache* GenericBindingCache::Get()
{
    return g_Cache;
}

// Runs after each scene load. Native tables stay; script tables are rebuilt on the next bind of
// their class. Curves already bound hold addresses rather than table pointers, so dropping the
// tables does not disturb them.
void GenericBindingCache::DropScriptTables()
{
    if (g_Cache == nullptr)
        return;
    for (AnimatablePropertyTable* t : g_Cache->m_ScriptTables)
        FreeAnimatablePropertyTable(t);
    g_Cache->m_ScriptTables.clear();
}

IAnimationBinding* GenericBindingCache::GetCustomBinding(int32_t customType) const
{
    return customType >= 0 && size_t(customType) < m_CustomBindings.size() ? m_CustomBindings[size_t(customType)]
                                                                           : nullptr;
}

// Does nothing before the cache exists. Several classes may register the same custom type, but the
// type has a single slot, so the latest binding serves all of them.
void GenericBindingCache::RegisterCustomBinding(int32_t classID, int32_t customType, IAnimationBinding* binding)
{
    if (g_Cache == nullptr || customType < 0 || customType >= kCustomTypeCount)
        return;
    g_Cache->m_Registrations.push_back({classID, customType});
    g_Cache->m_CustomBindings[size_t(customType)] = binding;
}

// Removes the class's registrations for this type by compacting the list in place. Order is kept,
// because CreateGenericBinding takes the first registration that accepts.
void GenericBindingCache::ForgetCustomBinding(int32_t classID, int32_t customType, IAnimationBinding* binding)
{
    if (g_Cache == nullptr || customType < 0 || customType >= kCustomTypeCount)
        return;
    dynamic_array<Registration>& regs = g_Cache->m_Registrations;
    size_t kept = 0;
    for (size_t i = 0; i < regs.size(); ++i)
        if (!(regs[i].classID == classID && regs[i].customType == customType))
            regs[kept++] = regs[i];
    regs.resize_uninitialized(kept);
    // The slot is cleared only if it still holds this binding; another one registered later under
    // the same type stays in place.
    if (g_Cache->m_CustomBindings[size_t(customType)] == binding)
        g_Cache->m_CustomBindings[size_t(customType)] = nullptr;
}

// Fills out with hashes and then looks for a special handler. A customType of 0 means none was
// found, and BindCurve then goes by class ID.
void GenericBindingCache::CreateGenericBinding(const char* path, int32_t classID, int32_t scriptInstanceID,
                                               const char* attribute, bool isPPtrCurve, GenericBinding& out)
{
    out.path = Crc(path);
    out.attribute = Crc(attribute);
    out.classID = uint16_t(classID);
    out.script = PPtr<Object>(scriptInstanceID);
    out.isPPtrCurve = isPPtrCurve ? 1 : 0;
    out.customType = 0;
    if (classID == kAnimatorClassID && !isPPtrCurve)
    {
        // For an Animator float curve that names a human curve, the attribute becomes the slot
        // index instead of a hash. IsAnimatorValueBinding recognises such bindings by the custom
        // type set here.
        const int32_t index = zuzuvoz::human::FindHumanCurveSlot(out.attribute);
        if (index >= 0)
        {
            out.attribute = uint32_t(index);
            out.customType = kAnimatorValueCustomType;
            return;
        }
    }
    // The class ID is checked against the registry's range before the derivation tests below use
    // it.
    if (classID < 0 || !TypeRegistry::IsInitialized() ||
        uint32_t(classID) > type_registry_detail::g_HighestPersistentId || g_Cache == nullptr)
        return;
    // A registration for a base class also serves classes derived from it. The first binding that
    // accepts the attribute wins, so registration order decides between overlapping ones.
    for (const Registration& r : g_Cache->m_Registrations)
    {
        if (!IsDerivedFromPersistentID(classID, r.classID))
            continue;
        IAnimationBinding* b = g_Cache->m_CustomBindings[size_t(r.customType)];
        if (b != nullptr && b->GenerateBinding(attribute, isPPtrCurve, out))
        {
            out.customType = uint8_t(r.customType);
            return;
        }
    }
}

// Resolves a float or bool curve. The custom type takes precedence over the class ID. Callers
// should judge by the result, since some failures return before out is touched.
int32_t GenericBindingCache::BindCurve(const GenericBinding& binding, Transform& target, BoundCurve& out)
{
    if (g_Cache == nullptr)
        return kBindFailed;
    if (binding.customType != 0)
        return g_Cache->BindCustom(binding, target, out);
    switch (binding.classID)
    {
    case kMonoBehaviourClassID:
        return g_Cache->BindScript(binding, target, out, false);
    case kAnimatorClassID:
        // Reports a float without filling out: no address on a component is bound for this case.
        return kBindValueFloat;
    case kGameObjectClassID:
        // An animated object may not switch its own root off.
        if (binding.attribute != g_Cache->m_ActiveStateHash || binding.path == 0)
            return kBindFailed;
        // No field address is needed, because reads and writes go through the GameObject's active
        // state.
        out.targetValue = nullptr;
        out.bindType = kBoundTypeGameObjectActive;
        out.targetObject = static_cast<Object*>(target.GetGameObjectPtr());
        return kBindValueBool;
    default:
        return g_Cache->BindNative(binding, target, out, false);
    }
}

// Without a custom binding, object references can be bound on scripts alone; native fields are
// refused.
int32_t GenericBindingCache::BindObjectReferenceCurve(const GenericBinding& binding, Transform& target,
                                                      BoundCurve& out)
{
    if (g_Cache == nullptr)
        return kBindFailed;
    if (binding.customType != 0)
        return g_Cache->BindCustom(binding, target, out);
    if (binding.classID == kMonoBehaviourClassID)
        return g_Cache->BindScript(binding, target, out, true);
    return kBindFailed;
}

int32_t GenericBindingCache::BindCustom(const GenericBinding& binding, Transform& target, BoundCurve& out)
{
    GameObject* go = target.GetGameObjectPtr();
    if (go == nullptr)
        return kBindFailed;
    // A GameObject may carry several scripts of the same class ID, so a script is found by its
    // script reference and other components by class.
    Object* component = nullptr;
    if (binding.classID == kMonoBehaviourClassID)
        component = g_ScriptSource != nullptr ? g_ScriptSource->FindBehaviour(*go, binding.script.GetInstanceID())
                                              : nullptr;
    else
        component = FirstComponentOfClass(*go, binding.classID);
    IAnimationBinding* custom = GetCustomBinding(binding.customType);
    if (component == nullptr || custom == nullptr)
        return kBindFailed;
    // Built in a local and copied at the end, so out is unchanged if the custom binding refuses.
    BoundCurve bound;
    bound.customBinding = custom;
    bound.targetObject = component;
    // The custom type number takes the place of a field kind, which sends reads and writes to
    // their default branch and on to the custom binding.
    bound.bindType = binding.customType;
    bound.isPPtrCurve = binding.isPPtrCurve != 0;
    uint32_t index = 0;
    const int32_t result = custom->BindValue(component, binding, index);
    if (result == kBindFailed)
        return kBindFailed;
    bound.customBindingIndex = index;
    // Holds the index itself disguised as a pointer; it must not be dereferenced.
    bound.targetValue = reinterpret_cast<void*>(uintptr_t(index));
    out = bound;
    return result;
}

// Returns the class's table, building it from the given component on first use. Later components
// of the class share it, as the entries hold offsets rather than addresses.
const AnimatablePropertyTable* GenericBindingCache::NativeTable(int32_t classID, Object& component)
{
    if (classID < 0)
        return nullptr;
    if (size_t(classID) >= m_NativeTables.size())
        m_NativeTables.resize_initialized(size_t(classID) + 1, nullptr);
    // Taken after the resize above, since growing the array can move its storage and would leave
    // an earlier reference dangling.
    AnimatablePropertyTable*& slot = m_NativeTables[size_t(classID)];
    if (slot == nullptr)
    {
        TypeTree tree(kMemTypeTree);
        BuildTypeTree(component, tree, 0);
        slot = BuildAnimatablePropertyTable(tree, false, classID, nullptr, nullptr);
    }
    return slot;
}

int32_t GenericBindingCache::BindNative(const GenericBinding& binding, Transform& target, BoundCurve& out, bool pptr)
{
    GameObject* go = target.GetGameObjectPtr();
    Object* component = go != nullptr ? FirstComponentOfClass(*go, binding.classID) : nullptr;
    if (component == nullptr)
        return kBindFailed;
    const AnimatablePropertyTable* table = NativeTable(binding.classID, *component);
    return LookUpAttribute(*table, binding.attribute, reinterpret_cast<uint8_t*>(component), component, pptr, out);
}

// Script offsets count from the instance data, so that is the base for the address, while the
// behaviour is kept as the target that gets change and destroy notifications. The bound address is
// good only as long as that instance data stays where it is.
int32_t GenericBindingCache::BindScript(const GenericBinding& binding, Transform& target, BoundCurve& out, bool pptr)
{
    GameObject* go = target.GetGameObjectPtr();
    if (go == nullptr || g_ScriptSource == nullptr)
        return kBindFailed;
    Object* behaviour = g_ScriptSource->FindBehaviour(*go, binding.script.GetInstanceID());
    if (behaviour == nullptr)
        return kBindFailed;
    size_t size = 0;
    void* instance = g_ScriptSource->GetInstanceData(*behaviour, size);
    if (instance == nullptr)
    {
        out.bindType = kBoundTypeUnbound;
        return kBindFailed;
    }
    const void* klass = g_ScriptSource->GetScriptClass(*behaviour);
    AnimatablePropertyTable* table = nullptr;
    // Tables are matched by script class pointer, so all behaviours of one class share a table.
    for (AnimatablePropertyTable* t : m_ScriptTables)
        if (t->scriptClass == klass)
        {
            table = t;
            break;
        }
    if (table == nullptr)
    {
        TypeTree tree(kMemTypeTree);
        g_ScriptSource->BuildTypeTree(*behaviour, tree);
        table = BuildAnimatablePropertyTable(tree, true, kMonoBehaviourClassID, klass, behaviour);
        m_ScriptTables.push_back(table);
    }
    return LookUpAttribute(*table, binding.attribute, static_cast<uint8_t*>(instance), behaviour, pptr, out);
}

// Bools and active states read as 1 or 0. A curve with neither a built-in kind nor a custom
// binding reads as 0.
float ReadBoundFloat(const BoundCurve& curve)
{
    switch (curve.bindType)
    {
    case kBoundTypeFloat:
        return *static_cast<const float*>(curve.targetValue);
    case kBoundTypeBool:
        return *static_cast<const uint8_t*>(curve.targetValue) != 0 ? 1.0f : 0.0f;
    case kBoundTypeGameObjectActive:
        return static_cast<GameObject*>(static_cast<Object*>(curve.targetObject))->IsSelfActive() ? 1.0f : 0.0f;
    default:
        return curve.customBinding != nullptr ? curve.customBinding->GetFloatValue(curve) : 0.0f;
    }
}

// Returns true when a field in memory was changed directly, which tells WriteArray to notify the
// target. Active state and custom bindings return false, as they act through their own setters.
bool WriteBoundFloat(const BoundCurve& curve, float value)
{
    switch (curve.bindType)
    {
    case kBoundTypeUnbound:
        return false;
    case kBoundTypeGameObjectActive:
    {
        GameObject* go = static_cast<GameObject*>(static_cast<Object*>(curve.targetObject));
        const bool on = !IsOff(value);
        // SetActive is called on a real change only, not on each evaluated frame.
        if (go->IsSelfActive() != on)
            go->SetActive(on);
        return false;
    }
    case kBoundTypeBool:
    {
        uint8_t* byte = static_cast<uint8_t*>(curve.targetValue);
        const uint8_t next = IsOff(value) ? 0 : 1;
        // Compared as a byte, so a stored 2 that is already on is rewritten as 1 and reported as a
        // change.
        const bool changed = *byte != next;
        *byte = next;
        return changed;
    }
    case kBoundTypeFloat:
    {
        float* field = static_cast<float*>(curve.targetValue);
        // NaN compares unequal even to itself, so writing NaN reports a change each time.
        const bool changed = *field != value;
        *field = value;
        return changed;
    }
    default:
        if (curve.customBinding != nullptr)
            curve.customBinding->SetFloatValue(curve, value);
        return false;
    }
}

int32_t ReadBoundObjectReference(const BoundCurve& curve)
{
    if (curve.bindType == kBoundTypeObjectReference)
        return g_ScriptSource != nullptr ? g_ScriptSource->ReadReference(curve.targetValue) : 0;
    return curve.customBinding != nullptr ? curve.customBinding->GetPPtrValue(curve) : 0;
}

// Follows the same convention as WriteBoundFloat: true only for a directly written field whose
// reference differs from before.
bool WriteBoundObjectReference(const BoundCurve& curve, int32_t instanceID)
{
    if (curve.bindType == kBoundTypeObjectReference)
    {
        if (g_ScriptSource == nullptr)
            return false;
        const bool changed = g_ScriptSource->ReadReference(curve.targetValue) != instanceID;
        g_ScriptSource->WriteReference(curve.targetValue, instanceID);
        return changed;
    }
    if (curve.customBinding != nullptr && curve.bindType != kBoundTypeUnbound)
        curve.customBinding->SetPPtrValue(curve, instanceID);
    return false;
}

namespace
{
// Notifies each run of changed curves on the same target once, after its last write. For changed
// targets A, A, B, A the calls are A, B, A, so keeping an object's curves adjacent saves
// notifications. Curves that did not change neither start nor break a run.
template <class Value, class Write>
void WriteArray(BoundCurve* curves, const Value* values, size_t count, Write write)
{
    Object* remembered = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        const BoundCurve& c = curves[i];
        if (c.bindType == kBoundTypeUnbound || !write(c, values[i]))
            continue;
        Object* target = static_cast<Object*>(c.targetObject);
        if (remembered != nullptr && target != remembered)
            NotifyChanged(remembered);
        remembered = target;
    }
    // The last run has no following target to trigger its notification; with no changes this is
    // null and ignored.
    NotifyChanged(remembered);
}
} // namespace

void WriteBoundFloats(BoundCurve* curves, const float* values, size_t count)
{
    WriteArray(curves, values, count, [](const BoundCurve& c, float v) { return WriteBoundFloat(c, v); });
}

void WriteBoundObjectReferences(BoundCurve* curves, const int32_t* instanceIDs, size_t count)
{
    WriteArray(curves, instanceIDs, count,
               [](const BoundCurve& c, int32_t id) { return WriteBoundObjectReference(c, id); });
}

bool IsAnimatorValueBinding(const GenericBinding& binding)
{
    return binding.classID == kAnimatorClassID && binding.customType == kAnimatorValueCustomType;
}

// Makes OnTargetEvent watch every bound target. Several curves often share a target, so the
// listener is added once per target and owner.
void RegisterDestroyNotifications(const BoundCurve* curves, size_t count, BoundCurveOwner* owner)
{
    for (size_t i = 0; i < count; ++i)
    {
        Object* target = static_cast<Object*>(curves[i].targetObject);
        if (target != nullptr && !EventManager::HasListener(target, &OnTargetEvent, owner))
            EventManager::AddListener(target, &OnTargetEvent, owner);
    }
}

// Needs the same owner as the registration, and has to run before the curves are cleared or bound
// again, since the targets to release are read from them.
void UnregisterDestroyNotifications(const BoundCurve* curves, size_t count, BoundCurveOwner* owner)
{
    for (size_t i = 0; i < count; ++i)
    {
        Object* target = static_cast<Object*>(curves[i].targetObject);
        if (target != nullptr)
            EventManager::RemoveListener(target, &OnTargetEvent, owner);
    }
}
