/*
 * Connects clips, avatars and controller parameters to a live transform hierarchy, seeds the
 * starting values and writes evaluated results back to the transforms. Collect turns the hierarchy
 * into records of path hash, transform and skeleton index, and the create functions match those
 * records against the avatar and the clip bindings. Value slots are numbered per kind in clip
 * binding order, so binding, seeding and writing must count the bindings in the same way. Destroy
 * listeners hold pointers into the binding records, so those records must be released through
 * their destroy functions. In the flattened case the avatar bindings come first, because their
 * exposed transforms size the controller's scale flags.
 */
#include "Runtime/Animation/AnimatorBindings.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/AnimationData/BlendTree.h"
#include "Runtime/AnimationData/ClipMotion.h"
#include "Runtime/AnimationData/ControllerSetup.h"
#include "Runtime/AnimationData/StateMachineStep.h"
#include "Runtime/AnimationData/ValueArrayOps.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

using namespace zuzuvoz;

namespace
{
// One absolute tolerance serves positions, scales, quaternion components and Euler degrees alike.
// The comparison is strict, so a difference of 0.00002 keeps a constant and one of 0.000005 does
// not.
const float kTrimTolerance = 0.00001f;
const float kRadiansToDegrees = 57.295776f;
const int kObjectDestroyed = 2;

const Skeleton* AvatarSkeleton(const AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

// Returns 0 for a missing avatar or skeleton, so a nonzero count also proves to callers that both
// pointers can be dereferenced.
uint32_t SkeletonNodeCount(const AvatarConstant* avatar)
{
    const Skeleton* s = AvatarSkeleton(avatar);
    return s != nullptr ? s->m_Count : 0;
}

bool IsHuman(const AvatarConstant* avatar)
{
    return avatar != nullptr && !avatar->m_Human.IsNull() && avatar->m_HumanSkeletonIndexCount != 0;
}

// The reverse index array is indexed by avatar skeleton node and holds -1 for nodes outside the
// human skeleton. An out-of-range node, including the -1 of a failed lookup, counts as not human.
bool IsHumanBone(const AvatarConstant* avatar, int32_t node)
{
    if (!IsHuman(avatar) || node < 0 || uint32_t(node) >= avatar->m_HumanSkeletonReverseIndexCount ||
        avatar->m_HumanSkeletonReverseIndexArray.IsNull())
        return false;
    return avatar->m_HumanSkeletonReverseIndexArray[node] != -1;
}

// Linear search that gives the position in the name ID array, or -1. Flattened hierarchies use
// this position as if it were a skeleton node index, so the two arrays have to number the nodes
// alike.
int32_t FindNameID(const AvatarConstant* avatar, uint32_t hash)
{
    if (avatar == nullptr || avatar->m_SkeletonNameIDArray.IsNull())
        return -1;
    for (uint32_t i = 0; i < avatar->m_SkeletonNameIDCount; ++i)
        if (avatar->m_SkeletonNameIDArray[i] == hash)
            return int32_t(i);
    return -1;
}

int32_t FindNode(const AvatarConstant* avatar, uint32_t hash)
{
    const Skeleton* s = AvatarSkeleton(avatar);
    return s != nullptr && s->m_Count != 0 ? FindSkeletonNode(*s, hash) : -1;
}

// Recursive walk that extends the parent's hash instead of rebuilding path strings. Below the
// root, child "Arm" hashes "Arm" and its child "Hand" continues with "/" and "Hand", which gives
// the hash of "Arm/Hand". The root keeps hash 0, the same value AnimatorPathHash returns for an
// empty path.
void Collect(Transform& t, uint32_t crc, bool isRoot, AnimatorSkeletonLookup lookup, const AvatarConstant* avatar,
             dynamic_array<AnimatorHierarchyRecord>& records)
{
    int32_t node = -1;
    if (lookup == kLookupSkeletonNodeID)
        node = FindNode(avatar, crc);
    else if (SkeletonNodeCount(avatar) != 0)
        node = FindNameID(avatar, crc);
    // Pushing before the recursion puts a parent ahead of its descendants and makes the root the
    // first record. Later searches stop at the first match, so of two siblings with the same name
    // the earlier child wins. Transforms unknown to the avatar are still recorded, with node -1.
    records.push_back({crc, &t, node});
    for (Transform* child : t.GetChildren())
    {
        if (child == nullptr)
            continue;
        const char* name = child->GetName();
        uint32_t c = crc;
        // Children of the root get no separator, because paths are relative to the root and have
        // no leading slash.
        if (!isRoot)
            c = ComputeCRC32("/", 1, c);
        c = ComputeCRC32(name, std::strlen(name), c);
        Collect(*child, c, false, lookup, avatar, records);
    }
}

// Destroy notifications of the avatar bindings: every pointer to a
// destroyed transform goes.
void OnAvatarTransformEvent(void* userData, Object* sender, int eventCode)
{
    if (eventCode != kObjectDestroyed)
        return;
    AvatarBindings* b = static_cast<AvatarBindings*>(userData);
    // The scan runs on after a match, so several entries that point to one transform are cleared
    // together. Counts stay unchanged, which keeps the node indexes valid and leaves null holes
    // that the readers have to skip.
    for (uint32_t i = 0; i < b->nodeCount; ++i)
        if (b->nodeTransforms[i] == sender)
            b->nodeTransforms[i] = nullptr;
    for (uint32_t i = 0; i < b->exposedCount; ++i)
        if (b->exposedTransforms[i].transform == sender)
            b->exposedTransforms[i].transform = nullptr;
}

// The HasListener test makes adding and removing repeatable: a transform found in more than one
// entry gets a single listener, and the second removal does nothing. Entries already cleared by a
// destroy event are skipped as null.
void ListenAvatar(Transform* t, AvatarBindings* b, bool add)
{
    if (t == nullptr)
        return;
    const bool has = EventManager::HasListener(t, &OnAvatarTransformEvent, b);
    if (add && !has)
        EventManager::AddListener(t, &OnAvatarTransformEvent, b);
    else if (!add && has)
        EventManager::RemoveListener(t, &OnAvatarTransformEvent, b);
}

void ListenAvatarAll(AvatarBindings* b, bool add)
{
    for (uint32_t i = 0; i < b->nodeCount; ++i)
        ListenAvatar(b->nodeTransforms[i], b, add);
    for (uint32_t i = 0; i < b->exposedCount; ++i)
        ListenAvatar(b->exposedTransforms[i].transform, b, add);
}

AvatarBindings* NewAvatarBindings(memory::Allocator& allocator)
{
    void* p = allocator.Allocate(sizeof(AvatarBindings), alignof(AvatarBindings));
    if (p == nullptr)
        return nullptr;
    // Zeroed counts and pointers let a creator return early with a partly filled record that
    // DestroyAvatarBindings can still walk.
    std::memset(p, 0, sizeof(AvatarBindings));
    return static_cast<AvatarBindings*>(p);
}

Vector3f ToVector(const float3& v) { return Vector3f(v.x, v.y, v.z); }
Quaternionf ToQuaternion(const float4& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
float3 FromVector(const Vector3f& v) { return float3(v.x, v.y, v.z); }
float4 FromQuaternion(const Quaternionf& q) { return float4(q.x, q.y, q.z, q.w); }

// The factor is 180 divided by pi, so an angle of about 1.5708 radians becomes 90 degrees. The
// results are compared with Euler constants of the clip, which are therefore taken as degrees.
void EulerDegrees(const Quaternionf& q, float out[3])
{
    const Vector3f e = QuaternionToEuler(q, kOrderZXY);
    out[0] = e.x * kRadiansToDegrees;
    out[1] = e.y * kRadiansToDegrees;
    out[2] = e.z * kRadiansToDegrees;
}

// A binding's default values: 3 or 4 floats.
void DefaultFromTransform(const Transform& t, int32_t kind, float out[4])
{
    switch (kind)
    {
    case kBindTransformPosition:
    {
        const Vector3f v = t.GetLocalPosition();
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
        break;
    }
    case kBindTransformScale:
    {
        const Vector3f v = t.GetLocalScale();
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
        break;
    }
    case kBindTransformRotation:
    {
        const Quaternionf q = t.GetLocalRotation();
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        break;
    }
    case kBindTransformEuler:
        EulerDegrees(t.GetLocalRotation(), out);
        break;
    default:
        break;
    }
}

// Counterpart of DefaultFromTransform for flattened hierarchies, where the default comes from the
// avatar's stored pose and not from a live transform.
void DefaultFromPose(const xform& x, int32_t kind, float out[4])
{
    switch (kind)
    {
    case kBindTransformPosition:
        out[0] = x.t.x, out[1] = x.t.y, out[2] = x.t.z;
        break;
    case kBindTransformScale:
        out[0] = x.s.x, out[1] = x.s.y, out[2] = x.s.z;
        break;
    case kBindTransformRotation:
        out[0] = x.q.x, out[1] = x.q.y, out[2] = x.q.z, out[3] = x.q.w;
        break;
    case kBindTransformEuler:
        EulerDegrees(ToQuaternion(x.q), out);
        break;
    default:
        break;
    }
}

// The result points into the avatar's own pose, so it is valid only as long as the avatar data is.
// Null means that the node has no stored default.
const xform* AvatarPoseAt(const AvatarConstant* avatar, int32_t node)
{
    const SkeletonPose* pose = avatar != nullptr ? avatar->m_AvatarSkeletonPose.Get() : nullptr;
    if (pose == nullptr || node < 0 || uint32_t(node) >= pose->m_Count || pose->m_X.IsNull())
        return nullptr;
    return &pose->m_X[node];
}

// The kept transform binding count: constant bindings equal to their
// defaults after the last differing one are dropped.
uint32_t KeptTransformCount(const ClipBindings& clip, const int32_t* recordIndex,
                            const dynamic_array<AnimatorHierarchyRecord>* records, const AvatarConstant* avatar)
{
    // Bindings before animatedTransformBindingCount vary over time and are kept unconditionally.
    // With 5 bindings of which 2 are animated, constants sit at 2, 3 and 4. If only 3 differs from
    // its default, kept becomes 4: binding 4 is dropped, while binding 2 stays although it equals
    // its default, because a count can cut only the tail.
    uint32_t kept = clip.animatedTransformBindingCount;
    uint32_t offset = 0;
    for (uint32_t i = clip.animatedTransformBindingCount; i < clip.transformBindingCount; ++i)
    {
        // The global qualifier is needed: the using directive also brings in
        // zuzuvoz::TransformBinding, a different type that holds slot indexes, and the bare name
        // would be ambiguous.
        const ::TransformBinding& b = clip.transformBindings[i];
        const int n = TransformBindingValueCount(b.kind);
        float value[4] = {0, 0, 0, 0};
        bool found = false;
        if (records != nullptr)
        {
            // A negative index means that no transform matches or that the target is a human bone.
            // Such a binding has no default to compare with, so it does not raise the kept count
            // by itself.
            if (recordIndex[i] >= 0)
            {
                DefaultFromTransform(*(*records)[recordIndex[i]].transform, b.kind, value);
                found = true;
            }
        }
        else if (const xform* x = AvatarPoseAt(avatar, FindNode(avatar, b.path)))
        {
            DefaultFromPose(*x, b.kind, value);
            found = true;
        }
        // The bounds test covers the whole binding before a component is read. A binding whose
        // constants would run past the array is not compared and so cannot extend the kept range.
        if (found && clip.constantValues != nullptr && offset + uint32_t(n) <= clip.constantValueCount)
        {
            for (int k = 0; k < n; ++k)
                if (std::fabs(value[k] - clip.constantValues[offset + k]) > kTrimTolerance)
                {
                    kept = i + 1;
                    break;
                }
        }
        // Constants are packed back to back from the first constant binding, so the offset must
        // advance for unmatched bindings too. A 4-float rotation followed by a 3-float position
        // starts at offsets 0 and 4, and the next binding starts at 7.
        offset += uint32_t(n);
    }
    return kept;
}

// Rounds up to a multiple of 8: 13 becomes 16, while 16 stays 16.
size_t Align8(size_t n) { return (n + 7) & ~size_t(7); }

// Fills the owner record that is handed to the destroy notifications, so it has to run after the
// arrays are carved and before they are registered. The pointers refer to the same block that
// contains the owner.
void TargetsOf(ControllerBindings* b)
{
    b->owner.arrays[0] = b->boundTransforms;
    b->owner.counts[0] = b->boundTransformCount;
    b->owner.arrays[1] = b->floatCurves;
    b->owner.counts[1] = b->floatCurveCount;
    b->owner.arrays[2] = b->objectReferenceCurves;
    b->owner.counts[2] = b->objectReferenceCurveCount;
}

// One block: the record, then its arrays each aligned to 8.
ControllerBindings* CarveControllerBindings(uint32_t transformCount, uint32_t exposedCount, uint32_t floatCount,
                                            uint32_t referenceCount, memory::Allocator& allocator)
{
    // This sum must match the carving below, array by array and with the same rounding. Five
    // exposed flags, for example, take 8 bytes in both places. An array added below without a term
    // here would run past the end of the block.
    const size_t size = Align8(sizeof(ControllerBindings)) + Align8(sizeof(BoundTransform) * transformCount) +
                        Align8(exposedCount) + Align8(sizeof(BoundCurve) * floatCount) +
                        Align8(sizeof(BoundCurve) * referenceCount);
    void* block = allocator.Allocate(size, 64);
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, size);
    memory::InPlaceAllocator carve(block, size);
    // The record is carved first because DestroyControllerBindings releases the whole block
    // through the record's pointer.
    ControllerBindings* b = new (carve.Allocate(sizeof(ControllerBindings), 8)) ControllerBindings();
    b->blockSize = size;
    // An empty array becomes null and takes no space, so readers must go by the count, or test the
    // pointer as the scale flag code does.
    auto array = [&](size_t bytes) -> void* { return bytes == 0 ? nullptr : carve.Allocate(Align8(bytes), 8); };
    b->boundTransformCount = transformCount;
    b->boundTransforms = static_cast<BoundTransform*>(array(sizeof(BoundTransform) * transformCount));
    b->exposedCount = exposedCount;
    b->exposedScaleFlags = static_cast<uint8_t*>(array(exposedCount));
    b->floatCurveCount = floatCount;
    b->floatCurves = static_cast<BoundCurve*>(array(sizeof(BoundCurve) * floatCount));
    b->objectReferenceCurveCount = referenceCount;
    b->objectReferenceCurves = static_cast<BoundCurve*>(array(sizeof(BoundCurve) * referenceCount));
    for (uint32_t i = 0; i < transformCount; ++i)
        new (&b->boundTransforms[i]) BoundTransform();
    for (uint32_t i = 0; i < floatCount; ++i)
        new (&b->floatCurves[i]) BoundCurve();
    for (uint32_t i = 0; i < referenceCount; ++i)
        new (&b->objectReferenceCurves[i]) BoundCurve();
    // Slot 0 is a valid index, so the zero fill cannot stand for "no root curve" and these need an
    // explicit -1.
    b->rootPositionIndex = b->rootRotationIndex = b->rootScaleIndex = -1;
    return b;
}

// Searches each state of the layer's state machine, through the blend tree for the layer's motion
// set, and stops at the first clip with motion curves. A missing state machine, state, tree or
// node counts as having none.
bool LayerClipsHaveRootMotion(const ControllerConstant& controller, const LayerConstant& layer,
                              const ClipBindingSet* clips)
{
    if (layer.m_StateMachineIndex >= controller.m_StateMachineCount)
        return false;
    const StateMachineConstant* sm = controller.m_StateMachineArray[layer.m_StateMachineIndex].Get();
    for (uint32_t s = 0; sm != nullptr && s < sm->m_StateConstantCount; ++s)
    {
        const StateConstant* state = sm->m_StateConstantArray[s].Get();
        const BlendTreeConstant* tree =
            state != nullptr ? GetStateBlendTree(*state, layer.m_StateMachineMotionSetIndex) : nullptr;
        for (uint32_t n = 0; tree != nullptr && n < tree->m_NodeCount; ++n)
        {
            const BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
            // The all-ones id is skipped before the clip lookup, so it is not used as an index
            // into the bound clips.
            if (node == nullptr || node->m_ClipID == 0xFFFFFFFFu)
                continue;
            const ClipMuscleConstant* muscle = GetBoundClipMuscle(GetBoundClip(clips, node->m_ClipID));
            if (muscle != nullptr && HasMotionCurves(*muscle))
                return true;
        }
    }
    return false;
}

// Decides the flag from the layer's mask first and from its clips last. A mask entry for the root
// with positive weight gives 1. Without a usable mask, or without an entry for the root, layer 0
// gives 1. The remaining cases, including layer 0 with a root entry of weight 0, depend on whether
// the layer's clips have motion curves.
uint8_t RootMotionLayer(const ControllerConstant& controller, uint32_t i, uint32_t rootID,
                        const ClipBindingSet* clips)
{
    const LayerConstant* layer = controller.m_LayerArray[i].Get();
    if (layer == nullptr)
        return 0;
    const SkeletonMask* mask = layer->m_SkeletonMask.Get();
    if (mask != nullptr && mask->m_Count != 0 && !mask->m_Data.IsNull())
    {
        const SkeletonMaskElement* entry = nullptr;
        for (uint32_t e = 0; e < mask->m_Count && entry == nullptr; ++e)
            if (mask->m_Data[e].m_PathHash == rootID)
                entry = &mask->m_Data[e];
        if (entry != nullptr && entry->m_Weight > 0.0f)
            return 1;
        if (entry == nullptr && i == 0)
            return 1;
    }
    else if (i == 0)
        return 1;
    return LayerClipsHaveRootMotion(controller, *layer, clips) ? 1 : 0;
}

// Builds the slot tables, the value array and the per-layer root motion flags as separate
// allocations. The avatar, controller and clip binding record are stored as plain pointers that
// DestroyValueBindings does not free, so they must outlive the result. Null comes back only when
// the record itself cannot be allocated; a part that fails is left null with a count of 0.
ControllerValueBindings* CreateValueBindings(const ClipBindings& clip, uint32_t valueCount,
                                             const AvatarConstant* avatar, const ControllerConstant* controller,
                                             memory::Allocator& allocator)
{
    void* p = allocator.Allocate(sizeof(ControllerValueBindings), alignof(ControllerValueBindings));
    if (p == nullptr)
        return nullptr;
    std::memset(p, 0, sizeof(ControllerValueBindings));
    ControllerValueBindings* v = static_cast<ControllerValueBindings*>(p);
    v->avatar = avatar;
    v->controller = controller;
    v->clipBindingRecord = clip.clipBindingRecord;
    const uint32_t nodes = SkeletonNodeCount(avatar);
    if (nodes != 0)
    {
        v->skeletonSlots = static_cast<zuzuvoz::TransformBinding*>(
            allocator.Allocate(sizeof(zuzuvoz::TransformBinding) * nodes, alignof(zuzuvoz::TransformBinding)));
        if (v->skeletonSlots != nullptr)
        {
            v->skeletonSlotCount = nodes;
            for (uint32_t i = 0; i < nodes; ++i)
                new (&v->skeletonSlots[i]) zuzuvoz::TransformBinding();
        }
    }
    const ValueArrayConstant* source = clip.clipBindingRecord != nullptr ? clip.clipBindingRecord->values : nullptr;
    if (source != nullptr)
    {
        // Copies at most valueCount entries, so the slots of trimmed transform bindings are left
        // out of the new array. The min guards against asking for more than the source holds.
        v->valueArrayConstant = CopyValueArrayConstant(source, std::min(valueCount, source->m_Count), allocator);
        v->values = CreateValueArray(v->valueArrayConstant, allocator);
    }
    if (controller != nullptr && controller->m_LayerCount != 0)
    {
        v->rootMotionLayers = memory::ZeroedArray<uint8_t>(controller->m_LayerCount, allocator);
        v->layerCount = v->rootMotionLayers != nullptr ? controller->m_LayerCount : 0;
        // Hash 0 is also the path hash of the hierarchy root, so an avatar without a valid root
        // motion bone makes the mask lookup search for the root itself.
        uint32_t rootID = 0;
        const Skeleton* s = AvatarSkeleton(avatar);
        if (avatar != nullptr && avatar->m_RootMotionBoneIndex != -1 && s != nullptr &&
            uint32_t(avatar->m_RootMotionBoneIndex) < s->m_Count)
            rootID = s->m_ID[avatar->m_RootMotionBoneIndex];
        for (uint32_t i = 0; i < v->layerCount; ++i)
            v->rootMotionLayers[i] = RootMotionLayer(*controller, i, rootID, clip.clipBindingRecord);
    }
    return v;
}

void DestroyValueBindings(ControllerValueBindings* v, memory::Allocator& allocator)
{
    if (v == nullptr)
        return;
    // The arrays are reachable only through the record, so they are released before it.
    FreeBlock(v->values, allocator);
    DestroyValueArrayConstant(v->valueArrayConstant, allocator);
    allocator.Deallocate(v->skeletonSlots);
    allocator.Deallocate(v->rootMotionLayers);
    allocator.Deallocate(v);
}

// Counts bindings per kind: position; rotation (quaternion and Euler); scale.
struct KindCounters
{
    int32_t position = 0, rotation = 0, scale = 0;
    int32_t Next(int32_t kind)
    {
        switch (kind)
        {
        case kBindTransformPosition:
            return position++;
        case kBindTransformRotation:
        case kBindTransformEuler:
            return rotation++;
        case kBindTransformScale:
            return scale++;
        default:
            return -1;
        }
    }
};

// Fills the table that leads from a skeleton node to its position, rotation and scale slots. With
// records the node comes from the matched transform; without them it is looked up from the
// binding's path hash. If two bindings share a node and kind, the later one wins.
void AssignSkeletonSlots(ControllerValueBindings& v, const ClipBindings& clip, uint32_t kept,
                         const int32_t* recordIndex, const dynamic_array<AnimatorHierarchyRecord>* records)
{
    if (v.skeletonSlots == nullptr)
        return;
    KindCounters counters;
    for (uint32_t i = 0; i < kept; ++i)
    {
        const ::TransformBinding& b = clip.transformBindings[i];
        // Taken before the checks below, so a binding without a node still uses up its slot.
        const int32_t slot = counters.Next(b.kind);
        int32_t node = -1;
        if (records != nullptr)
            node = recordIndex[i] >= 0 ? (*records)[recordIndex[i]].skeletonNode : -1;
        else
            node = FindNode(v.avatar, b.path);
        if (node < 0 || uint32_t(node) >= v.skeletonSlotCount || slot < 0)
            continue;
        zuzuvoz::TransformBinding& s = v.skeletonSlots[node];
        if (b.kind == kBindTransformPosition)
            s.m_PositionIndex = slot;
        else if (b.kind == kBindTransformScale)
            s.m_ScaleIndex = slot;
        else
            s.m_RotationIndex = slot;
    }
}

// Curve i owns float slot i or integer slot i, so no slot map is needed here. An unbound curve
// leaves the slot with the value it already has.
void ReadCurveDefaults(const ControllerBindings& b, ValueArray& values)
{
    for (uint32_t i = 0; i < b.floatCurveCount && i < values.m_FloatCount; ++i)
        if (b.floatCurves[i].bindType != kBoundTypeUnbound)
            values.m_FloatValues[i] = ReadBoundFloat(b.floatCurves[i]);
    for (uint32_t i = 0; i < b.objectReferenceCurveCount && i < values.m_IntCount; ++i)
        if (b.objectReferenceCurves[i].bindType != kBoundTypeUnbound)
            values.m_IntValues[i] = ReadBoundObjectReference(b.objectReferenceCurves[i]);
}

// The controller's default parameter values into the float slots of the
// curves that drive them.
void CopyControllerDefaults(const ControllerValueBindings& v, ValueArray& values)
{
    const ClipBindingSet* set = v.clipBindingRecord;
    const ControllerConstant* c = v.controller;
    if (set == nullptr || c == nullptr || c->m_Values.IsNull() || c->m_DefaultValues.IsNull())
        return;
    const ValueArrayConstant& constant = *c->m_Values;
    const ValueArray& defaults = *c->m_DefaultValues;
    for (uint32_t k = 0; k < set->controllerValueCount && k < constant.m_Count; ++k)
    {
        // The map leads from a controller parameter to a float slot, and a negative entry means
        // that no curve drives that parameter. Slots hold floats, so an integer 3 is stored as 3.0
        // and a set bool or trigger as 1.0.
        const int32_t slot = set->valueMap[k];
        if (slot < 0 || uint32_t(slot) >= values.m_FloatCount)
            continue;
        const ValueConstant& vc = constant.m_ValueArray[k];
        float value = 0;
        if (vc.m_Type == kFloatType && vc.m_Index < defaults.m_FloatCount)
            value = defaults.m_FloatValues[vc.m_Index];
        else if (vc.m_Type == kInt32Type && vc.m_Index < defaults.m_IntCount)
            value = float(defaults.m_IntValues[vc.m_Index]);
        else if ((vc.m_Type == kBoolType || vc.m_Type == kTriggerType) && vc.m_Index < defaults.m_BoolCount)
            value = defaults.m_BoolValues[vc.m_Index] ? 1.0f : 0.0f;
        else
            continue;
        values.m_FloatValues[slot] = value;
    }
}

// Resolves the target of each curve and leaves the curve untouched when there is none, so it stays
// unbound for ReadCurveDefaults.
void BindCurves(ControllerBindings& b, const ClipBindings& clip, const dynamic_array<AnimatorHierarchyRecord>& records,
                bool flattened, const AvatarConstant* avatar)
{
    auto targetOf = [&](uint32_t path) -> Transform* {
        // In a full hierarchy the curve's path hash is that of the transform's path, and the first
        // record with it wins.
        if (!flattened)
        {
            for (const AnimatorHierarchyRecord& r : records)
                if (r.pathHash == path)
                    return r.transform;
            return nullptr;
        }
        // In a flattened hierarchy a transform's current path can differ from the path the clip
        // was made for. The curve path is therefore resolved in the skeleton first, and the node
        // index is then matched with the one stored in the records.
        const int32_t node = FindNode(avatar, path);
        if (node < 0)
            return nullptr;
        for (const AnimatorHierarchyRecord& r : records)
            if (r.skeletonNode == node)
                return r.transform;
        return nullptr;
    };
    for (uint32_t i = 0; i < b.floatCurveCount; ++i)
        if (Transform* t = targetOf(clip.floatBindings[i].path))
            GenericBindingCache::BindCurve(clip.floatBindings[i], *t, b.floatCurves[i]);
    for (uint32_t i = 0; i < b.objectReferenceCurveCount; ++i)
        if (Transform* t = targetOf(clip.objectReferenceBindings[i].path))
            GenericBindingCache::BindObjectReferenceCurve(clip.objectReferenceBindings[i], *t,
                                                          b.objectReferenceCurves[i]);
}

// Takes one value off the total for each dropped transform binding: 10 values and 5 bindings with
// 4 kept leave 9. The comparison avoids unsigned wraparound when the total is smaller than the
// number dropped.
uint32_t TrimmedValueCount(const ClipBindings& clip, uint32_t kept)
{
    const uint32_t total = clip.clipBindingRecord != nullptr && clip.clipBindingRecord->values != nullptr
                               ? clip.clipBindingRecord->values->m_Count
                               : 0;
    const uint32_t trimmed = clip.transformBindingCount - kept;
    return total >= trimmed ? total - trimmed : 0;
}
} // namespace

// Null and the empty path both give 0, the hash that CollectHierarchyTransforms assigns to the
// root.
uint32_t AnimatorPathHash(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return 0;
    return ComputeCRC32(path, std::strlen(path));
}

void CollectHierarchyTransforms(Transform& root, AnimatorSkeletonLookup lookup, const AvatarConstant* avatar,
                                dynamic_array<AnimatorHierarchyRecord>& records)
{
    Collect(root, 0, true, lookup, avatar, records);
}

// Binds skeleton nodes to transforms for a full hierarchy and copies their current local position
// and rotation into a new pose. An avatar without a skeleton still yields a valid record with no
// nodes; null means that the record could not be allocated.
AvatarBindings* CreateAvatarBindings(Transform& root, const AvatarConstant* avatar, memory::Allocator& allocator)
{
    dynamic_array<AnimatorHierarchyRecord> records(kMemTempAlloc);
    CollectHierarchyTransforms(root, kLookupSkeletonNodeID, avatar, records);
    AvatarBindings* b = NewAvatarBindings(allocator);
    if (b == nullptr)
        return nullptr;
    GameObject* go = root.GetGameObjectPtr();
    b->rootObjectID = go != nullptr ? go->GetInstanceID() : 0;
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    const uint32_t nodes = SkeletonNodeCount(avatar);
    b->nodeTransforms = memory::ZeroedArray<Transform*>(nodes, allocator);
    b->nodeCount = b->nodeTransforms != nullptr ? nodes : 0;
    if (skeleton != nullptr)
        b->skeletonPose = CreateSkeletonPose(skeleton, allocator);
    if (b->nodeCount == 0)
        return b;

    // Only the human bones and the ancestors of the hips are bound.
    dynamic_array<uint8_t> marked(kMemTempAlloc);
    marked.resize_initialized(b->nodeCount, 0);
    if (avatar->m_HumanSkeletonIndexCount != 0 && !avatar->m_HumanSkeletonIndexArray.IsNull())
    {
        // Climbs from the first human bone through the parents until the index goes negative,
        // marking the bone itself as well. If node 3 has parent 1, whose parent is 0, then 3, 1
        // and 0 are marked. The loop below adds the other human bones without their ancestors.
        for (int32_t n = avatar->m_HumanSkeletonIndexArray[0]; n >= 0 && uint32_t(n) < b->nodeCount;
             n = skeleton->m_Node[n].m_ParentId)
            marked[n] = 1;
        for (uint32_t i = 0; i < avatar->m_HumanSkeletonIndexCount; ++i)
        {
            const int32_t n = avatar->m_HumanSkeletonIndexArray[i];
            if (n >= 0 && uint32_t(n) < b->nodeCount)
                marked[n] = 1;
        }
    }
    for (const AnimatorHierarchyRecord& r : records)
    {
        // The last test keeps the first transform found for a node, so a later duplicate does not
        // replace it.
        if (r.skeletonNode < 0 || uint32_t(r.skeletonNode) >= b->nodeCount || !marked[r.skeletonNode] ||
            b->nodeTransforms[r.skeletonNode] != nullptr)
            continue;
        b->nodeTransforms[r.skeletonNode] = r.transform;
        b->boundFlags = 3;
    }
    for (uint32_t i = 0; i < b->nodeCount && b->skeletonPose != nullptr && i < b->skeletonPose->m_Count; ++i)
        if (Transform* t = b->nodeTransforms[i])
        {
            // Scale is not copied, so it keeps what CreateSkeletonPose put there. Nodes without a
            // transform keep their whole initial entry.
            b->skeletonPose->m_X[i].t = FromVector(t->GetLocalPosition());
            b->skeletonPose->m_X[i].q = FromQuaternion(t->GetLocalRotation());
        }
    // Listeners are added once the table is final, because they are attached to the transforms it
    // holds at this moment.
    ListenAvatarAll(b, true);
    return b;
}

// Records just the direct children of the root that match an avatar name. For a direct child the
// path hash is simply the hash of its name. The node table and the pose stay empty, so listeners
// go on the exposed transforms alone.
AvatarBindings* CreateFlattenedAvatarBindings(Transform& root, const AvatarConstant* avatar,
                                              memory::Allocator& allocator)
{
    dynamic_array<AnimatorHierarchyRecord> records(kMemTempAlloc);
    CollectHierarchyTransforms(root, kLookupSkeletonNameID, avatar, records);
    AvatarBindings* b = NewAvatarBindings(allocator);
    if (b == nullptr)
        return nullptr;
    dynamic_array<ExposedTransform> exposed(kMemTempAlloc);
    for (const AnimatorHierarchyRecord& r : records)
    {
        if (r.transform->GetParent() != &root)
            continue;
        ExposedTransform e = {r.transform, r.skeletonNode, r.skeletonNode};
        if (e.poseNode != -1)
            exposed.push_back(e);
    }
    b->exposedTransforms = memory::ZeroedArray<ExposedTransform>(uint32_t(exposed.size()), allocator);
    if (b->exposedTransforms != nullptr)
    {
        b->exposedCount = uint32_t(exposed.size());
        std::memcpy(b->exposedTransforms, exposed.data(), exposed.size() * sizeof(ExposedTransform));
    }
    ListenAvatarAll(b, true);
    return b;
}

void DestroyAvatarBindings(AvatarBindings* b, memory::Allocator& allocator)
{
    if (b == nullptr)
        return;
    // Must come first: the listeners carry this record as user data, and the transform arrays are
    // needed to find them.
    ListenAvatarAll(b, false);
    allocator.Deallocate(b->nodeTransforms);
    allocator.Deallocate(b->exposedTransforms);
    DestroySkeletonPose(b->skeletonPose, allocator);
    allocator.Deallocate(b);
}

// Binds a clip set to a full hierarchy, one bound entry per kept transform binding. The order
// matters: matching precedes trimming, trimming fixes the array sizes, and values are seeded after
// the targets are bound. The clip's binding array is referenced and not copied, so it must outlive
// the result.
ControllerBindings* CreateControllerBindings(const ClipBindings& clip, Transform& root, const AvatarConstant* avatar,
                                             const ControllerConstant* controller, bool trim,
                                             memory::Allocator& allocator)
{
    dynamic_array<AnimatorHierarchyRecord> records(kMemTempAlloc);
    CollectHierarchyTransforms(root, kLookupSkeletonNodeID, avatar, records);

    // Maps each clip binding to its record, or to -1 when there is no transform or the target is a
    // human bone. It is computed once and shared by trimming, binding and slot assignment, so the
    // three agree on which bindings have a target.
    dynamic_array<int32_t> recordIndex(kMemTempAlloc);
    recordIndex.resize_initialized(clip.transformBindingCount, -1);
    for (uint32_t i = 0; i < clip.transformBindingCount; ++i)
    {
        for (size_t r = 0; r < records.size(); ++r)
            if (records[r].pathHash == clip.transformBindings[i].path)
            {
                recordIndex[i] = int32_t(r);
                break;
            }
        // Human bones are driven by the human pose.
        if (recordIndex[i] >= 0 && IsHumanBone(avatar, records[recordIndex[i]].skeletonNode))
            recordIndex[i] = -1;
    }
    const uint32_t kept =
        trim ? KeptTransformCount(clip, recordIndex.data(), &records, avatar) : clip.transformBindingCount;

    ControllerBindings* b =
        CarveControllerBindings(kept, 0, clip.floatBindingCount, clip.objectReferenceBindingCount, allocator);
    if (b == nullptr)
        return nullptr;
    b->transformKinds = clip.transformBindings;
    // Also true when trimming was requested and the clip set has no constant transform bindings at
    // all, since both counts are equal then.
    b->allConstantsTrimmed = trim && kept == clip.animatedTransformBindingCount;

    KindCounters counters;
    for (uint32_t i = 0; i < kept; ++i)
    {
        BoundTransform& t = b->boundTransforms[i];
        const int32_t kind = clip.transformBindings[i].kind;
        // Counted before the unmatched binding is skipped, so that the root indexes below agree
        // with the slots that AssignSkeletonSlots and WriteBoundTransforms compute.
        const int32_t index = counters.Next(kind);
        if (recordIndex[i] < 0)
            continue;
        Transform* target = records[recordIndex[i]].transform;
        t.bindType = kind;
        t.targetObject = target;
        // The mask only gains bits. Scale contributes 11, which is 3 plus the bit of value 8, so
        // one scale binding is enough to set that extra bit for the whole record.
        b->transformChangeMask |= kind == kBindTransformScale ? 11 : 3;
        // The root's slots are remembered separately so that WriteRootTransform can write them
        // without walking the bindings. Both rotation forms end up in the rotation index.
        if (target == &root)
        {
            if (kind == kBindTransformPosition)
                b->rootPositionIndex = index;
            else if (kind == kBindTransformScale)
                b->rootScaleIndex = index;
            else
                b->rootRotationIndex = index;
        }
    }
    BindCurves(*b, clip, records, false, avatar);

    b->valueBindings = CreateValueBindings(clip, TrimmedValueCount(clip, kept), avatar, controller, allocator);
    if (b->valueBindings != nullptr)
        AssignSkeletonSlots(*b->valueBindings, clip, kept, recordIndex.data(), &records);
    TargetsOf(b);
    RegisterDestroyNotifications(b->boundTransforms, b->boundTransformCount, &b->owner);
    RegisterDestroyNotifications(b->floatCurves, b->floatCurveCount, &b->owner);
    RegisterDestroyNotifications(b->objectReferenceCurves, b->objectReferenceCurveCount, &b->owner);

    if (b->valueBindings != nullptr && b->valueBindings->values != nullptr)
    {
        ValueArray& values = *b->valueBindings->values;
        // Starting values come from the transforms as they are now. Unmatched bindings keep what
        // CreateValueArray gave them. An Euler binding is seeded as a quaternion, because the two
        // rotation kinds share those slots.
        KindCounters slots;
        for (uint32_t i = 0; i < kept; ++i)
        {
            const BoundTransform& t = b->boundTransforms[i];
            const int32_t kind = clip.transformBindings[i].kind;
            const int32_t slot = slots.Next(kind);
            const Transform* target = static_cast<const Transform*>(t.targetObject);
            if (target == nullptr || slot < 0)
                continue;
            if (kind == kBindTransformPosition && uint32_t(slot) < values.m_PositionCount)
                values.m_PositionValues[slot] = FromVector(target->GetLocalPosition());
            else if (kind == kBindTransformScale && uint32_t(slot) < values.m_ScaleCount)
                values.m_ScaleValues[slot] = FromVector(target->GetLocalScale());
            else if (kind != kBindTransformScale && uint32_t(slot) < values.m_QuaternionCount)
                values.m_QuaternionValues[slot] = FromQuaternion(target->GetLocalRotation());
        }
        ReadCurveDefaults(*b, values);
        // Runs last on purpose: where a float curve is driven by a controller parameter, the
        // parameter's default replaces the value just read from the bound object.
        CopyControllerDefaults(*b->valueBindings, values);
    }
    return b;
}

ControllerBindings* CreateFlattenedControllerBindings(const ClipBindings& clip, Transform& root,
                                                      const AvatarConstant* avatar,
                                                      const ControllerConstant* controller,
                                                      const AvatarBindings* avatarBindings, bool trim,
                                                      memory::Allocator& allocator)
{
    dynamic_array<AnimatorHierarchyRecord> records(kMemTempAlloc);
    CollectHierarchyTransforms(root, kLookupSkeletonNameID, avatar, records);
    // Null records make the trimming compare against the avatar pose, the same source that seeds
    // the values further down.
    const uint32_t kept = trim ? KeptTransformCount(clip, nullptr, nullptr, avatar) : clip.transformBindingCount;
    const uint32_t exposedCount = avatarBindings != nullptr ? avatarBindings->exposedCount : 0;

    // No bound transforms are carved. Transform values of a flattened hierarchy are reached
    // through the skeleton slots, and the root indexes stay at -1.
    ControllerBindings* b =
        CarveControllerBindings(0, exposedCount, clip.floatBindingCount, clip.objectReferenceBindingCount, allocator);
    if (b == nullptr)
        return nullptr;
    b->transformKinds = clip.transformBindings;
    b->allConstantsTrimmed = trim && kept == clip.animatedTransformBindingCount;

    // A scaled node scales the nodes below it, except human bones.
    const uint32_t nodes = SkeletonNodeCount(avatar);
    if (nodes != 0 && b->exposedScaleFlags != nullptr)
    {
        const Skeleton& skeleton = *AvatarSkeleton(avatar);
        dynamic_array<uint8_t> scaled(kMemTempAlloc);
        scaled.resize_initialized(nodes, 0);
        // Goes through the full binding list and not just the kept part, so a scale constant that
        // was trimmed still marks its node.
        for (uint32_t i = 0; i < clip.transformBindingCount; ++i)
            if (clip.transformBindings[i].kind == kBindTransformScale)
            {
                const int32_t n = FindSkeletonNode(skeleton, clip.transformBindings[i].path);
                if (n >= 0)
                    scaled[n] = 1;
            }
        // A single pass is enough only if parents come before their children in the node array. In
        // the chain 0, 1, 2 with a scale curve on 1, node 2 reads the finished flag of 1 and is
        // marked too. A human bone clears its own flag, which also stops the marking from passing
        // through it.
        for (uint32_t n = 1; n < nodes; ++n)
        {
            const int32_t parent = skeleton.m_Node[n].m_ParentId;
            if (IsHumanBone(avatar, int32_t(n)))
                scaled[n] = 0;
            else if (parent >= 0 && scaled[parent] == 1)
                scaled[n] = 1;
        }
        for (uint32_t e = 0; e < exposedCount; ++e)
        {
            // Flag e belongs to exposed transform e, so the avatar bindings given here must be the
            // ones used later with these flags.
            const int32_t n = avatarBindings->exposedTransforms[e].skeletonNode;
            b->exposedScaleFlags[e] = n >= 0 && uint32_t(n) < nodes ? scaled[n] : 0;
        }
    }
    BindCurves(*b, clip, records, true, avatar);

    b->valueBindings = CreateValueBindings(clip, TrimmedValueCount(clip, kept), avatar, controller, allocator);
    if (b->valueBindings != nullptr)
        AssignSkeletonSlots(*b->valueBindings, clip, kept, nullptr, nullptr);
    TargetsOf(b);
    RegisterDestroyNotifications(b->floatCurves, b->floatCurveCount, &b->owner);
    RegisterDestroyNotifications(b->objectReferenceCurves, b->objectReferenceCurveCount, &b->owner);

    ControllerValueBindings* v = b->valueBindings;
    if (v != nullptr && v->values != nullptr)
    {
        // Bones may have no transform to read, so the defaults come from the avatar pose. The
        // smaller of the two counts keeps both arrays in range, and curves and parameters are
        // applied afterwards so that they take precedence.
        const SkeletonPose* pose = avatar != nullptr ? avatar->m_AvatarSkeletonPose.Get() : nullptr;
        if (pose != nullptr && v->skeletonSlots != nullptr)
            PoseToValues(std::min(pose->m_Count, v->skeletonSlotCount), *pose, v->skeletonSlots, *v->values);
        ReadCurveDefaults(*b, *v->values);
        CopyControllerDefaults(*v, *v->values);
    }
    return b;
}

void DestroyControllerBindings(ControllerBindings* b, memory::Allocator& allocator)
{
    if (b == nullptr)
        return;
    // Unregistering needs both the target arrays and the owner, which live in the block, so it has
    // to precede the release.
    UnregisterDestroyNotifications(b->boundTransforms, b->boundTransformCount, &b->owner);
    UnregisterDestroyNotifications(b->floatCurves, b->floatCurveCount, &b->owner);
    UnregisterDestroyNotifications(b->objectReferenceCurves, b->objectReferenceCurveCount, &b->owner);
    DestroyValueBindings(b->valueBindings, allocator);
    // The record was built with placement new, so its destructor is called by hand. The one
    // deallocation then releases the carved arrays too.
    b->~ControllerBindings();
    allocator.Deallocate(b);
}

// Builds a minimal controller: one layer, one state machine and one state whose blend tree refers
// to clip 0. The clip name's hash fills the three id arguments of the state. The given
// controller's parameters and their defaults are copied, so the result has the same parameter
// layout.
ControllerConstant* CreateSingleClipControllerConstant(const AnimationClip& clip, const ControllerConstant& controller,
                                                       memory::Allocator& allocator)
{
    const char* name = clip.GetName();
    const uint32_t hash = ComputeCRC32(name, std::strlen(name));
    BlendTreeConstant* tree = CreateSingleClipBlendTree(0, allocator);
    StateConstant* state = CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1.0f, 0.0f, &tree, 1, hash,
                                               hash, hash, 0, false, allocator);
    StateMachineConstant* sm = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 1, allocator);
    LayerConstant* layer = CreateLayerConstant(0, 0, allocator);
    if (layer != nullptr)
        layer->m_BodyMask.word0 = layer->m_BodyMask.word1 = layer->m_BodyMask.word2 = 0xFFFFFFFFu;
    const ValueArrayConstant* source = controller.m_Values.Get();
    ValueArrayConstant* values = CopyValueArrayConstant(source, source != nullptr ? source->m_Count : 0, allocator);
    ValueArray* defaults = CreateValueArray(values, allocator);
    if (defaults != nullptr && !controller.m_DefaultValues.IsNull())
        CopyValueArray(*controller.m_DefaultValues, *defaults);
    return CreateControllerConstant(1, &layer, 1, &sm, values, defaults, allocator);
}

// Takes apart just the structure that CreateSingleClipControllerConstant builds. It looks at the
// first layer, machine, state, tree and node, so a controller with more of them would not be fully
// released here.
void DestroySingleClipControllerConstant(ControllerConstant* c, memory::Allocator& allocator)
{
    if (c == nullptr)
        return;
    // Child pointers are fetched while their parents are still alive, and the parents are freed
    // after the children.
    StateMachineConstant* sm = c->m_StateMachineCount != 0 ? c->m_StateMachineArray[0].Get() : nullptr;
    StateConstant* state = sm != nullptr && sm->m_StateConstantCount != 0 ? sm->m_StateConstantArray[0].Get() : nullptr;
    if (state != nullptr && state->m_BlendTreeConstantCount != 0)
    {
        BlendTreeConstant* tree = state->m_BlendTreeConstantArray[0].Get();
        if (tree != nullptr && tree->m_NodeCount != 0)
            DestroyBlendTreeNode(tree->m_NodeArray[0].Get(), allocator);
        if (tree != nullptr)
        {
            allocator.Deallocate(tree->m_NodeArray.Get());
            allocator.Deallocate(tree);
        }
    }
    DestroyStateConstant(state, allocator);
    DestroyStateMachineConstant(sm, allocator);
    if (c->m_LayerCount != 0)
        FreeBlock(c->m_LayerArray[0].Get(), allocator);
    FreeBlock(c->m_DefaultValues.Get(), allocator);
    DestroyValueArrayConstant(c->m_Values.Get(), allocator);
    DestroyControllerConstant(c, allocator);
}

// Pose entry i goes to node i, and nodes that are unbound or whose transform was destroyed are
// skipped. A firstNode of 1 leaves node 0 alone. Scale is not written, and the pending changes are
// not flushed here.
void WriteSkeletonPoseToTransforms(const AvatarBindings& b, const SkeletonPose& pose, uint32_t firstNode)
{
    for (uint32_t i = firstNode; i < b.nodeCount && i < pose.m_Count; ++i)
        if (Transform* t = b.nodeTransforms[i])
        {
            t->SetLocalPositionDeferred(ToVector(pose.m_X[i].t));
            t->SetLocalRotationDeferred(ToQuaternion(pose.m_X[i].q));
        }
}

// Replays the slot numbering used at binding time and writes the values that have a live target.
// Passing a transform as skip leaves it untouched, for instance the root when WriteRootTransform
// handles it, yet its slots are still counted.
void WriteBoundTransforms(const ControllerBindings& b, const ValueArray& values, const Transform* skip)
{
    KindCounters counters;
    for (uint32_t i = 0; i < b.boundTransformCount; ++i)
    {
        // The clip's kinds are preferred because an unmatched entry had no kind stored in its
        // bindType. Counting from such entries could shift the slots of the bindings after them.
        const int32_t kind = b.transformKinds != nullptr ? b.transformKinds[i].kind : b.boundTransforms[i].bindType;
        const int32_t slot = counters.Next(kind);
        Transform* t = static_cast<Transform*>(b.boundTransforms[i].targetObject);
        if (t == nullptr || t == skip || slot < 0)
            continue;
        if (kind == kBindTransformPosition && uint32_t(slot) < values.m_PositionCount)
            t->SetLocalPositionDeferred(ToVector(values.m_PositionValues[slot]));
        else if (kind == kBindTransformScale && uint32_t(slot) < values.m_ScaleCount)
            t->SetLocalScaleDeferred(ToVector(values.m_ScaleValues[slot]));
        else if (kind != kBindTransformScale && uint32_t(slot) < values.m_QuaternionCount)
            t->SetLocalRotationDeferred(ToQuaternion(values.m_QuaternionValues[slot]));
    }
}

// Writes the root from its remembered slots. With rotationAndPositionHandled set, only scale is
// written, so a position and rotation applied elsewhere are not overwritten. The flush at the end
// runs even if nothing was written.
void WriteRootTransform(const ControllerBindings& b, const ValueArray& values, Transform& root,
                        bool rotationAndPositionHandled)
{
    if (!rotationAndPositionHandled)
    {
        if (b.rootPositionIndex != -1 && uint32_t(b.rootPositionIndex) < values.m_PositionCount)
            root.SetLocalPositionDeferred(ToVector(values.m_PositionValues[b.rootPositionIndex]));
        if (b.rootRotationIndex != -1 && uint32_t(b.rootRotationIndex) < values.m_QuaternionCount)
            root.SetLocalRotationDeferred(ToQuaternion(values.m_QuaternionValues[b.rootRotationIndex]));
    }
    if (b.rootScaleIndex != -1 && uint32_t(b.rootScaleIndex) < values.m_ScaleCount)
        root.SetLocalScaleDeferred(ToVector(values.m_ScaleValues[b.rootScaleIndex]));
    FlushTransformChanges(root);
}

// Tells a caller whether WriteRootTransform has something to write; scaleOnly corresponds to its
// rotationAndPositionHandled case.
bool HasRootTransformCurves(const ControllerBindings& b, bool scaleOnly)
{
    if (scaleOnly)
        return b.rootScaleIndex != -1;
    return b.rootPositionIndex != -1 || b.rootRotationIndex != -1 || b.rootScaleIndex != -1;
}

void FlushTransformChanges(Transform& transform) { transform.FlushPendingChanges(); }
