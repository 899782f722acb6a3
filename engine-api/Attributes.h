#pragma once

// The engine assembly's attribute classes that scripts, the engine's
// serialization and editor-facing code read. They carry metadata only: each
// constructor runs its base constructor and stores its arguments. The
// runtime makes the objects when a type or member is asked for its
// attributes; New() makes one with arguments for ClassBuilder::Attribute.
//
// Sections: bases / inspector attributes / engine markers / serialization and
// scripting markers.

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
// System.Attribute, the runtime's attribute base.
script::Class* AttributeBaseClass();

// ---------------------------------------------------------------------------
// Bases

// ZazavEngine.PropertyAttribute: the base of field-drawing attributes.
class PropertyAttribute : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

// ---------------------------------------------------------------------------
// Inspector attributes

class HeaderAttribute : public PropertyAttribute
{
public:
    script::String* header = nullptr;
    void Construct(script::String* text) { header = text; }
    static HeaderAttribute* New(const char* text);
};

class HelpURLAttribute : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    script::String* m_Url = nullptr;
    void Construct(script::String* url) { m_Url = url; }
    script::String* get_URL() const { return m_Url; }
    static HelpURLAttribute* New(const char* url);
};

class TooltipAttribute : public PropertyAttribute
{
public:
    script::String* tooltip = nullptr;
    void Construct(script::String* text) { tooltip = text; }
    static TooltipAttribute* New(const char* text);
};

class TextAreaAttribute : public PropertyAttribute
{
public:
    int32_t minLines = 0;
    int32_t maxLines = 0;
    void Construct(int32_t minimum, int32_t maximum)
    {
        minLines = minimum;
        maxLines = maximum;
    }
    static TextAreaAttribute* New(int32_t minimum, int32_t maximum);
};

// Vertical space before a field in the inspector: 8 by default.
class SpaceAttribute : public PropertyAttribute
{
public:
    static constexpr float kDefaultHeight = 8.0f;
    float height = 0.0f;
    void Construct() { height = kDefaultHeight; }
    void ConstructHeight(float value) { height = value; }
    static SpaceAttribute* New();
    static SpaceAttribute* New(float value);
};

// Marks a serialized field as hidden from inspection.
class HideInInspector : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

// ---------------------------------------------------------------------------
// Engine markers

// On an image-effect method: apply the effect after opaque geometry.
class ImageEffectOpaque : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};
// On an image-effect method: the effect converts to low dynamic range.
class ImageEffectTransformsToLDR : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};
class PreferBinarySerialization : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};
// One alignment value, 1 unless set.
class LayoutAlignmentAttribute : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    int32_t alignment = 0;
    void Construct() { alignment = 1; }
    int32_t get_alignment() const { return alignment; }
    void set_alignment(int32_t value) { alignment = value; }
};
// The component types a component needs beside it; the constructor sets the first.
class RequireComponent : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    script::Object* m_Type0 = nullptr; // System.Type objects
    script::Object* m_Type1 = nullptr;
    script::Object* m_Type2 = nullptr;
    void Construct(script::Object* requiredComponent) { m_Type0 = requiredComponent; }
    static RequireComponent* New(script::Object* requiredComponent);
};
class ThreadSafeAttribute : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

// ---------------------------------------------------------------------------
// Serialization and scripting markers (the engine finds the first three by
// name when it serializes script fields)

class FormerlySerializedAsAttribute : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    script::String* m_oldName = nullptr;
    void Construct(script::String* oldName) { m_oldName = oldName; }
    script::String* get_oldName() const { return m_oldName; }
    static FormerlySerializedAsAttribute* New(const char* oldName);
};
class SerializeField : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};
class SerializePrivateVariables : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};
class NamespaceMovedAttribute : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    script::String* m_Name = nullptr;
    void Construct(script::String* name) { m_Name = name; }
    void set_Name(script::String* value) { m_Name = value; }
};
class CodeMarkerAttribute : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};
class NativeNameAttribute : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    script::String* m_Name = nullptr;
    bool m_Flag = false; // one byte
    void Construct(script::String* name) { m_Name = name; }
    void set_Name(script::String* value) { m_Name = value; }
    void set_Flag(bool value) { m_Flag = value; }
};
class UsedMarkerAttribute : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};
class ComponentMarkerAttribute : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};
class WritableMarkerAttribute : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

void RegisterPropertyAttribute(script::ImageBuilder& image);
void RegisterHeaderAttribute(script::ImageBuilder& image);
void RegisterHelpURLAttribute(script::ImageBuilder& image);
void RegisterHideInInspector(script::ImageBuilder& image);
void RegisterTooltipAttribute(script::ImageBuilder& image);
void RegisterTextAreaAttribute(script::ImageBuilder& image);
void RegisterSpaceAttribute(script::ImageBuilder& image);
void RegisterImageEffectOpaque(script::ImageBuilder& image);
void RegisterImageEffectTransformsToLDR(script::ImageBuilder& image);
void RegisterPreferBinarySerialization(script::ImageBuilder& image);
void RegisterLayoutAlignmentAttribute(script::ImageBuilder& image);
void RegisterRequireComponent(script::ImageBuilder& image);
void RegisterThreadSafeAttribute(script::ImageBuilder& image);
void RegisterFormerlySerializedAsAttribute(script::ImageBuilder& image);
void RegisterSerializeField(script::ImageBuilder& image);
void RegisterSerializePrivateVariables(script::ImageBuilder& image);
void RegisterNamespaceMovedAttribute(script::ImageBuilder& image);
void RegisterCodeMarkerAttribute(script::ImageBuilder& image);
void RegisterNativeNameAttribute(script::ImageBuilder& image);
void RegisterUsedMarkerAttribute(script::ImageBuilder& image);
void RegisterComponentMarkerAttribute(script::ImageBuilder& image);
void RegisterWritableMarkerAttribute(script::ImageBuilder& image);
} // namespace ZazavEngine
