#pragma once

// The process-wide resolver of clip bindings: it turns a GenericBinding into
// a BoundCurve against one object hierarchy, through the custom bindings
// other modules register, through tables of animatable fields built from
// type trees (native classes and script classes), and through the game
// object's active state. Main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Player/AnimationBindingInterface.h"

class GameObject;
class Transform;
class TypeTree;

enum : int32_t
{
    kBoundTypeUnbound = 0,
    kBoundTypeFloat = 5,
    kBoundTypeBool = 6,
    kBoundTypeGameObjectActive = 7,
    kBoundTypeObjectReference = 9,
    kBoundTypeFirstCustom = 20,
    kBoundTypeLastCustom = 30,
};

enum : int32_t
{
    kBindValueBool = 100001,
    kBindValueFloat = 100002,
    kBindFailed = -1,
};

struct AnimatablePropertyEntry
{
    uint32_t attributeHash;
    uint32_t offset;
    int32_t fieldKind;
    int32_t referencedClassID;
};

// Header and entries in one block; entries sorted by hash, unsigned.
struct AnimatablePropertyTable
{
    const void* scriptClass;
    int32_t persistentClassID;
    uint32_t entryCount;
    AnimatablePropertyEntry* entries;

    const AnimatablePropertyEntry* Find(uint32_t hash) const;
};

// What the cache needs of the scripting layer, which sits above it: the
// scripting module installs one at start-up. Without it script curves stay
// unbound.
class IScriptPropertySource
{
public:
    virtual ~IScriptPropertySource() = default;
    // The MonoBehaviour on the game object whose script is the live script
    // object of that instance id, or null.
    virtual Object* FindBehaviour(GameObject& go, int32_t scriptInstanceID) = 0;
    // The behaviour's managed instance (its field data) and size, null when
    // it has none.
    virtual void* GetInstanceData(Object& behaviour, size_t& size) = 0;
    // Identifies the behaviour's script class (tables are kept per class).
    virtual const void* GetScriptClass(Object& behaviour) = 0;
    // The behaviour's type tree including its script fields, whose offsets
    // inside the managed instance carry the top bit.
    virtual void BuildTypeTree(Object& behaviour, TypeTree& tree) = 0;
    // A top-level field of the managed class holding a reference to an
    // engine type: its offset in the instance and the type's persistent id.
    virtual bool FindReferenceField(Object& behaviour, const char* name, uint32_t& offset,
                                    int32_t& persistentID) = 0;
    // The instance id behind the managed reference stored at the field (0 for
    // none), and storing the managed wrapper of an instance id there.
    virtual int32_t ReadReference(const void* field) = 0;
    virtual void WriteReference(void* field, int32_t instanceID) = 0;
};

void SetScriptPropertySource(IScriptPropertySource* source);
IScriptPropertySource* GetScriptPropertySource();

class GenericBindingCache
{
public:
    static constexpr int kCustomTypeCount = 31;
    static constexpr int kNativeTableCount = 364;

    // The module's initialize and clean-up callbacks (idempotent).
    static void Create(void* = nullptr);
    static void Destroy(void* = nullptr);
    static GenericBindingCache* Get();

    static void RegisterCustomBinding(int32_t classID, int32_t customType, IAnimationBinding* binding);
    // A module's class clean-up: its registrations go and the slot no longer
    // points at a binding about to be freed.
    static void ForgetCustomBinding(int32_t classID, int32_t customType, IAnimationBinding* binding);
    static void CreateGenericBinding(const char* path, int32_t classID, int32_t scriptInstanceID,
                                     const char* attribute, bool isPPtrCurve, GenericBinding& out);
    static int32_t BindCurve(const GenericBinding& binding, Transform& target, BoundCurve& out);
    static int32_t BindObjectReferenceCurve(const GenericBinding& binding, Transform& target, BoundCurve& out);

    // Drops the script property tables (the second global callback list).
    static void DropScriptTables();

    // For tests and diagnostics.
    size_t GetRegistrationCount() const { return m_Registrations.size(); }
    IAnimationBinding* GetCustomBinding(int32_t customType) const;
    size_t GetScriptTableCount() const { return m_ScriptTables.size(); }

private:
    struct Registration
    {
        int32_t classID;
        int32_t customType;
    };

    GenericBindingCache();
    ~GenericBindingCache();

    int32_t BindCustom(const GenericBinding& binding, Transform& target, BoundCurve& out);
    int32_t BindNative(const GenericBinding& binding, Transform& target, BoundCurve& out, bool pptr);
    int32_t BindScript(const GenericBinding& binding, Transform& target, BoundCurve& out, bool pptr);
    const AnimatablePropertyTable* NativeTable(int32_t classID, Object& component);

    dynamic_array<Registration> m_Registrations;
    dynamic_array<IAnimationBinding*> m_CustomBindings;
    dynamic_array<AnimatablePropertyTable*> m_NativeTables;
    dynamic_array<AnimatablePropertyTable*> m_ScriptTables;
    uint32_t m_ActiveStateHash = 0;
};

// Builds a table from a type tree (exposed for tests): native trees take
// fields with a plain offset, script trees those with the top bit set.
AnimatablePropertyTable* BuildAnimatablePropertyTable(TypeTree& tree, bool script, int32_t classID,
                                                      const void* scriptClass, Object* behaviour);
void FreeAnimatablePropertyTable(AnimatablePropertyTable* table);

float ReadBoundFloat(const BoundCurve& curve);
bool WriteBoundFloat(const BoundCurve& curve, float value);
int32_t ReadBoundObjectReference(const BoundCurve& curve);
bool WriteBoundObjectReference(const BoundCurve& curve, int32_t instanceID);
void WriteBoundFloats(BoundCurve* curves, const float* values, size_t count);
void WriteBoundObjectReferences(BoundCurve* curves, const int32_t* instanceIDs, size_t count);
bool IsAnimatorValueBinding(const GenericBinding& binding);

// Keeps an owner's bound curves (up to three arrays) safe from the
// destruction of their targets: a destroyed target's curves become unbound.
struct BoundCurveOwner
{
    BoundCurve* arrays[3] = {nullptr, nullptr, nullptr};
    size_t counts[3] = {0, 0, 0};
};
void RegisterDestroyNotifications(const BoundCurve* curves, size_t count, BoundCurveOwner* owner);
void UnregisterDestroyNotifications(const BoundCurve* curves, size_t count, BoundCurveOwner* owner);
