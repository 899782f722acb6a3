/*
 * Gives script code's transform a typed C++ face over calls into the engine. The macro table pairs
 * the name of an internal call with its C++ signature, and the class expands that table into the
 * s_ functions its methods use. Vectors, quaternions and matrices cross by pointer: a getter
 * passes a local for the engine to fill and returns it by value, and a setter passes the address
 * of its own parameter. Booleans cross as int32_t. The shorter overloads supply a default and
 * forward to the fuller form.
 */
#pragma once

// ZazavEngine.Transform: position, rotation, scale and parent of a game
// object. It holds nothing of its own: every property is one internal call on
// the native transform; direction vectors, Euler angles, Translate, Rotate
// and the child enumerator are composed here from those calls.
//
// Translate treats every space but World as Self; both Rotate forms treat only
// Self (1) as Self and every other value as World.

#include "engine-api/Component.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Vector3.h"

namespace ZazavEngine
{
class Transform;

// Chooses the axes a Translate or Rotate is measured along. An enum with a fixed underlying type
// can hold other int32_t values too, and by the rule above the two families then part ways: a
// value of 2 moves as Self but turns as World.
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};

// clang-format off
#define ZZ_TRANSFORM_INTERNAL_CALLS(ICALL)                                                                             \
    ICALL(s_INTERNAL_get_position, "ZazavEngine.Transform::INTERNAL_get_position(ZazavEngine.Vector3&)", void(Transform*, Vector3*)) \
    ICALL(s_INTERNAL_set_position, "ZazavEngine.Transform::INTERNAL_set_position(ZazavEngine.Vector3&)", void(Transform*, Vector3*)) \
    ICALL(s_INTERNAL_get_localPosition, "ZazavEngine.Transform::INTERNAL_get_localPosition(ZazavEngine.Vector3&)", void(Transform*, Vector3*)) \
    ICALL(s_INTERNAL_set_localPosition, "ZazavEngine.Transform::INTERNAL_set_localPosition(ZazavEngine.Vector3&)", void(Transform*, Vector3*)) \
    ICALL(s_INTERNAL_get_rotation, "ZazavEngine.Transform::INTERNAL_get_rotation(ZazavEngine.Quaternion&)", void(Transform*, Quaternion*)) \
    ICALL(s_INTERNAL_set_rotation, "ZazavEngine.Transform::INTERNAL_set_rotation(ZazavEngine.Quaternion&)", void(Transform*, Quaternion*)) \
    ICALL(s_INTERNAL_get_localRotation, "ZazavEngine.Transform::INTERNAL_get_localRotation(ZazavEngine.Quaternion&)", void(Transform*, Quaternion*)) \
    ICALL(s_INTERNAL_set_localRotation, "ZazavEngine.Transform::INTERNAL_set_localRotation(ZazavEngine.Quaternion&)", void(Transform*, Quaternion*)) \
    ICALL(s_INTERNAL_get_localScale, "ZazavEngine.Transform::INTERNAL_get_localScale(ZazavEngine.Vector3&)", void(Transform*, Vector3*)) \
    ICALL(s_INTERNAL_set_localScale, "ZazavEngine.Transform::INTERNAL_set_localScale(ZazavEngine.Vector3&)", void(Transform*, Vector3*)) \
    ICALL(s_INTERNAL_get_lossyScale, "ZazavEngine.Transform::INTERNAL_get_lossyScale(ZazavEngine.Vector3&)", void(Transform*, Vector3*)) \
    ICALL(s_INTERNAL_get_worldToLocalMatrix, "ZazavEngine.Transform::INTERNAL_get_worldToLocalMatrix(ZazavEngine.Matrix4x4&)", void(Transform*, Matrix4x4*)) \
    ICALL(s_INTERNAL_get_localToWorldMatrix, "ZazavEngine.Transform::INTERNAL_get_localToWorldMatrix(ZazavEngine.Matrix4x4&)", void(Transform*, Matrix4x4*)) \
    ICALL(s_get_parentInternal, "ZazavEngine.Transform::get_parentInternal()", Transform*(Transform*))                 \
    ICALL(s_set_parentInternal, "ZazavEngine.Transform::set_parentInternal(ZazavEngine.Transform)", void(Transform*, Transform*)) \
    ICALL(s_SetParent, "ZazavEngine.Transform::SetParent(ZazavEngine.Transform,System.Boolean)", void(Transform*, Transform*, int32_t)) \
    ICALL(s_get_root, "ZazavEngine.Transform::get_root()", Transform*(Transform*))                                     \
    ICALL(s_get_childCount, "ZazavEngine.Transform::get_childCount()", int32_t(Transform*))                            \
    ICALL(s_GetChild, "ZazavEngine.Transform::GetChild(System.Int32)", Transform*(Transform*, int32_t))                \
    ICALL(s_DetachChildren, "ZazavEngine.Transform::DetachChildren()", void(Transform*))                               \
    ICALL(s_SetAsFirstSibling, "ZazavEngine.Transform::SetAsFirstSibling()", void(Transform*))                         \
    ICALL(s_SetAsLastSibling, "ZazavEngine.Transform::SetAsLastSibling()", void(Transform*))                           \
    ICALL(s_Find, "ZazavEngine.Transform::Find(System.String)", Transform*(Transform*, script::String*))               \
    ICALL(s_IsChildOf, "ZazavEngine.Transform::IsChildOf(ZazavEngine.Transform)", int32_t(Transform*, Transform*))     \
    ICALL(s_get_hasChanged, "ZazavEngine.Transform::get_hasChanged()", int32_t(Transform*))                            \
    ICALL(s_set_hasChanged, "ZazavEngine.Transform::set_hasChanged(System.Boolean)", void(Transform*, int32_t))        \
    ICALL(s_INTERNAL_CALL_TransformDirection, "ZazavEngine.Transform::INTERNAL_CALL_TransformDirection(ZazavEngine.Transform,ZazavEngine.Vector3&,ZazavEngine.Vector3&)", void(Transform*, Vector3*, Vector3*)) \
    ICALL(s_INTERNAL_CALL_InverseTransformDirection, "ZazavEngine.Transform::INTERNAL_CALL_InverseTransformDirection(ZazavEngine.Transform,ZazavEngine.Vector3&,ZazavEngine.Vector3&)", void(Transform*, Vector3*, Vector3*)) \
    ICALL(s_INTERNAL_CALL_TransformPoint, "ZazavEngine.Transform::INTERNAL_CALL_TransformPoint(ZazavEngine.Transform,ZazavEngine.Vector3&,ZazavEngine.Vector3&)", void(Transform*, Vector3*, Vector3*)) \
    ICALL(s_INTERNAL_CALL_InverseTransformPoint, "ZazavEngine.Transform::INTERNAL_CALL_InverseTransformPoint(ZazavEngine.Transform,ZazavEngine.Vector3&,ZazavEngine.Vector3&)", void(Transform*, Vector3*, Vector3*)) \
    ICALL(s_INTERNAL_CALL_LookAt, "ZazavEngine.Transform::INTERNAL_CALL_LookAt(ZazavEngine.Transform,ZazavEngine.Vector3&,ZazavEngine.Vector3&)", void(Transform*, Vector3*, Vector3*)) \
    ICALL(s_INTERNAL_CALL_RotateAroundInternal, "ZazavEngine.Transform::INTERNAL_CALL_RotateAroundInternal(ZazavEngine.Transform,ZazavEngine.Vector3&,System.Single)", void(Transform*, Vector3*, float))
// clang-format on

class Transform : public Component
{
public:
    // The third column of the table must agree with the parameter list in the string: a type
    // marked & becomes a pointer, System.Boolean an int32_t and System.Single a float. The leading
    // Transform* is the instance, which the string leaves out, except in the INTERNAL_CALL_ rows,
    // where the string lists it as the first parameter.
    ZZ_INTERNAL_CALLS(ZZ_TRANSFORM_INTERNAL_CALLS)

    // ZazavEngine.Transform/Enumerator: walks the children with no snapshot;
    // the count is asked again at every step.
    class Enumerator : public script::Object
    {
    public:
        Transform* outer = nullptr;
        // -1 stands before the first child, so a MoveNext has to come before the first
        // get_Current.
        int32_t currentIndex = -1;

        static Enumerator* New(Transform* outer);
        // Sets the index as well as the transform, so running it on a used enumerator starts a new
        // walk from the beginning.
        void Construct(Transform* transform)
        {
            outer = transform;
            currentIndex = -1;
        }
        // Typed as a plain object, as the non-generic script enumerator has it, so the caller
        // casts it to Transform.
        script::Object* get_Current();
        // Removing children during a walk shifts the later ones down an index. With A, B and C,
        // detaching A at index 0 makes B the new index 0, and the step to index 1 lands on C, so B
        // is passed over.
        bool MoveNext();
        // Keeps outer, so the same transform's children are walked again.
        void Reset() { currentIndex = -1; }
    };

    // The result is a copy, so changing its x moves nothing; the changed vector has to go back
    // through set_position.
    Vector3 get_position()
    {
        Vector3 v{};
        s_INTERNAL_get_position(this, &v);
        return v;
    }
    // The address is that of the by-value parameter, so it is good only for the length of the call
    // and the caller's own vector stays out of the engine's reach.
    void set_position(Vector3 value) { s_INTERNAL_set_position(this, &value); }
    Vector3 get_localPosition()
    {
        Vector3 v{};
        s_INTERNAL_get_localPosition(this, &v);
        return v;
    }
    void set_localPosition(Vector3 value) { s_INTERNAL_set_localPosition(this, &value); }
    Quaternion get_rotation()
    {
        Quaternion q{};
        s_INTERNAL_get_rotation(this, &q);
        return q;
    }
    void set_rotation(Quaternion value) { s_INTERNAL_set_rotation(this, &value); }
    Quaternion get_localRotation()
    {
        Quaternion q{};
        s_INTERNAL_get_localRotation(this, &q);
        return q;
    }
    void set_localRotation(Quaternion value) { s_INTERNAL_set_localRotation(this, &value); }
    Vector3 get_localScale()
    {
        Vector3 v{};
        s_INTERNAL_get_localScale(this, &v);
        return v;
    }
    void set_localScale(Vector3 value) { s_INTERNAL_set_localScale(this, &value); }
    // Has no setter, as the table holds only a get call for it; scale is changed through
    // set_localScale.
    Vector3 get_lossyScale()
    {
        Vector3 v{};
        s_INTERNAL_get_lossyScale(this, &v);
        return v;
    }
    // Angles are taken from the quaternion at each read, not stored. Numbers that were set need
    // not come back the same, and a whole extra turn is lost because it gives the same
    // orientation. Code that adds up turns should keep its own running angle.
    Vector3 get_eulerAngles() { return get_rotation().get_eulerAngles(); }
    // Replaces the whole orientation, so changing one angle means supplying the other two as well.
    void set_eulerAngles(Vector3 value) { set_rotation(Quaternion::Euler(value)); }
    Vector3 get_localEulerAngles() { return get_localRotation().get_eulerAngles(); }
    void set_localEulerAngles(Vector3 value) { set_localRotation(Quaternion::Euler(value)); }
    // Turns the fixed right axis by the world rotation. Position and scale play no part, and each
    // read costs an internal call, so keep the result when a loop needs it often.
    Vector3 get_right() { return Quaternion::op_Multiply(get_rotation(), Vector3::get_right()); }
    Vector3 get_up() { return Quaternion::op_Multiply(get_rotation(), Vector3::get_up()); }
    Vector3 get_forward() { return Quaternion::op_Multiply(get_rotation(), Vector3::get_forward()); }
    // A snapshot taken at the call: it doesn't follow later moves of this transform or its
    // parents, so fetch it again after a change.
    Matrix4x4 get_worldToLocalMatrix()
    {
        Matrix4x4 m{};
        s_INTERNAL_get_worldToLocalMatrix(this, &m);
        return m;
    }
    Matrix4x4 get_localToWorldMatrix()
    {
        Matrix4x4 m{};
        s_INTERNAL_get_localToWorldMatrix(this, &m);
        return m;
    }

    // Null at the top of the hierarchy, which is what ends an upward walk such as the ones in
    // BaseInputModule.
    Transform* get_parent() { return s_get_parentInternal(this); }
    void set_parent(Transform* value);
    void SetParent(Transform* parent) { SetParent(parent, true); }
    // With true the object stays where it is in the world and its local values are recomputed;
    // with false the local values stay and the object moves. Take an object at (1, 0, 0) with no
    // parent, put under an unrotated, unscaled parent at (5, 0, 0): true leaves it there with
    // local position (-4, 0, 0), false puts it at (6, 0, 0).
    void SetParent(Transform* parent, bool worldPositionStays) { s_SetParent(this, parent, worldPositionStays ? 1 : 0); }
    Transform* get_root() { return s_get_root(this); }
    int32_t get_childCount() { return s_get_childCount(this); }
    // Indices run from 0 to get_childCount() - 1; the index goes to the engine with no check here.
    Transform* GetChild(int32_t index) { return s_GetChild(this, index); }
    void DetachChildren() { s_DetachChildren(this); }
    void SetAsFirstSibling() { s_SetAsFirstSibling(this); }
    void SetAsLastSibling() { s_SetAsLastSibling(this); }
    Transform* Find(script::String* name) { return s_Find(this, name); }
    // A second name for Find, with the same argument and the same result.
    Transform* FindChildByPath(script::String* name) { return Find(name); }
    // Tests against 0 and not against 1, so any nonzero answer counts as true.
    bool IsChildOf(Transform* parent) { return s_IsChildOf(this, parent) != 0; }
    // Reading does not clear the flag. Code that watches for changes calls set_hasChanged(false)
    // after handling one, or it sees the same change again.
    bool get_hasChanged() { return s_get_hasChanged(this) != 0; }
    void set_hasChanged(bool value) { s_set_hasChanged(this, value ? 1 : 0); }

    // Turns a local direction into a world one by rotation alone, so its length is kept whatever
    // the scale.
    Vector3 TransformDirection(Vector3 direction)
    {
        Vector3 result{};
        s_INTERNAL_CALL_TransformDirection(this, &direction, &result);
        return result;
    }
    Vector3 InverseTransformDirection(Vector3 direction)
    {
        Vector3 result{};
        s_INTERNAL_CALL_InverseTransformDirection(this, &direction, &result);
        return result;
    }
    // Unlike a direction, a point also takes scale and position. For an unrotated transform at
    // (10, 0, 0) with scale 2, the local point (1, 0, 0) becomes (12, 0, 0), while the direction
    // (1, 0, 0) stays as it is.
    Vector3 TransformPoint(Vector3 position)
    {
        Vector3 result{};
        s_INTERNAL_CALL_TransformPoint(this, &position, &result);
        return result;
    }
    Vector3 TransformPoint(float x, float y, float z) { return TransformPoint(Vector3{x, y, z}); }
    // The way back from TransformPoint: in the same example (12, 0, 0) gives (1, 0, 0).
    Vector3 InverseTransformPoint(Vector3 position)
    {
        Vector3 result{};
        s_INTERNAL_CALL_InverseTransformPoint(this, &position, &result);
        return result;
    }
    void LookAt(Vector3 worldPosition)
    {
        // The world's up axis settles the roll that the target point alone leaves open. It sits in
        // a local because the call takes a pointer to it.
        Vector3 up = Vector3::get_up();
        s_INTERNAL_CALL_LookAt(this, &worldPosition, &up);
    }
    // Hands the angle on unconverted, so the caller must already have it in the unit the engine
    // call takes.
    void RotateAroundInternal(Vector3 axis, float angle) { s_INTERNAL_CALL_RotateAroundInternal(this, &axis, angle); }

    // Self by default, so the movement follows the object's own axes and turns with it.
    void Translate(Vector3 translation) { Translate(translation, Space::Self); }
    void Translate(Vector3 translation, Space relativeTo);
    void Rotate(Vector3 eulerAngles) { Rotate(eulerAngles, Space::Self); }
    void Rotate(Vector3 eulerAngles, Space relativeTo);
    void Rotate(float xAngle, float yAngle, float zAngle) { Rotate(Vector3{xAngle, yAngle, zAngle}, Space::Self); }
    void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo)
    {
        Rotate(Vector3{xAngle, yAngle, zAngle}, relativeTo);
    }
    // Axis and angle, not Euler angles. Space is an enum class and doesn't convert to float, so
    // Rotate(v, Space::World) cannot land here, but Rotate(v, 1) does and means an angle of 1, not
    // Self.
    void Rotate(Vector3 axis, float angle) { Rotate(axis, angle, Space::Self); }
    void Rotate(Vector3 axis, float angle, Space relativeTo);

    Enumerator* GetEnumerator() { return Enumerator::New(this); }
};

void RegisterSpace(script::ImageBuilder& image);
void RegisterTransform(script::ImageBuilder& image);
} // namespace ZazavEngine
