/*
 * Implements the value record that holds a navigation mode with four directional targets, and a
 * pair of helpers that choose between deferred and immediate destruction. Equality and hashing are
 * built to agree even when targets have been destroyed. Registration exposes both types to scripts
 * and keeps the older field names readable.
 */
#include "engine-api/UI/Navigation.h"

#include "engine-api/Application.h"
#include "engine-api/Attributes.h"
#include "engine-api/GameObject.h"
#include "engine-api/Object.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
namespace
{
// A destroyed target counts as none, so two different destroyed ones match.
bool Same(ZazavEngine::Object* a, ZazavEngine::Object* b)
{
    auto none = [](ZazavEngine::Object* o) { return ZazavEngine::Object::op_Equality(o, nullptr); };
    // If just one side is missing the result is false; the engine comparison runs only when a is
    // live.
    return none(a) ? none(b) : ZazavEngine::Object::op_Equality(a, b);
}

script::Object* Former(const char* name)
{
    return FormerlySerializedAsAttribute::New(name);
}
} // namespace

Navigation Navigation::get_defaultNavigation()
{
    // Only the mode is chosen here; the four targets keep the values a new record starts with.
    Navigation n;
    n.m_Mode = NavigationMode::Automatic;
    return n;
}

bool Navigation::Equals(const Navigation& other) const
{
    // Targets count in every mode, so two Automatic records with different up targets are unequal
    // even though both have the same mode.
    return m_Mode == other.m_Mode && Same(m_SelectOnUp, other.m_SelectOnUp) &&
           Same(m_SelectOnDown, other.m_SelectOnDown) && Same(m_SelectOnLeft, other.m_SelectOnLeft) &&
           Same(m_SelectOnRight, other.m_SelectOnRight);
}

// Equal records may hold different destroyed targets: only the mode hashes.
int32_t Navigation::GetHashCode() const
{
    // Records sharing a mode all collide, and Equals has to tell them apart.
    return int32_t(m_Mode);
}

void DestroyUtility::Destroy(ZazavEngine::Object* obj)
{
    if (ZazavEngine::Object::op_Equality(obj, nullptr))
        return;
    if (Application::get_isPlaying())
    {
        // Object::Destroy takes effect only at the end of the frame. Detaching first stops the
        // object from being found among its parent's children until then. A component is not
        // detached, since only it goes away and not its object.
        if (script::ObjectIsInstance(obj, script::ClassOf<GameObject>()))
            static_cast<GameObject*>(obj)->get_transform()->SetParent(nullptr);
        ZazavEngine::Object::Destroy(obj);
    }
    else
        ZazavEngine::Object::DestroyImmediate(obj);
}

void DestroyUtility::DestroyImmediate(ZazavEngine::Object* obj)
{
    if (ZazavEngine::Object::op_Equality(obj, nullptr))
        return;
    // Tests for the editor, not for play mode, so play mode inside the editor also destroys at
    // once. In a player the destruction is deferred, and callers there cannot count on the object
    // being gone on return.
    if (Application::get_isEditor())
        ZazavEngine::Object::DestroyImmediate(obj);
    else
        ZazavEngine::Object::Destroy(obj);
}

void RegisterNavigation(script::ImageBuilder& image)
{
    using N = Navigation;
    constexpr uint32_t kSerialized = script::kFieldPrivate;
    constexpr const char* kNs = "ZazavEngine.UI";
    script::ClassBuilder navigation = image.ValueType<N>(kNs, "Navigation");
    navigation.Serializable();
    // The numbers have to match the C++ NavigationMode values, because m_Mode holds the enum
    // directly.
    image.Enum<NavigationMode>(kNs, "Navigation/Mode")
        .Constant("None", 0)
        .Constant("Horizontal", 1)
        .Constant("Vertical", 2)
        .Constant("Automatic", 3)
        .Constant("Explicit", 4);
    // Each field is private but serialized, and also carries its earlier name, so data saved under
    // "mode" still loads into m_Mode. Removing such an attribute would drop that value from older
    // data.
    navigation.Field("m_Mode", &N::m_Mode, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("mode"); })
        .Field("m_SelectOnUp", &N::m_SelectOnUp, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("selectOnUp"); })
        .Field("m_SelectOnDown", &N::m_SelectOnDown, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("selectOnDown"); })
        .Field("m_SelectOnLeft", &N::m_SelectOnLeft, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("selectOnLeft"); })
        .Field("m_SelectOnRight", &N::m_SelectOnRight, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>([]() { return Former("selectOnRight"); })
        .Property("mode", &N::get_mode, &N::set_mode)
        .Property("selectOnUp", &N::get_selectOnUp, &N::set_selectOnUp)
        .Property("selectOnDown", &N::get_selectOnDown, &N::set_selectOnDown)
        .Property("selectOnLeft", &N::get_selectOnLeft, &N::set_selectOnLeft)
        .Property("selectOnRight", &N::get_selectOnRight, &N::set_selectOnRight)
        .Property("defaultNavigation", &N::get_defaultNavigation)
        .Method("Equals", &N::Equals)
        .Method("GetHashCode", &N::GetHashCode);
    image.Class<DestroyUtility>(kNs, "DestroyUtility")
        .Method("Destroy", &DestroyUtility::Destroy)
        .Method("DestroyImmediate", &DestroyUtility::DestroyImmediate);
}
} // namespace ZazavEngine::UI
