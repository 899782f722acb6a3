#pragma once

// The managed classes of the engine types built so far, with their parents;
// their members come with their bindings. Also the attribute classes the
// engine asks about and ZazavEngine.AttributeHelperEngine, which answers the
// engine's attribute queries about a script class by reflection.

#include "engine-api/Behaviour.h"
#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Object.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace script
{
class ImageBuilder;
class Array;
} // namespace script

namespace ZazavEngine
{
class TextAsset;
#define ZZ_TEXTASSET_INTERNAL_CALLS(ICALL)                                                                             \
    ICALL(s_get_text, "ZazavEngine.TextAsset::get_text()", script::String*(TextAsset*))                                \
    ICALL(s_get_bytes, "ZazavEngine.TextAsset::get_bytes()", script::ArrayOf<uint8_t>(TextAsset*))

class TextAsset : public Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_TEXTASSET_INTERNAL_CALLS)
    script::String* get_text() { return s_get_text(this); }
    script::ArrayOf<uint8_t> get_bytes() { return s_get_bytes(this); }
    script::String* ToString() { return get_text(); }
};

// Attributes (base System.Attribute).
class OneComponentPerObject : public script::Object
{
};
class RequiredComponents : public script::Object
{
public:
    script::Object* firstType = nullptr; // System.Type objects, each may be null
    script::Object* secondType = nullptr;
    script::Object* thirdType = nullptr;
};
class RunInEditMode : public script::Object
{
};
class DefaultExecutionOrder : public script::Object
{
public:
    int32_t get_order() { return order; }
    int32_t order = 0;
};
class AssemblyIsEditorAssembly : public script::Object
{
public:
    void Construct() {}
};
class ComponentMenuAttribute : public script::Object
{
public:
    void Construct(script::String* path) { Construct(path, 0); }
    void Construct(script::String* path, int32_t menuOrder)
    {
        menuPath = path;
        order = menuOrder;
    }
    script::String* menuPath = nullptr;
    int32_t order = 0;
};

class AttributeHelperEngine : public script::Object
{
public:
    static script::Object* GetParentTypeDisallowingMultipleInclusion(script::Object* type);
    static script::Array* GetRequiredComponents(script::Object* type);
    static bool CheckIsEditorScript(script::Object* type);
    static int32_t GetDefaultExecutionOrderFor(script::Object* type);
    // The class's first attribute of type T, inherited ones included, or null.
    template <class T> static T* GetCustomAttributeOfType(script::Object* klass)
    {
        script::Array* attributes =
            script::ClassGetCustomAttributes(script::ClassFromSystemType(klass), script::ClassOf<T>(), true);
        if (script::ArrayLength(attributes) == 0)
            return nullptr;
        return engine_api::CastTo<T>(script::ArrayGetReference(attributes, 0));
    }
};

// The registrar of this file's classes, in the order parents need.
void RegisterCommonClasses(script::ImageBuilder& image);
} // namespace ZazavEngine
