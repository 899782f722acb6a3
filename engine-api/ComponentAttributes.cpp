/*
 * Describes two attribute classes to the script runtime, both derived from System.Attribute, and
 * lets C++ code create the menu item one.
 */
#include "engine-api/ComponentAttributes.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// The two special-name flags are what mark a method named .ctor as a constructor in the runtime's
// metadata.
constexpr uint32_t kCtor =
    script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;

script::Class* AttributeBase()
{
    return script::ClassFromName(script::GetCorlib(), "System", "Attribute");
}
} // namespace

MethodMenuItemAttribute* MethodMenuItemAttribute::New(const char* text)
{
    // Construct is called by hand after the allocation; its one-argument form leaves validate
    // false and priority at 1000000.
    auto* a = script::New<MethodMenuItemAttribute>();
    a->Construct(script::StringNew(text));
    return a;
}

void RegisterMethodMenuItemAttribute(script::ImageBuilder& image)
{
    using A = MethodMenuItemAttribute;
    // The casts choose between the two overloads of Construct; ConstructWithValidate has a name of
    // its own and needs none.
    image.Class<A>("ZazavEngine", "MethodMenuItemAttribute")
        .Parent(AttributeBase())
        .Field("itemName", &A::itemName)
        .Field("validate", &A::validate)
        .Field("priority", &A::priority)
        .Method(".ctor", static_cast<void (A::*)(script::String*)>(&A::Construct), kCtor)
        .Method(".ctor", &A::ConstructWithValidate, kCtor)
        .Method(".ctor", static_cast<void (A::*)(script::String*, bool, int32_t)>(&A::Construct), kCtor);
}

void RegisterClassMarkerAttribute(script::ImageBuilder& image)
{
    image.Class<ClassMarkerAttribute>("ZazavEngine", "ClassMarkerAttribute")
        .Parent(AttributeBase())
        .Method(".ctor", &ClassMarkerAttribute::Construct, kCtor);
}
} // namespace ZazavEngine
