// Native side of ZazavEngine.Transform: local and world pose, parent and
// children, matrices, point and direction conversions, look-at and
// rotate-around, path search and the has-changed flag. Value types cross by
// address in their managed layouts (Vector3 x y z, Quaternion x y z w,
// Matrix4x4 sixteen floats column-major), which are the engine's own.
//
// The parent argument of the two re-parenting calls is read without raising:
// null and a destroyed transform both mean "no parent". A refused
// re-parenting stays silent here (the hierarchy logs its own reason).

#include <cstring>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Transform/Transform.h"

// Lets scripts read and change a transform's pose, place in the hierarchy and has-changed flag.
// Each call finds its native transform through Self, which raises for an unusable receiver, and
// then hands the work to one Transform method; LookAt, GetChild and the parenting calls add logic
// of their own. Vectors, quaternions and matrices are read and written directly at the managed
// addresses, so the sizes asserted here must hold or a write would overrun the script's variable.
// Related transforms are returned as their managed wrappers.
static_assert(sizeof(Vector3f) == 12 && sizeof(Quaternionf) == 16 && sizeof(Matrix4x4f) == 64,
              "the managed value layouts");

namespace
{
// Tells SetParent which pose survives a change of parent. The calls below pass exactly one of
// these, never both.
enum : int
{
    kSetParentKeepWorld = 1,
    kSetParentKeepLocal = 2,
};

// Returns a reference because the lookup raises when there is no native transform, so the callers
// need no null test.
Transform& Self(ScriptingObjectPtr self)
{
    return *ManagedObjectToNative<Transform>(self);
}

// The result is assigned straight to the managed variable, which works because both sides are
// three floats in the same order. The other vector and quaternion getters do the same.
void Transform_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* out)
{
    *out = Self(self).GetPosition();
}
// Takes a world-space position, while set_localPosition below takes one relative to the parent;
// for a transform without a parent the two mean the same.
void Transform_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* value)
{
    Self(self).SetPosition(*value);
}
void Transform_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* out)
{
    *out = Self(self).GetLocalPosition();
}
void Transform_INTERNAL_set_localPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    Self(self).SetLocalPosition(*value);
}
void Transform_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* out)
{
    *out = Self(self).GetRotation();
}
// The quaternion goes on exactly as the script gave it; it is not normalised here.
void Transform_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    Self(self).SetRotation(*value);
}
void Transform_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* out)
{
    *out = Self(self).GetLocalRotation();
}
void Transform_INTERNAL_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    Self(self).SetLocalRotation(*value);
}
void Transform_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* out)
{
    *out = Self(self).GetLocalScale();
}
// Zero and negative factors are not filtered here.
void Transform_INTERNAL_set_localScale(ScriptingObjectPtr self, const Vector3f* value)
{
    Self(self).SetLocalScale(*value);
}
// Only a getter exists. Under rotated parents with uneven scale the true world scale can include
// shear, which three factors cannot express, so the value is an approximation and could not be set
// back exactly.
void Transform_INTERNAL_get_lossyScale(ScriptingObjectPtr self, Vector3f* out)
{
    *out = Self(self).GetWorldScaleLossy();
}

ScriptingObjectPtr Transform_get_parentInternal(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(Self(self).GetParent());
}

// Null and a transform whose native object is gone both give no parent.
Transform* ParentArgument(ScriptingObjectPtr parent)
{
    // The cached pointer is an Object pointer, so it is cast to Object first and then down to
    // Transform.
    return static_cast<Transform*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(parent)));
}

void Transform_set_parentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // The receiver is resolved before the parent is read, so an unusable receiver raises before
    // anything in the hierarchy changes.
    Transform& t = Self(self);
    // Assigning the parent property keeps the world pose, the same as calling SetParent with
    // worldPositionStays set to true.
    t.SetParent(ParentArgument(parent), kSetParentKeepWorld);
}

// Take an unparented transform at (12, 0, 0) and a new parent at (10, 0, 0) without rotation or
// scale. Keeping the world pose makes its local position (2, 0, 0); keeping the local pose leaves
// that at (12, 0, 0) and moves the object to (22, 0, 0) in the world.
void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, ScriptingBool worldPositionStays)
{
    Transform& t = Self(self);
    t.SetParent(ParentArgument(parent),
                ScriptingBoolToNative(worldPositionStays) ? kSetParentKeepWorld : kSetParentKeepLocal);
}

void Transform_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    // Built in a local matrix and then copied as one block of sixteen floats, 64 bytes, so the
    // script's variable is written only once the matrix is complete.
    Matrix4x4f m;
    Self(self).GetWorldToLocalMatrix(m);
    std::memcpy(out->m_Data, m.m_Data, sizeof m.m_Data);
}
void Transform_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    Matrix4x4f m;
    Self(self).GetLocalToWorldMatrix(m);
    std::memcpy(out->m_Data, m.m_Data, sizeof m.m_Data);
}

// Axis and angle go on as given: the axis is not normalised and the angle is not converted here.
void Transform_INTERNAL_CALL_RotateAroundInternal(ScriptingObjectPtr self, const Vector3f* axis, float angle)
{
    Self(self).RotateAroundInternal(*axis, angle);
}

// Turns the transform so that its forward axis points at a world position, using worldUp to settle
// the roll. It first tries the ordinary look rotation and falls back to a plain arc when that
// cannot be built.
void Transform_INTERNAL_CALL_LookAt(ScriptingObjectPtr self, const Vector3f* worldPosition, const Vector3f* worldUp)
{
    Transform& t = Self(self);
    // From the transform to the target, in world space and not yet of unit length.
    Vector3f forward = *worldPosition - t.GetPosition();
    Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
    // A false result means that direction and up do not define a rotation, either because the
    // target is too close or because the two are parallel; the block below tells these cases
    // apart.
    if (!LookRotationToQuaternion(forward, *worldUp, &q))
    {
        float length = Magnitude(forward);
        // The target is practically at the transform's own position, so there is no direction to
        // face. The rotation is left alone, and the division below never sees a length near zero.
        if (length <= 1e-5f)
            return;
        // Up parallel to the direction: still face the target, by the shortest arc from the forward axis.
        Matrix3x3f m;
        // The arc needs a unit direction. From the origin with a target at (0, 5, 0) and up (0, 1,
        // 0), the length is 5 and the direction (0, 1, 0), so the forward axis is turned a quarter
        // circle onto the y axis.
        m.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), forward / length);
        q = Matrix3x3ToQuaternion(m);
    }
    // Both routes end here with a world rotation, matching the world-space direction it was built
    // from.
    t.SetRotation(q);
}

// The conversion finishes before the result is assigned, so the script may use the same variable
// for input and output.
void Transform_INTERNAL_CALL_TransformDirection(ScriptingObjectPtr self, const Vector3f* direction, Vector3f* out)
{
    *out = Self(self).TransformDirection(*direction);
}
void Transform_INTERNAL_CALL_InverseTransformDirection(ScriptingObjectPtr self, const Vector3f* direction,
                                                       Vector3f* out)
{
    *out = Self(self).InverseTransformDirection(*direction);
}
// For positions, where the transform's own place counts; directions go through TransformDirection
// instead.
void Transform_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out)
{
    *out = Self(self).TransformPoint(*position);
}
void Transform_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out)
{
    *out = Self(self).InverseTransformPoint(*position);
}

ScriptingObjectPtr Transform_get_root(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(Self(self).GetRoot());
}

int32_t Transform_get_childCount(ScriptingObjectPtr self)
{
    return Self(self).GetChildCount();
}

// Valid indices run from 0 to the child count minus one: with three children 0 to 2 are accepted,
// while -1 and 3 raise. Without children every index raises.
ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform& t = Self(self);
    if (index < 0 || index >= t.GetChildCount())
        RaiseZazavException("Transform child out of bounds");
    return ScriptingWrapperOf(t.GetChild(index));
}

// Ends at the first child that refuses to leave (its parent is being
// activated or deactivated): it and those after it stay attached.
void Transform_DetachChildren(ScriptingObjectPtr self)
{
    Self(self).DetachChildren();
}

void Transform_SetAsFirstSibling(ScriptingObjectPtr self)
{
    Self(self).SetSiblingIndex(0);
}

void Transform_SetAsLastSibling(ScriptingObjectPtr self)
{
    // The largest 32-bit integer, higher than any real child index, so the call needs no child
    // count and leaves it to SetSiblingIndex to settle on the last place.
    Self(self).SetSiblingIndex(2147483647);
}

ScriptingObjectPtr Transform_Find(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ManagedStringArg path(name);
    Transform& t = Self(self);
    // The converted UTF-8 text lives until the end of this statement, so the pointer stays good
    // for the whole search but must not be kept after it.
    return ScriptingWrapperOf(t.Find(path.ToUTF8().c_str(), false));
}

ScriptingBool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& t = Self(self);
    // Uses the raising lookup, unlike ParentArgument: a null or destroyed parent is an error here
    // and does not simply give false.
    Transform& other = *ManagedObjectToNative<Transform>(parent);
    return ScriptingBoolFromNative(t.IsChildOf(&other));
}

// This binding only reads the flag; a script that has dealt with a change clears it by setting
// hasChanged to false.
ScriptingBool Transform_get_hasChanged(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(Self(self).GetHasChanged());
}

void Transform_set_hasChanged(ScriptingObjectPtr self, ScriptingBool value)
{
    Self(self).SetHasChanged(ScriptingBoolToNative(value));
}
} // namespace

// Each string must match the managed method's full name, since the name is what ties it to the
// native function beside it. A function above without a row here is not reachable from scripts.
#define ZZ_TRANSFORM_BINDINGS(ROW)                                                                                     \
    ROW("ZazavEngine.Transform::INTERNAL_get_position", Transform_INTERNAL_get_position)                               \
    ROW("ZazavEngine.Transform::INTERNAL_set_position", Transform_INTERNAL_set_position)                               \
    ROW("ZazavEngine.Transform::INTERNAL_get_localPosition", Transform_INTERNAL_get_localPosition)                     \
    ROW("ZazavEngine.Transform::INTERNAL_set_localPosition", Transform_INTERNAL_set_localPosition)                     \
    ROW("ZazavEngine.Transform::INTERNAL_get_rotation", Transform_INTERNAL_get_rotation)                               \
    ROW("ZazavEngine.Transform::INTERNAL_set_rotation", Transform_INTERNAL_set_rotation)                               \
    ROW("ZazavEngine.Transform::INTERNAL_get_localRotation", Transform_INTERNAL_get_localRotation)                     \
    ROW("ZazavEngine.Transform::INTERNAL_set_localRotation", Transform_INTERNAL_set_localRotation)                     \
    ROW("ZazavEngine.Transform::INTERNAL_get_localScale", Transform_INTERNAL_get_localScale)                           \
    ROW("ZazavEngine.Transform::INTERNAL_set_localScale", Transform_INTERNAL_set_localScale)                           \
    ROW("ZazavEngine.Transform::INTERNAL_get_lossyScale", Transform_INTERNAL_get_lossyScale)                           \
    ROW("ZazavEngine.Transform::get_parentInternal", Transform_get_parentInternal)                                     \
    ROW("ZazavEngine.Transform::set_parentInternal", Transform_set_parentInternal)                                     \
    ROW("ZazavEngine.Transform::SetParent", Transform_SetParent)                                                       \
    ROW("ZazavEngine.Transform::INTERNAL_get_worldToLocalMatrix", Transform_INTERNAL_get_worldToLocalMatrix)           \
    ROW("ZazavEngine.Transform::INTERNAL_get_localToWorldMatrix", Transform_INTERNAL_get_localToWorldMatrix)           \
    ROW("ZazavEngine.Transform::INTERNAL_CALL_RotateAroundInternal", Transform_INTERNAL_CALL_RotateAroundInternal)     \
    ROW("ZazavEngine.Transform::INTERNAL_CALL_LookAt", Transform_INTERNAL_CALL_LookAt)                                 \
    ROW("ZazavEngine.Transform::INTERNAL_CALL_TransformDirection", Transform_INTERNAL_CALL_TransformDirection)         \
    ROW("ZazavEngine.Transform::INTERNAL_CALL_InverseTransformDirection",                                              \
        Transform_INTERNAL_CALL_InverseTransformDirection)                                                             \
    ROW("ZazavEngine.Transform::INTERNAL_CALL_TransformPoint", Transform_INTERNAL_CALL_TransformPoint)                 \
    ROW("ZazavEngine.Transform::INTERNAL_CALL_InverseTransformPoint", Transform_INTERNAL_CALL_InverseTransformPoint)   \
    ROW("ZazavEngine.Transform::get_root", Transform_get_root)                                                         \
    ROW("ZazavEngine.Transform::get_childCount", Transform_get_childCount)                                             \
    ROW("ZazavEngine.Transform::GetChild", Transform_GetChild)                                                         \
    ROW("ZazavEngine.Transform::DetachChildren", Transform_DetachChildren)                                             \
    ROW("ZazavEngine.Transform::SetAsFirstSibling", Transform_SetAsFirstSibling)                                       \
    ROW("ZazavEngine.Transform::SetAsLastSibling", Transform_SetAsLastSibling)                                         \
    ROW("ZazavEngine.Transform::Find", Transform_Find)                                                                 \
    ROW("ZazavEngine.Transform::IsChildOf", Transform_IsChildOf)                                                       \
    ROW("ZazavEngine.Transform::get_hasChanged", Transform_get_hasChanged)                                             \
    ROW("ZazavEngine.Transform::set_hasChanged", Transform_set_hasChanged)

// Stands outside the unnamed namespace so that the table's accessor can be used from other source
// files.
ZZ_DEFINE_BINDING_TABLE(GetTransformBindings, ZZ_TRANSFORM_BINDINGS)
