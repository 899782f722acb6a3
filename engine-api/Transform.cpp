#include "engine-api/Transform.h"

#include <cstring>

#include "engine-api/Debug.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
constexpr const char* kRectTransformParentWarning =
    "A rect transform's parent was set through the parent property; SetParent(parent, false) keeps its local "
    "placement and scale, which UI layouts usually expect.";

bool IsExactlyRectTransform(script::Object* o)
{
    script::Class* k = script::ObjectGetClass(o);
    return std::strcmp(script::ClassGetName(k), "RectTransform") == 0 &&
           std::strcmp(script::ClassGetNamespace(k), "ZazavEngine") == 0;
}
} // namespace

void Transform::set_parent(Transform* value)
{
    if (IsExactlyRectTransform(this))
        Debug::LogWarning(script::StringNew(kRectTransformParentWarning), this);
    s_set_parentInternal(this, value);
}

void Transform::Translate(Vector3 translation, Space relativeTo)
{
    Vector3 position = get_position();
    Vector3 delta = relativeTo == Space::World ? translation : TransformDirection(translation);
    position.x = position.x + delta.x;
    position.y = position.y + delta.y;
    position.z = position.z + delta.z;
    set_position(position);
}

void Transform::Rotate(Vector3 eulerAngles, Space relativeTo)
{
    Quaternion q = Quaternion::Euler(eulerAngles);
    if (relativeTo == Space::Self)
    {
        set_localRotation(Quaternion::op_Multiply(get_localRotation(), q));
        return;
    }
    Quaternion r1 = get_rotation();
    Quaternion r2 = get_rotation();
    Quaternion r3 = get_rotation();
    set_rotation(Quaternion::op_Multiply(r1, Quaternion::op_Multiply(Quaternion::op_Multiply(Quaternion::Inverse(r2), q), r3)));
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo)
{
    if (relativeTo == Space::Self)
        axis = TransformDirection(axis);
    RotateAroundInternal(axis, angle * 0.017453292f);
}

Transform::Enumerator* Transform::Enumerator::New(Transform* outer)
{
    auto* e = script::New<Enumerator>();
    e->Construct(outer);
    return e;
}

script::Object* Transform::Enumerator::get_Current()
{
    if (outer == nullptr)
        script::RaiseNullReference(nullptr);
    return outer->GetChild(currentIndex);
}

bool Transform::Enumerator::MoveNext()
{
    if (outer == nullptr)
        script::RaiseNullReference(nullptr);
    int32_t count = outer->get_childCount();
    return ++currentIndex < count;
}

void RegisterSpace(script::ImageBuilder& image)
{
    image.Enum<Space>("ZazavEngine", "Space").Constant("World", 0).Constant("Self", 1);
}

void RegisterTransform(script::ImageBuilder& image)
{
    using T = Transform;
    script::Class* enumerable = script::ClassFromName(script::GetCorlib(), "System.Collections", "IEnumerable");
    script::Class* enumerator = script::ClassFromName(script::GetCorlib(), "System.Collections", "IEnumerator");
    script::ClassBuilder transform = image.Class<T>("ZazavEngine", "Transform").Parent<Component>();
    if (enumerable != nullptr)
        transform.Implements(enumerable);
    using E = T::Enumerator;
    script::ClassBuilder nested = image.Class<E>("ZazavEngine", "Transform/Enumerator").Sealed();
    if (enumerator != nullptr)
        nested.Implements(enumerator);
    nested.Field("outer", &E::outer, script::kFieldPrivate)
        .Field("currentIndex", &E::currentIndex, script::kFieldPrivate)
        .Method(".ctor", &E::Construct,
                script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName |
                    script::kMethodRTSpecialName)
        .Property("Current", &E::get_Current)
        .VirtualMethod("MoveNext", &E::MoveNext)
        .VirtualMethod("Reset", &E::Reset);
    transform.Property("position", &T::get_position, &T::set_position)
        .Property("localPosition", &T::get_localPosition, &T::set_localPosition)
        .Property("eulerAngles", &T::get_eulerAngles, &T::set_eulerAngles)
        .Property("localEulerAngles", &T::get_localEulerAngles, &T::set_localEulerAngles)
        .Property("right", &T::get_right)
        .Property("up", &T::get_up)
        .Property("forward", &T::get_forward)
        .Property("rotation", &T::get_rotation, &T::set_rotation)
        .Property("localRotation", &T::get_localRotation, &T::set_localRotation)
        .Property("localScale", &T::get_localScale, &T::set_localScale)
        .Property("parent", &T::get_parent, &T::set_parent)
        .Method("SetParent", static_cast<void (T::*)(Transform*)>(&T::SetParent))
        .Method("SetParent", static_cast<void (T::*)(Transform*, bool)>(&T::SetParent))
        .Property("worldToLocalMatrix", &T::get_worldToLocalMatrix)
        .Property("localToWorldMatrix", &T::get_localToWorldMatrix)
        .Method("Translate", static_cast<void (T::*)(Vector3)>(&T::Translate))
        .Method("Translate", static_cast<void (T::*)(Vector3, Space)>(&T::Translate))
        .Method("Rotate", static_cast<void (T::*)(Vector3)>(&T::Rotate))
        .Method("Rotate", static_cast<void (T::*)(Vector3, Space)>(&T::Rotate))
        .Method("Rotate", static_cast<void (T::*)(float, float, float)>(&T::Rotate))
        .Method("Rotate", static_cast<void (T::*)(float, float, float, Space)>(&T::Rotate))
        .Method("Rotate", static_cast<void (T::*)(Vector3, float)>(&T::Rotate))
        .Method("Rotate", static_cast<void (T::*)(Vector3, float, Space)>(&T::Rotate))
        .Method("RotateAroundInternal", &T::RotateAroundInternal, script::kMethodPrivate | script::kMethodHideBySig)
        .Method("LookAt", &T::LookAt)
        .Method("TransformDirection", &T::TransformDirection)
        .Method("InverseTransformDirection", &T::InverseTransformDirection)
        .Method("TransformPoint", static_cast<Vector3 (T::*)(Vector3)>(&T::TransformPoint))
        .Method("TransformPoint", static_cast<Vector3 (T::*)(float, float, float)>(&T::TransformPoint))
        .Method("InverseTransformPoint", &T::InverseTransformPoint)
        .Property("root", &T::get_root)
        .Property("childCount", &T::get_childCount)
        .Method("DetachChildren", &T::DetachChildren)
        .Method("SetAsFirstSibling", &T::SetAsFirstSibling)
        .Method("SetAsLastSibling", &T::SetAsLastSibling)
        .Method("Find", &T::Find)
        .Property("lossyScale", &T::get_lossyScale)
        .Method("IsChildOf", &T::IsChildOf)
        .Property("hasChanged", &T::get_hasChanged, &T::set_hasChanged)
        .Method("FindChild", &T::FindChildByPath)
        .VirtualMethod("GetEnumerator", &T::GetEnumerator)
        .Method("GetChild", &T::GetChild);
}
} // namespace ZazavEngine
