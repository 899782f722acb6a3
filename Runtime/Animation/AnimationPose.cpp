// The pose of an Animation component: the binding pass that gives each
// distinct curve of the states' clips a slot and a target, and the blend
// that evaluates the active states per slot, weighs them by layer, adds the
// additive ones and writes transforms, game objects and material
// properties. Main thread only; a pose allocates nothing once bound.

#include "Runtime/Animation/AnimationPose.h"
#include "Runtime/Animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/AnimationBindingInterface.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Euler curves hold degrees while EulerToQuaternion is fed radians, so the blend scales each Euler
// sample by this first.
constexpr float kDegToRad = 0.017453292f;
// Type ids as a CurveKey carries them. BindSlot picks the object to bind by them, and an id not
// handled there goes to the generic binding cache.
constexpr int32_t kTypeGameObject = 1;
constexpr int32_t kTypeTransform = 4;
constexpr int32_t kTypeMaterial = 21;
constexpr int32_t kTypeMonoBehaviour = 114;
constexpr int kAfterLoadAnimated = 16;

// Shift-and-add hash whose top four bits are folded back into bits 4 to 7 and cleared at each
// step, so a result stays below 2^28. For "ab", 97 becomes 97 * 16 + 98 = 1650. Characters are
// added as signed values, so bytes above 127 subtract; changing that would change the hash of
// non-ASCII paths.
uint32_t ElfHash(const char* s)
{
    uint32_t h = 0;
    for (; *s != 0; ++s)
    {
        h = (h << 4) + uint32_t(int32_t(static_cast<signed char>(*s)));
        const uint32_t g = h & 0xF0000000u;
        h ^= g ^ (g >> 24);
    }
    return h;
}

enum CurveGroup
{
    kGroupRotation,
    kGroupEuler,
    kGroupPosition,
    kGroupScale,
    kGroupFloat,
};

// Identity of one animated property. The path and attribute pointers are borrowed from the clip's
// curve records or from literals, so a key must not outlive the clip data it was made from.
struct CurveKey
{
    const char* path = "";
    int32_t type = -1;
    const char* attribute = "";
    int32_t script = 0;
    uint32_t hash = 0;
    // Index into m_Bound, set by BindCurves once unbound slots are dropped; -1 means the property
    // has no slot.
    int32_t slot = -1;
    // Compares the hash first as a cheap reject, then the rest. Type and script are not part of
    // the hash, so keys that differ only there collide and are told apart here. The slot is left
    // out on purpose of lookup: a freshly built key must match the stored one that already has its
    // slot.
    bool operator==(const CurveKey& o) const
    {
        return hash == o.hash && type == o.type && script == o.script && std::strcmp(path, o.path) == 0 &&
               std::strcmp(attribute, o.attribute) == 0;
    }
};

// The binding pass's key map: open addressing with growing probe steps,
// 4096 buckets to start, indices in insertion order.
class CurveKeyMap
{
public:
    // The bucket count has to stay a power of two, since hashes are reduced with a mask and the
    // probe sequence relies on it.
    CurveKeyMap() : m_Buckets(4096, -1) { m_Keys.reserve(1024); }

    // Returns the index of the key, adding it if new; a duplicate gets the index of the first
    // insertion. Adding may reallocate the key array, so references into Keys() do not survive a
    // call.
    int Insert(const CurveKey& key)
    {
        // Keeps the table at most half full, which guarantees the empty bucket that ends each
        // probe loop. With 4096 buckets, 2048 keys fit and the next call doubles the table,
        // because 2049 * 2 exceeds 4096.
        if ((m_Keys.size() + 1) * 2 > m_Buckets.size())
            Grow();
        size_t mask = m_Buckets.size() - 1;
        size_t b = key.hash & mask;
        for (size_t step = 1;; ++step)
        {
            int32_t at = m_Buckets[b];
            if (at < 0)
            {
                m_Buckets[b] = int32_t(m_Keys.size());
                m_Keys.push_back(key);
                return int(m_Keys.size() - 1);
            }
            if (m_Keys[size_t(at)] == key)
                return at;
            // The step grows by one each round, giving offsets 1, 3, 6, 10 from the home bucket.
            // In a power-of-two table this sequence reaches every bucket.
            b = (b + step) & mask;
        }
    }
    // Follows the same probe sequence as Insert, so the first empty bucket proves the key is
    // absent. The two loops must change together.
    int Find(const CurveKey& key) const
    {
        size_t mask = m_Buckets.size() - 1;
        size_t b = key.hash & mask;
        for (size_t step = 1;; ++step)
        {
            int32_t at = m_Buckets[b];
            if (at < 0)
                return -1;
            if (m_Keys[size_t(at)] == key)
                return at;
            b = (b + step) & mask;
        }
    }
    std::vector<CurveKey>& Keys() { return m_Keys; }
    const std::vector<int32_t>& Buckets() const { return m_Buckets; }

private:
    // Rebuilds the buckets at twice the size from the stored hashes. Keys keep their indices, so
    // values returned earlier by Insert stay valid, and no equality test is needed because the
    // stored keys are already distinct.
    void Grow()
    {
        std::vector<int32_t> old(m_Buckets.size() * 2, -1);
        m_Buckets.swap(old);
        size_t mask = m_Buckets.size() - 1;
        for (size_t i = 0; i < m_Keys.size(); ++i)
        {
            size_t b = m_Keys[i].hash & mask;
            for (size_t step = 1; m_Buckets[b] >= 0; ++step)
                b = (b + step) & mask;
            m_Buckets[b] = int32_t(i);
        }
    }
    std::vector<int32_t> m_Buckets;
    std::vector<CurveKey> m_Keys;
};

// Hash of path and attribute, kept in the clip's curve record so later bindings skip the string
// walk. Zero marks a record not hashed yet, so a computed 0 or 1 is stored as 2. Code that changes
// a record's path or attribute must also zero its hash, or the old value is used.
template <class Record>
uint32_t CachedHash(Record& record, const char* attribute)
{
    if (record.hash == 0)
    {
        uint32_t h = ElfHash(record.path.c_str()) ^ 4u ^ ElfHash(attribute);
        record.hash = h <= 1 ? 2 : h;
    }
    return record.hash;
}

// A curve is usable when it has keys and its first and last key times are finite. The times
// between them and the key values are not looked at.
template <class Curve>
bool IsValidCurve(const Curve& curve)
{
    if (curve.GetKeyCount() == 0)
        return false;
    return std::isfinite(curve.GetKey(0).time) && std::isfinite(curve.GetKey(curve.GetKeyCount() - 1).time);
}

// Calls fn(group, key, curve pointer) for every curve of the clip in the
// binding order.
template <class Fn>
void ForEachCurve(AnimationClip& clip, Fn&& fn)
{
    // The group order fixes the insertion order of keys, hence the slot order and the order of
    // writes: where a clip has both rotation and Euler curves for one transform, the Euler write
    // comes later and stays. The curve pointer is untyped and points into the clip; its real type
    // follows from the group, a quaternion curve here, vector curves for the next three groups and
    // a scalar curve for the last.
    for (QuaternionCurve& c : clip.GetRotationCurves())
        fn(kGroupRotation, CurveKey{c.path.c_str(), kTypeTransform, "m_LocalRotation", 0,
                                    CachedHash(c, "m_LocalRotation")},
           &c.curve, IsValidCurve(c.curve));
    for (Vector3Curve& c : clip.GetEulerCurves())
        fn(kGroupEuler, CurveKey{c.path.c_str(), kTypeTransform, "m_LocalEuler", 0, CachedHash(c, "m_LocalEuler")},
           &c.curve, IsValidCurve(c.curve));
    for (Vector3Curve& c : clip.GetPositionCurves())
        fn(kGroupPosition,
           CurveKey{c.path.c_str(), kTypeTransform, "m_LocalPosition", 0, CachedHash(c, "m_LocalPosition")}, &c.curve,
           IsValidCurve(c.curve));
    for (Vector3Curve& c : clip.GetScaleCurves())
        fn(kGroupScale, CurveKey{c.path.c_str(), kTypeTransform, "m_LocalScale", 0, CachedHash(c, "m_LocalScale")},
           &c.curve, IsValidCurve(c.curve));
    for (FloatCurve& c : clip.GetFloatCurves())
        fn(kGroupFloat,
           CurveKey{c.path.c_str(), c.classID, c.attribute.c_str(), c.script.GetInstanceID(),
                    CachedHash(c, c.attribute.c_str())},
           &c.curve, IsValidCurve(c.curve));
}

Transform* FindTarget(Transform& root, const char* path)
{
    if (path[0] == 0)
        return &root;
    return root.Find(path);
}

void ClearAnimatedMarks(Transform& t, std::vector<Transform*>& marked)
{
    (void)t;
    marked.clear();
}

// Gathers the topmost marked transforms. The walk stops at a marked one, so marked descendants are
// not listed: with A and A/B both marked, only A comes out.
void CollectAffected(Transform& t, const std::vector<Transform*>& marked, std::vector<Transform*>& out)
{
    if (std::find(marked.begin(), marked.end(), &t) != marked.end())
    {
        out.push_back(&t);
        return;
    }
    for (int i = 0; i < t.GetChildCount(); ++i)
        CollectAffected(*t.GetChild(i), marked, out);
}

// Restores unit length after a weighted sum. A sum close to zero has no usable direction and would
// divide by almost nothing, so it becomes the identity rotation.
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float m = Magnitude(q);
    if (m < 0.00001f)
        return Quaternionf(0, 0, 0, 1);
    return q / m;
}

// Bind types 1 to 4 are position, quaternion rotation, scale and Euler rotation. Zero is unbound,
// 5 is a float field, 6 a bool field, 7 the active flag of a game object, 8 and 9 object
// references. Values from 10 up are packed material words built by ParseMaterialAttribute.
bool IsTransformBind(int32_t bindType)
{
    return bindType >= 1 && bindType <= 4;
}

// Weighted-sum accumulators of one slot.
struct Accumulator
{
    Vector3f v{0, 0, 0};
    // Starts as all zeros, not identity, because samples are added to it. The zero also makes the
    // first sign test in Accumulate come out as not negative, so the first sample keeps its sign.
    Quaternionf q{0, 0, 0, 0};
    float f = 0.0f;
};

// Adds one weighted sample to the sum. The cast relies on the bind type matching the curve class
// that ForEachCurve handed out; nothing checks it here.
void Accumulate(const BoundCurveSlot& slot, void* curve, float time, float w, Accumulator& acc)
{
    switch (slot.bindType)
    {
    case 1:
    case 3:
        acc.v = acc.v + static_cast<AnimationCurveVec3*>(curve)->Evaluate(time) * w;
        break;
    case 2:
    case 4:
    {
        Quaternionf q = slot.bindType == 2
                            ? static_cast<AnimationCurveQuat*>(curve)->Evaluate(time)
                            : EulerToQuaternion(static_cast<AnimationCurveVec3*>(curve)->Evaluate(time) * kDegToRad,
                                                kOrderZXY);
        // q and -q are the same rotation, but adding them cancels. Each sample is flipped to the
        // side of the running sum before it is weighted in.
        if (Dot(q, acc.q) < 0.0f)
            q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
        acc.q = Quaternionf(acc.q.x + q.x * w, acc.q.y + q.y * w, acc.q.z + q.z * w, acc.q.w + q.w * w);
        break;
    }
    default:
        acc.f += static_cast<AnimationCurve*>(curve)->Evaluate(time) * w;
        break;
    }
}

Object* TargetOf(const BoundCurveSlot& slot)
{
    return static_cast<Object*>(slot.targetObject);
}

// Stores a finished sum in its target. Vectors and floats go out as summed, since
// ComputeLayerWeights has scaled the weights to total one; a quaternion sum still needs its length
// restored.
void WriteSlot(const BoundCurveSlot& slot, const Accumulator& acc)
{
    switch (slot.bindType)
    {
    case 1:
        static_cast<Transform*>(TargetOf(slot))->SetLocalPosition(acc.v);
        break;
    case 3:
        static_cast<Transform*>(TargetOf(slot))->SetLocalScale(acc.v);
        break;
    case 2:
    case 4:
        static_cast<Transform*>(TargetOf(slot))->SetLocalRotation(NormalizeOrIdentity(acc.q));
        break;
    case 0:
        break;
    default:
        WriteFloatValue(slot, acc.f);
        break;
    }
}
} // namespace

// Turns a material attribute into a material index and a packed word: kind in bits 0 to 3,
// property id in bits 4 to 27, component from bit 28. Kind 10 is a float, 11 a color or vector
// component, 12 a texture scale or offset component. "[2]._Color.g" gives index 2, and if the
// property id were 5 the word would be 0x1000005B. WriteFloatValue unpacks the same layout.
bool ParseMaterialAttribute(const char* attribute, int32_t& materialIndex, uint32_t& bindWord)
{
    materialIndex = 0;
    const char* property = attribute;
    // The bracketed index is optional and defaults to 0. atoi stops at the closing bracket, and
    // the property name starts after the first dot.
    if (attribute[0] == '[')
    {
        const char* dot = std::strchr(attribute, '.');
        if (dot == nullptr)
            return false;
        materialIndex = std::atoi(attribute + 1);
        property = dot + 1;
    }
    const char* dot = std::strchr(property, '.');
    // No component suffix, so the whole remainder names a float property.
    if (dot == nullptr)
    {
        bindWord = (uint32_t(PropertyNameToID(property)) & 0xFFFFFFu) << 4 | 10u;
        return true;
    }
    const std::string name(property, size_t(dot - property));
    const size_t length = std::strlen(property);
    const char last = property[length - 1];
    const char suffix = dot[1];
    uint32_t type = 11;
    uint32_t component = 0;
    switch (suffix)
    {
    case 'r':
        if (dot + 2 != property + length)
            return false;
        component = 0;
        break;
    case 'g': component = 1; break;
    case 'b': component = 2; break;
    case 'a': component = 3; break;
    case 'x': component = 0; break;
    case 'y': component = 1; break;
    case 'z': component = 2; break;
    case 'w': component = 3; break;
    // Scale takes components 0 and 1, offset 2 and 3, chosen by the last character of the
    // attribute. "_MainTex.offset.y" therefore gives kind 12 with component 3.
    case 's':
        type = 12;
        component = last == 'x' ? 0 : 1;
        break;
    case 'o':
        type = 12;
        component = last == 'x' ? 2 : 3;
        break;
    default:
        return false;
    }
    bindWord = component << 28 | (uint32_t(PropertyNameToID(name.c_str())) & 0xFFFFFFu) << 4 | type;
    return true;
}

namespace
{
// Type trees by type id, made on first use and kept; script behaviours get
// a tree of their own per lookup (their fields differ per script).
std::map<int32_t, TypeTree*>& ReflectionCache()
{
    // The map owns its trees through raw pointers; ClearReflectionCache is what deletes them.
    static std::map<int32_t, TypeTree*> cache;
    return cache;
}

// Finds a serialized field by its path in the target's type tree and turns its byte offset into an
// address. Only float, bool-like, material reference and sprite reference fields can be bound; on
// failure the slot is left untouched.
bool BindByReflection(int32_t type, Object& target, const char* attribute, BoundCurveSlot& slot)
{
    TypeTree own(kMemTypeTree);
    TypeTree* tree = &own;
    if (type == kTypeMonoBehaviour)
    {
        IScriptPropertySource* source = GetScriptPropertySource();
        if (source == nullptr)
            return false;
        source->BuildTypeTree(target, own);
    }
    else
    {
        // The tree is built from the first object of the type that gets here and reused for later
        // ones, so the offsets must hold for every object of that type.
        TypeTree*& cached = ReflectionCache()[type];
        if (cached == nullptr)
        {
            cached = new TypeTree(kMemTypeTree);
            BuildTypeTree(target, *cached, 0);
        }
        tree = cached;
    }
    if (tree->NodeCount() == 0)
        return false;
    TypeTreeIterator field = FindByPath(tree->Root(), attribute);
    if (field.IsNull())
        return false;
    const int32_t stored = field.ByteOffset();
    // Has to come before the high-bit test below, because -1 has that bit set too and would be
    // taken for an offset into script instance data.
    if (stored == -1)
        return false;
    const char* typeName = field.TypeName();
    int32_t bindType = 0;
    if (std::strcmp(typeName, "float") == 0)
        bindType = 5;
    else if (std::strcmp(typeName, "bool") == 0 ||
             (std::strcmp(typeName, "UInt8") == 0 && (field.Node().metaFlags & 0x100u) != 0))
        bindType = 6;
    else if (std::strcmp(typeName, "PPtr<Material>") == 0)
        bindType = 8;
    else if (std::strcmp(typeName, "PPtr<Sprite>") == 0)
        bindType = 9;
    else
        return false;
    uint8_t* base = reinterpret_cast<uint8_t*>(&target);
    // The top bit says that the offset counts from the script instance data and not from the
    // object itself; the low 31 bits are the distance. A stored 0x80000010 means 16 bytes into the
    // instance data.
    if ((uint32_t(stored) & 0x80000000u) != 0)
    {
        IScriptPropertySource* source = GetScriptPropertySource();
        size_t size = 0;
        base = source != nullptr ? static_cast<uint8_t*>(source->GetInstanceData(target, size)) : nullptr;
        if (base == nullptr)
            return false;
    }
    slot.bindType = bindType;
    slot.targetValue = base + (uint32_t(stored) & 0x7FFFFFFFu);
    return true;
}
} // namespace

void ClearReflectionCache()
{
    // Bound slots keep field addresses and no tree pointers, so they are unaffected by this. The
    // next lookup of a type builds its tree again.
    for (auto& entry : ReflectionCache())
        delete entry.second;
    ReflectionCache().clear();
}

// Sets the bind type and target value only; BindSlot fills in the target object. Known names are
// matched first, and other game object or transform attributes are looked up in the type tree.
bool BindBuiltinProperty(int32_t type, Object& target, const char* attribute, BoundCurveSlot& slot)
{
    if (type == kTypeGameObject)
    {
        if (std::strcmp(attribute, "m_IsActive") == 0)
        {
            slot.bindType = 7;
            slot.targetValue = &target;
            return true;
        }
        return BindByReflection(type, target, attribute, slot);
    }
    if (type == kTypeTransform)
    {
        Transform& t = static_cast<Transform&>(target);
        if (std::strcmp(attribute, "m_LocalPosition") == 0)
            slot.bindType = 1;
        else if (std::strcmp(attribute, "m_LocalScale") == 0)
            slot.bindType = 3;
        else if (std::strcmp(attribute, "m_LocalRotation") == 0)
            slot.bindType = 2;
        else if (std::strcmp(attribute, "m_LocalEuler") == 0)
            slot.bindType = 4;
        else
            return BindByReflection(type, target, attribute, slot);
        slot.targetValue = &t;
        return true;
    }
    if (type == kTypeMaterial)
    {
        int32_t index = 0;
        uint32_t word = 0;
        if (!ParseMaterialAttribute(attribute, index, word))
            return false;
        slot.bindType = int32_t(word);
        // Holds the material index itself, not an address. WriteFloatValue converts it back and
        // must never dereference it.
        slot.targetValue = reinterpret_cast<void*>(uintptr_t(uint32_t(index)));
        return true;
    }
    return false;
}

// Writes one scalar through a slot and returns false when a material write finds nothing to write
// to. Plain bind types and custom bindings go to WriteBoundFloat; the rest unpack the material
// word.
bool WriteFloatValue(const BoundCurveSlot& slot, float value)
{
    const int32_t low = slot.bindType & 0xF;
    // Object-reference fields (8, 9) write nothing without a custom binding.
    if (slot.bindType < 10 || slot.customBinding != nullptr)
        return WriteBoundFloat(slot, value);
    Renderer* renderer = static_cast<Renderer*>(TargetOf(slot));
    const int index = int(uintptr_t(slot.targetValue) & 0xFFFFFFFFu);
    // Checked on each write, since the renderer may have fewer materials now than the index taken
    // from the attribute asks for.
    if (index >= renderer->GetMaterialCount())
        return false;
    Material* material = renderer->GetMaterialInstance(index);
    if (material == nullptr)
        return false;
    const int nameID = int((uint32_t(slot.bindType) >> 4) & 0xFFFFFFu);
    const int component = int(uint32_t(slot.bindType) >> 28);
    switch (low)
    {
    case 10:
        material->SetFloat(nameID, value);
        return true;
    case 11:
        material->SetColorComponent(nameID, component, value);
        return true;
    case 12:
        material->SetTextureScaleAndOffsetComponent(nameID, component, value);
        return true;
    default:
        return false;
    }
}

// Fills out with one weight per state, in state order. States must come sorted with equal layers
// adjacent and higher layers first, because each layer takes its share of what the layers above
// left over. With slot below zero, bit i of mask decides whether state i takes part, which limits
// count to 32; otherwise the mask is ignored and the state's own curve for that slot decides.
void ComputeLayerWeights(AnimationState* const* states, int count, uint32_t mask, int slot, float* out)
{
    // Group sums per layer run, walked in state order.
    float groupSum = 0.0f;
    int groupStart = 0;
    int lastLayer = 0;
    bool any = false;
    float remaining = 1.0f;
    auto takesPart = [&](int i) {
        AnimationState* s = states[i];
        if (slot < 0)
            return (mask & (1u << i)) != 0;
        return s->ShouldUse() && s->GetBlendMode() == 0 && s->m_Curves != nullptr && s->m_Curves[slot] != nullptr;
    };
    // Scales one layer's weights and lowers what remains for the next. Sums above 1 are divided
    // down, smaller ones kept. With 0.25 in the upper layer and two states of weight 1 below, the
    // upper keeps 0.25, 0.75 remains, and each lower state gets 0.75 / 2 = 0.375.
    auto closeGroup = [&](int end) {
        const float factor = remaining / std::max(groupSum, 1.0f);
        for (int j = groupStart; j < end; ++j)
            if (out[j] != 0.0f)
                out[j] *= factor;
        remaining = remaining - groupSum * remaining;
        // A layer whose weights add up to more than 1 would leave a negative remainder; layers
        // below it get nothing instead.
        if (!(remaining > 0.0f))
            remaining = 0.0f;
    };
    for (int i = 0; i < count; ++i)
    {
        if (!takesPart(i))
        {
            out[i] = 0.0f;
            continue;
        }
        const int layer = states[i]->GetLayer();
        if (any && layer != lastLayer)
        {
            // Must run before out[i] is set, as it closes the previous layer's range up to but not
            // including i.
            closeGroup(i);
            groupSum = 0.0f;
            groupStart = i;
        }
        any = true;
        lastLayer = layer;
        out[i] = states[i]->GetWeight();
        groupSum += out[i];
    }
    if (any)
        closeGroup(count);
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += out[i];
    // Scales the weights to total one, so partial weights do not pull the result towards zero: 0.5
    // above 0.5 gives 0.5 and 0.25, then 2/3 and 1/3. A total near zero yields all zeros.
    for (int i = 0; i < count; ++i)
        out[i] = sum > 0.0001f ? out[i] / sum : 0.0f;
}

namespace
{
// Routes one key to its target: renderer materials, transforms and game
// objects bind here, everything else through the generic binding cache.
// The bound object, or null with the slot left unbound.
Object* BindSlot(const CurveKey& key, Transform& target, BoundCurveSlot& slot)
{
    Object* object = nullptr;
    if (key.type == kTypeMaterial)
        object = target.GetGameObject().QueryComponent<Renderer>();
    else if (key.type == kTypeTransform)
        object = &target;
    else if (key.type == kTypeGameObject)
        object = target.GetGameObjectPtr();
    else
    {
        GenericBinding binding;
        GenericBindingCache::CreateGenericBinding(key.path, key.type, key.script, key.attribute, false, binding);
        BoundCurve bound;
        if (GenericBindingCache::BindCurve(binding, target, bound) == kBindFailed || bound.bindType == 0 ||
            bound.targetObject == nullptr)
        {
            // Resets the binding part alone; the fields BoundCurveSlot adds to it keep their
            // values.
            static_cast<BoundCurve&>(slot) = BoundCurve();
            return nullptr;
        }
        static_cast<BoundCurve&>(slot) = bound;
        return static_cast<Object*>(bound.targetObject);
    }
    if (object == nullptr || !BindBuiltinProperty(key.type, *object, key.attribute, slot))
    {
        // BindCurves tells bound from unbound slots by the bind type alone, so a failure has to
        // leave it at zero.
        slot.bindType = 0;
        return nullptr;
    }
    slot.targetObject = object;
    return object;
}

// Bool and float fields tell their object once per run of writes to it.
class FieldNotifier
{
public:
    // Called after the write, so the object is told once its run is finished. Targets A, A, B, A
    // give three notifications: A, B, then A again. Writes of other bind types neither notify nor
    // end a run.
    void Wrote(const BoundCurveSlot& slot)
    {
        if (slot.bindType != 5 && slot.bindType != 6)
            return;
        Object* target = TargetOf(slot);
        if (m_Last != nullptr && target != m_Last)
            m_Last->AfterLoad(kAfterLoadAnimated);
        m_Last = target;
    }
    // Tells the target of the last run, which no later write would do. The notifier must therefore
    // stay in scope for the whole slot loop.
    ~FieldNotifier()
    {
        if (m_Last != nullptr)
            m_Last->AfterLoad(kAfterLoadAnimated);
    }

private:
    Object* m_Last = nullptr;
};
} // namespace

// Empties the slot table and asks the next ApplyPose to build it again.
void Animation::DropBoundCurves()
{
    if (m_Bound.empty())
        return;
    m_Bound.clear();
    m_Dirty |= AnimationState::kDirtyRebind;
}

// Rebuilds the slot table in passes: collect the distinct keys of all clips, bind each key once,
// drop what did not bind, then give each state an array of curve pointers indexed by slot.
void Animation::BindCurves()
{
    GameObject* go = GetGameObjectPtr();
    Transform* root = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    m_Bound.clear();
    m_AffectedTransforms.clear();
    m_TransformChangeMask = 0;
    // Makes the next CollectActiveStates see a changed list and fill in the state masks, which the
    // new slots do not have yet.
    m_ActiveCount = 0;
    m_Dirty &= ~AnimationState::kDirtyRebind;
    if (root == nullptr)
    {
        for (AnimationState* s : m_States)
            s->SetCurves(nullptr, false);
        return;
    }
    CurveKeyMap map;
    for (AnimationState* s : m_States)
        if (AnimationClip* clip = s->GetClip())
            ForEachCurve(*clip, [&](int, const CurveKey& key, void*, bool) { map.Insert(key); });

    std::vector<CurveKey>& keys = map.Keys();
    // Runs parallel to keys: a bucket value indexes both. No key is inserted after this point, so
    // references into either array stay valid.
    std::vector<BoundCurveSlot> slots(keys.size());
    std::vector<Transform*> marked;
    ClearAnimatedMarks(*root, marked);
    for (int32_t bucket : map.Buckets())
    {
        if (bucket < 0)
            continue;
        const CurveKey& key = keys[size_t(bucket)];
        BoundCurveSlot& slot = slots[size_t(bucket)];
        Transform* target = FindTarget(*root, key.path);
        if (target == nullptr)
            continue;
        Object* object = BindSlot(key, *target, slot);
        if (object == nullptr)
            continue;
        // Kept beside the pointer so ValidateBoundTargets can later tell whether the same object
        // is still there.
        slot.targetInstanceID = object->GetInstanceID();
        if (key.type == kTypeTransform)
        {
            if (std::find(marked.begin(), marked.end(), target) == marked.end())
                marked.push_back(target);
            // One mask is gathered for all transforms together: 2 for rotation, 1 for position, 8
            // for scale and any other transform field. ApplyPose passes it to MarkChanged.
            if (slot.bindType == 2 || slot.bindType == 4)
                m_TransformChangeMask |= 2;
            else if (slot.bindType == 1)
                m_TransformChangeMask |= 1;
            else
                m_TransformChangeMask |= 8;
        }
    }
    CollectAffected(*root, marked, m_AffectedTransforms);

    // Unbound slots go; keys renumber to the remaining slots.
    for (size_t i = 0; i < keys.size(); ++i)
    {
        if (slots[i].bindType == 0)
        {
            keys[i].slot = -1;
            continue;
        }
        keys[i].slot = int32_t(m_Bound.size());
        m_Bound.push_back(slots[i]);
    }
    const size_t slotCount = m_Bound.size();
    for (AnimationState* s : m_States)
    {
        // The trailing parentheses zero the array, and a null entry means the state has no curve
        // for that slot. At least one element is allocated even when nothing was bound.
        void** curves = new void*[slotCount > 0 ? slotCount : 1]();
        s->SetCurves(curves, true);
        if (AnimationClip* clip = s->GetClip())
            ForEachCurve(*clip, [&](int, const CurveKey& key, void* curve, bool valid) {
                // Unusable curves still took part in key collection, so a slot may exist with no
                // state feeding it. Its mask is then zero and the blend leaves the target alone.
                // When one clip has two usable curves for the same key, the later one replaces the
                // earlier.
                if (!valid)
                    return;
                const int index = map.Find(key);
                if (index >= 0 && keys[size_t(index)].slot >= 0)
                    curves[keys[size_t(index)].slot] = curve;
            });
    }
}

// Looks each target up by instance id and compares the result with the stored pointer, without
// dereferencing that pointer. One mismatch drops the whole table, since slots are only ever
// rebuilt together.
void Animation::ValidateBoundTargets()
{
    for (const BoundCurveSlot& slot : m_Bound)
        if (DereferenceInstanceID(slot.targetInstanceID) != slot.targetObject)
        {
            m_Bound.clear();
            m_Dirty |= AnimationState::kDirtyRebind;
            return;
        }
}

// Puts higher layers first, the order ComputeLayerWeights depends on. Names break ties in
// descending order, so the order within a layer does not hinge on how states were added, provided
// names differ.
void Animation::SortStates()
{
    std::sort(m_States.begin(), m_States.end(), [](const AnimationState* a, const AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return std::strcmp(a->GetName().c_str(), b->GetName().c_str()) > 0;
    });
    m_ActiveCount = 0;
    m_Dirty &= ~AnimationState::kDirtySort;
}

// Refreshes the cache of active normal-blend states and the slot masks. Returns true when there
// are too many for a 32-bit mask, in which case cache and masks are left as they were and the
// caller uses BlendAll.
bool Animation::CollectActiveStates()
{
    AnimationState* cache[kActiveCacheSize];
    int count = 0;
    bool tooMany = false;
    for (AnimationState* s : m_States)
    {
        if (!(s->ShouldUse() && s->GetBlendMode() == 0))
            continue;
        if (count == kActiveCacheSize)
        {
            tooMany = true;
            break;
        }
        cache[count++] = s;
    }
    // A 32nd active state with any state after it in the list takes the
    // full path too.
    if (!tooMany && count == kActiveCacheSize && m_States.back() != cache[kActiveCacheSize - 1])
        tooMany = true;
    if (tooMany)
        return true;
    bool changed = count != m_ActiveCount;
    for (int i = 0; i < count && !changed; ++i)
        changed = cache[i] != m_ActiveCache[i];
    // The masks depend only on the active list and the bound curves, so an unchanged list keeps
    // them as they are.
    if (!changed)
        return false;
    m_ActiveCount = count;
    std::copy(cache, cache + count, m_ActiveCache);
    for (size_t slot = 0; slot < m_Bound.size(); ++slot)
    {
        uint32_t mask = 0;
        // Bit k stands for position k in m_ActiveCache, not in m_States.
        for (int k = 0; k < count; ++k)
            if (cache[k]->m_Curves != nullptr && cache[k]->m_Curves[slot] != nullptr)
                mask |= 1u << k;
        m_Bound[slot].stateMask = mask;
    }
    return false;
}

// Blend for up to 32 active states, driven by the slot masks. CollectActiveStates must have run
// first, so that masks, cache and count agree.
void Animation::BlendMasked()
{
    float weights[kActiveCacheSize];
    uint32_t lastMask = 0;
    bool haveWeights = false;
    FieldNotifier notifier;
    for (size_t slot = 0; slot < m_Bound.size(); ++slot)
    {
        const BoundCurveSlot& bound = m_Bound[slot];
        if (bound.stateMask == 0)
            continue;
        // Weights depend on the mask alone within one pose, so neighbouring slots fed by the same
        // states share one computation.
        if (!haveWeights || bound.stateMask != lastMask)
        {
            ComputeLayerWeights(m_ActiveCache, m_ActiveCount, bound.stateMask, -1, weights);
            lastMask = bound.stateMask;
            haveWeights = true;
        }
        Accumulator acc;
        for (int k = 0; k < m_ActiveCount; ++k)
            if ((bound.stateMask & (1u << k)) != 0)
                Accumulate(bound, m_ActiveCache[k]->m_Curves[slot], m_ActiveCache[k]->GetWrappedTime(), weights[k], acc);
        WriteSlot(bound, acc);
        notifier.Wrote(bound);
    }
}

// Blend without masks: weights are worked out for every slot over all states. Slots that no state
// reaches with a weight above 0.0001 are not written and keep their current value.
void Animation::BlendAll()
{
    const size_t count = m_States.size();
    constexpr size_t kStack = 500;
    float stackWeights[kStack];
    std::vector<float> heap;
    float* weights = stackWeights;
    // Up to 500 states the weights stay on the stack; only a longer list needs the vector.
    if (count > kStack)
    {
        heap.resize(count);
        weights = heap.data();
    }
    FieldNotifier notifier;
    for (size_t slot = 0; slot < m_Bound.size(); ++slot)
    {
        const BoundCurveSlot& bound = m_Bound[slot];
        ComputeLayerWeights(m_States.data(), int(count), 0, int(slot), weights);
        Accumulator acc;
        bool contributed = false;
        for (size_t k = 0; k < count; ++k)
        {
            AnimationState* s = m_States[k];
            if (s->m_Curves == nullptr || s->m_Curves[slot] == nullptr || !(weights[k] > 0.0001f))
                continue;
            Accumulate(bound, s->m_Curves[slot], s->GetWrappedTime(), weights[k], acc);
            contributed = true;
        }
        if (contributed)
        {
            WriteSlot(bound, acc);
            notifier.Wrote(bound);
        }
    }
}

// Layers additive states on top of the transforms as they stand, so it has to run after the normal
// blend. Each state adds its change since the first key of its curve. Slots that are not transform
// properties are skipped.
void Animation::BlendAdditive()
{
    bool anyAdditive = false;
    for (AnimationState* s : m_States)
        anyAdditive = anyAdditive || (s->GetBlendMode() == 1 && s->ShouldUse());
    if (!anyAdditive)
        return;
    for (size_t slot = 0; slot < m_Bound.size(); ++slot)
    {
        const BoundCurveSlot& bound = m_Bound[slot];
        if (!IsTransformBind(bound.bindType))
            continue;
        Transform* t = static_cast<Transform*>(TargetOf(bound));
        Vector3f v = bound.bindType == 1 ? t->GetLocalPosition() : t->GetLocalScale();
        Quaternionf r = t->GetLocalRotation();
        bool contributed = false;
        for (AnimationState* s : m_States)
        {
            if (!(s->GetBlendMode() == 1 && s->ShouldUse()) || s->m_Curves == nullptr || s->m_Curves[slot] == nullptr)
                continue;
            // Clamped per state and not normalized across states, so several additive states add
            // up in full.
            const float w = std::min(std::max(s->GetWeight(), 0.0f), 1.0f);
            const float time = s->GetWrappedTime();
            contributed = true;
            if (bound.bindType == 1 || bound.bindType == 3)
            {
                AnimationCurveVec3* c = static_cast<AnimationCurveVec3*>(s->m_Curves[slot]);
                // With a first key of 2, a sample of 5 and weight 0.5, this adds 1.5.
                v = v + (c->Evaluate(time) - c->GetKey(0).value) * w;
                continue;
            }
            Quaternionf sample, first;
            if (bound.bindType == 2)
            {
                AnimationCurveQuat* c = static_cast<AnimationCurveQuat*>(s->m_Curves[slot]);
                sample = c->Evaluate(time);
                first = c->GetKey(0).value;
            }
            else
            {
                AnimationCurveVec3* c = static_cast<AnimationCurveVec3*>(s->m_Curves[slot]);
                sample = EulerToQuaternion(c->Evaluate(time) * kDegToRad, kOrderZXY);
                first = EulerToQuaternion(c->GetKey(0).value * kDegToRad, kOrderZXY);
            }
            // Rotation from the first key to the sample; the conjugate serves as the inverse
            // because rotations have unit length. The sign flip below picks the shorter way round.
            Quaternionf d = Conjugate(first) * sample;
            if (d.w < 0.0f)
                d = Quaternionf(-d.x, -d.y, -d.z, -d.w);
            // Blends from identity to the difference: weight 0 gives (0, 0, 0, 1) and weight 1
            // gives d itself. The length is restored because the straight-line blend shortens it
            // in between.
            const Quaternionf dw = NormalizeOrIdentity(Quaternionf(w * d.x, w * d.y, w * d.z, 1.0f + w * (d.w - 1.0f)));
            // Multiplied on the right, so the change applies in the frame of the rotation so far.
            // The product depends on order, and states are applied in their sorted order.
            r = r * dw;
        }
        if (!contributed)
            continue;
        if (bound.bindType == 1)
            t->SetLocalPosition(v);
        else if (bound.bindType == 3)
            t->SetLocalScale(v);
        else
            t->SetLocalRotation(NormalizeOrIdentity(r));
    }
}

// The order matters: validation may request a rebind, binding and sorting both reset the active
// list, and the blend needs all three done.
void Animation::ApplyPose()
{
    ValidateBoundTargets();
    if ((m_Dirty & AnimationState::kDirtyRebind) != 0)
        BindCurves();
    if ((m_Dirty & AnimationState::kDirtySort) != 0)
        SortStates();
    if (m_Bound.empty())
        return;
    if (CollectActiveStates())
        BlendAll();
    else if (m_ActiveCount != 0)
        BlendMasked();
    // Runs even when no normal state is active, so additive states work on their own.
    BlendAdditive();
    if (m_AnimatePhysics)
        for (Transform* t : m_AffectedTransforms)
            t->MarkChanged((1 << 5) | m_TransformChangeMask);
}

// Poses an object from one clip at one time, without states, weights or a slot table. Each curve
// is bound and written at once on every call, so a later curve for the same property overrides an
// earlier one.
void SampleAnimation(GameObject& go, AnimationClip& clip, float time)
{
    // Non-Legacy clips go through an Animator with a valid avatar first.
    if (Animator* animator = go.QueryComponent<Animator>())
        if (SampleClipWithAnimator(*animator, clip, time))
            return;
    Transform* root = go.QueryComponent<Transform>();
    if (root == nullptr)
        return;
    const std::pair<float, float> range = clip.GetClipRange();
    // Brings the time into the clip's range by the clip's own wrap mode; all curves are then
    // evaluated at this one time.
    const float t = WrapTime(time, range.first, range.second, clip.GetWrapMode());
    ForEachCurve(clip, [&](int group, const CurveKey& key, void* curve, bool valid) {
        if (!valid)
            return;
        Transform* target = FindTarget(*root, key.path);
        if (target == nullptr)
            return;
        BoundCurveSlot slot;
        Object* object = BindSlot(key, *target, slot);
        if (object == nullptr)
            return;
        switch (group)
        {
        case kGroupRotation:
            target->SetLocalRotation(NormalizeOrIdentity(static_cast<AnimationCurveQuat*>(curve)->Evaluate(t)));
            break;
        case kGroupEuler:
        {
            AnimationCurveVec3* c = static_cast<AnimationCurveVec3*>(curve);
            // Degrees are converted first, then combined in the rotation order stored with the
            // curve.
            target->SetLocalRotation(EulerToQuaternion(c->Evaluate(t) * 0.017453294f, c->rotationOrder));
            break;
        }
        case kGroupPosition:
            target->SetLocalPosition(static_cast<AnimationCurveVec3*>(curve)->Evaluate(t));
            break;
        case kGroupScale:
            target->SetLocalScale(static_cast<AnimationCurveVec3*>(curve)->Evaluate(t));
            break;
        default:
            WriteFloatValue(slot, static_cast<AnimationCurve*>(curve)->Evaluate(t));
            // No FieldNotifier here: the object is told after each float or bool write, even when
            // several curves address the same object.
            if (slot.bindType == 5 || slot.bindType == 6)
                object->AfterLoad(kAfterLoadAnimated);
            break;
        }
    });
}
