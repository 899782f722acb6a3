/*
 * Builds attribute objects from C++ values and registers the attribute classes with the script
 * runtime. Each New function allocates an object and then runs the matching Construct method,
 * which is also what the registered .ctor calls, so attributes made from C++ and from script
 * metadata are filled in the same way. Drawing attributes have PropertyAttribute as parent and the
 * others take System.Attribute directly. Many classes are pure markers, registered with a name and
 * a parent only.
 */
#include "engine-api/Attributes.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// Constructors carry both special-name flags, as the CLI metadata rules require for a method
// called .ctor.
constexpr uint32_t kCtor =
    script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
// For property setters registered through Method instead of Property, where the accessor flags
// have to be given by hand. It differs from kCtor only in lacking the runtime special-name flag.
constexpr uint32_t kAccessor = script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName;

script::String* Text(const char* utf8)
{
    // Null stays null, so an attribute made without text holds no string and StringNew is not
    // called.
    return utf8 != nullptr ? script::StringNew(utf8) : nullptr;
}
} // namespace

// System.Attribute belongs to the core library and has no C++ type here, so it is found by name.
// The C++ classes that use it as parent derive from script::Object, and only the registration
// makes them attributes to scripts.
script::Class* AttributeBaseClass()
{
    return script::ClassFromName(script::GetCorlib(), "System", "Attribute");
}

HeaderAttribute* HeaderAttribute::New(const char* text)
{
    auto* a = script::New<HeaderAttribute>();
    // Allocation alone does not set the argument; Construct is the script constructor's body and
    // must follow, here and in the other New functions.
    a->Construct(Text(text));
    return a;
}
HelpURLAttribute* HelpURLAttribute::New(const char* url)
{
    auto* a = script::New<HelpURLAttribute>();
    a->Construct(Text(url));
    return a;
}
TooltipAttribute* TooltipAttribute::New(const char* text)
{
    auto* a = script::New<TooltipAttribute>();
    a->Construct(Text(text));
    return a;
}
// Stores both limits as given, with no check that the minimum is below the maximum.
TextAreaAttribute* TextAreaAttribute::New(int32_t minimum, int32_t maximum)
{
    auto* a = script::New<TextAreaAttribute>();
    a->Construct(minimum, maximum);
    return a;
}
SpaceAttribute* SpaceAttribute::New()
{
    auto* a = script::New<SpaceAttribute>();
    // Sets the height to kDefaultHeight, so New() gives 8 while New(20) gives 20. Without this
    // call the field would keep its initial 0.
    a->Construct();
    return a;
}
SpaceAttribute* SpaceAttribute::New(float value)
{
    auto* a = script::New<SpaceAttribute>();
    // The value is kept as passed, including 0 or a negative height.
    a->ConstructHeight(value);
    return a;
}
RequireComponent* RequireComponent::New(script::Object* requiredComponent)
{
    auto* a = script::New<RequireComponent>();
    // Fills m_Type0 only; m_Type1 and m_Type2 stay null.
    a->Construct(requiredComponent);
    return a;
}
FormerlySerializedAsAttribute* FormerlySerializedAsAttribute::New(const char* oldName)
{
    auto* a = script::New<FormerlySerializedAsAttribute>();
    a->Construct(Text(oldName));
    return a;
}

void RegisterPropertyAttribute(script::ImageBuilder& image)
{
    // Abstract, so scripts can derive from it but not create one. The header, tooltip, text area
    // and space attributes name it as their parent.
    image.Class<PropertyAttribute>("ZazavEngine", "PropertyAttribute").Parent(AttributeBaseClass()).Abstract();
}

void RegisterHeaderAttribute(script::ImageBuilder& image)
{
    image.Class<HeaderAttribute>("ZazavEngine", "HeaderAttribute")
        .Parent<PropertyAttribute>()
        .Field("header", &HeaderAttribute::header)
        .Method(".ctor", &HeaderAttribute::Construct, kCtor);
}

void RegisterHelpURLAttribute(script::ImageBuilder& image)
{
    // The field is init-only and visible to derived classes; other scripts read it through URL,
    // which has no setter.
    image.Class<HelpURLAttribute>("ZazavEngine", "HelpURLAttribute")
        .Parent(AttributeBaseClass())
        .Field("m_Url", &HelpURLAttribute::m_Url, script::kFieldInitOnly | script::kFieldFamily)
        .Method(".ctor", &HelpURLAttribute::Construct, kCtor)
        .Property("URL", &HelpURLAttribute::get_URL);
}

void RegisterHideInInspector(script::ImageBuilder& image)
{
    image.Class<HideInInspector>("ZazavEngine", "HideInInspector").Parent(AttributeBaseClass());
}

void RegisterTooltipAttribute(script::ImageBuilder& image)
{
    image.Class<TooltipAttribute>("ZazavEngine", "TooltipAttribute")
        .Parent<PropertyAttribute>()
        .Field("tooltip", &TooltipAttribute::tooltip, script::kFieldPublic | script::kFieldInitOnly)
        .Method(".ctor", &TooltipAttribute::Construct, kCtor);
}

void RegisterTextAreaAttribute(script::ImageBuilder& image)
{
    // Both limits are init-only, so scripts can set them only through the constructor.
    image.Class<TextAreaAttribute>("ZazavEngine", "TextAreaAttribute")
        .Parent<PropertyAttribute>()
        .Field("minLines", &TextAreaAttribute::minLines, script::kFieldPublic | script::kFieldInitOnly)
        .Field("maxLines", &TextAreaAttribute::maxLines, script::kFieldPublic | script::kFieldInitOnly)
        .Method(".ctor", &TextAreaAttribute::Construct, kCtor);
}

void RegisterSpaceAttribute(script::ImageBuilder& image)
{
    // Registers two constructors: the one without parameters uses the default height, and the one
    // taking a float uses the caller's value. Constructor is used for the first and an explicit
    // .ctor entry for the second.
    image.Class<SpaceAttribute>("ZazavEngine", "SpaceAttribute")
        .Parent<PropertyAttribute>()
        .Field("height", &SpaceAttribute::height, script::kFieldPublic | script::kFieldInitOnly)
        .Constructor(&SpaceAttribute::Construct)
        .Method(".ctor", &SpaceAttribute::ConstructHeight, kCtor);
}

void RegisterImageEffectOpaque(script::ImageBuilder& image)
{
    image.Class<ImageEffectOpaque>("ZazavEngine", "ImageEffectOpaque").Parent(AttributeBaseClass());
}

void RegisterImageEffectTransformsToLDR(script::ImageBuilder& image)
{
    image.Class<ImageEffectTransformsToLDR>("ZazavEngine", "ImageEffectTransformsToLDR").Parent(AttributeBaseClass());
}

void RegisterPreferBinarySerialization(script::ImageBuilder& image)
{
    image.Class<PreferBinarySerialization>("ZazavEngine", "PreferBinarySerialization").Parent(AttributeBaseClass());
}

void RegisterLayoutAlignmentAttribute(script::ImageBuilder& image)
{
    // The private field and the public property share the name alignment. The constructor sets it
    // to 1, so an attribute that does not assign the property reads 1, not the field's initial 0.
    image.Class<LayoutAlignmentAttribute>("ZazavEngine", "LayoutAlignmentAttribute")
        .Parent(AttributeBaseClass())
        .Field("alignment", &LayoutAlignmentAttribute::alignment, script::kFieldPrivate)
        .Constructor(&LayoutAlignmentAttribute::Construct)
        .Property("alignment", &LayoutAlignmentAttribute::get_alignment, &LayoutAlignmentAttribute::set_alignment);
}

void RegisterRequireComponent(script::ImageBuilder& image)
{
    // One constructor with a single type is registered, but all three fields are, so code that
    // reads the attribute must expect null in the second and third.
    image.Class<RequireComponent>("ZazavEngine", "RequireComponent")
        .Parent(AttributeBaseClass())
        .Field("m_Type0", &RequireComponent::m_Type0)
        .Field("m_Type1", &RequireComponent::m_Type1)
        .Field("m_Type2", &RequireComponent::m_Type2)
        .Method(".ctor", &RequireComponent::Construct, kCtor);
}

void RegisterThreadSafeAttribute(script::ImageBuilder& image)
{
    image.Class<ThreadSafeAttribute>("ZazavEngine", "ThreadSafeAttribute").Parent(AttributeBaseClass());
}

void RegisterFormerlySerializedAsAttribute(script::ImageBuilder& image)
{
    // Lives in the ZazavEngine.Serialization namespace, unlike SerializeField. Code that looks
    // these classes up by name needs the right namespace for each.
    image.Class<FormerlySerializedAsAttribute>("ZazavEngine.Serialization", "FormerlySerializedAsAttribute")
        .Parent(AttributeBaseClass())
        .Field("m_oldName", &FormerlySerializedAsAttribute::m_oldName, script::kFieldPrivate)
        .Method(".ctor", &FormerlySerializedAsAttribute::Construct, kCtor)
        .Property("oldName", &FormerlySerializedAsAttribute::get_oldName);
}

void RegisterSerializeField(script::ImageBuilder& image)
{
    image.Class<SerializeField>("ZazavEngine", "SerializeField").Parent(AttributeBaseClass());
}

void RegisterSerializePrivateVariables(script::ImageBuilder& image)
{
    image.Class<SerializePrivateVariables>("ZazavEngine", "SerializePrivateVariables").Parent(AttributeBaseClass());
}

void RegisterNamespaceMovedAttribute(script::ImageBuilder& image)
{
    // The field name follows the C# compiler's pattern for an auto-property's storage, while the
    // C++ member is m_Name. Only the setter is registered, with no getter and no property entry.
    image.Class<NamespaceMovedAttribute>("ZazavEngine.Scripting", "NamespaceMovedAttribute")
        .Parent(AttributeBaseClass())
        .Field("<Name>k__BackingField", &NamespaceMovedAttribute::m_Name, script::kFieldPrivate)
        .Method(".ctor", &NamespaceMovedAttribute::Construct, kCtor)
        .Method("set_Name", &NamespaceMovedAttribute::set_Name, kAccessor);
}

void RegisterCodeMarkerAttribute(script::ImageBuilder& image)
{
    image.Class<CodeMarkerAttribute>("ZazavEngine.Scripting", "CodeMarkerAttribute").Parent(AttributeBaseClass());
}

void RegisterNativeNameAttribute(script::ImageBuilder& image)
{
    // The constructor sets the name alone, so the flag stays false until set_Flag runs. Both
    // fields use auto-property storage names, as in NamespaceMovedAttribute.
    image.Class<NativeNameAttribute>("ZazavEngine.Scripting", "NativeNameAttribute")
        .Parent(AttributeBaseClass())
        .Field("<Name>k__BackingField", &NativeNameAttribute::m_Name, script::kFieldPrivate)
        .Field("<Flag>k__BackingField", &NativeNameAttribute::m_Flag, script::kFieldPrivate)
        .Method(".ctor", &NativeNameAttribute::Construct, kCtor)
        .Method("set_Name", &NativeNameAttribute::set_Name, kAccessor)
        .Method("set_Flag", &NativeNameAttribute::set_Flag, kAccessor);
}

void RegisterUsedMarkerAttribute(script::ImageBuilder& image)
{
    image.Class<UsedMarkerAttribute>("ZazavEngine.Scripting", "UsedMarkerAttribute").Parent(AttributeBaseClass());
}

void RegisterComponentMarkerAttribute(script::ImageBuilder& image)
{
    image.Class<ComponentMarkerAttribute>("ZazavEngine", "ComponentMarkerAttribute").Parent(AttributeBaseClass());
}

void RegisterWritableMarkerAttribute(script::ImageBuilder& image)
{
    image.Class<WritableMarkerAttribute>("ZazavEngine", "WritableMarkerAttribute").Parent(AttributeBaseClass());
}
} // namespace ZazavEngine
