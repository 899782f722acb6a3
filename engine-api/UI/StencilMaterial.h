#pragma once

// ZazavEngine.UI.StencilMaterial: the shared, counted copies of a material
// set up to write or test the stencil buffer. One variant serves every
// caller with the same base and settings; each Add that returns a variant
// counts one user and the variant is destroyed when the last gives it back.
// The stencil settings are material properties the UI shaders declare
// (kStencil... below); a base whose shader lacks one is used as it is.
//
// The cache is a static list of the class (rooted), scanned in insertion
// order.

#include <cstdint>

#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Material;
}

namespace ZazavEngine::Rendering
{
// The engine's stencil operations, comparisons and colour channels.
enum class StencilOp : int32_t
{
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementSaturate = 3,
    DecrementSaturate = 4,
    Invert = 5,
    IncrementWrap = 6,
    DecrementWrap = 7,
};

enum class CompareFunction : int32_t
{
    Disabled = 0,
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

enum class ColorWriteMask : int32_t
{
    Alpha = 1,
    Blue = 2,
    Green = 4,
    Red = 8,
    All = 15,
};
} // namespace ZazavEngine::Rendering

namespace ZazavEngine::UI
{
class StencilMaterialEntry : public script::Object
{
public:
    ZazavEngine::Material* baseMat = nullptr;
    ZazavEngine::Material* customMat = nullptr;
    int32_t count = 0;
    int32_t stencilId = 0;
    Rendering::StencilOp operation = Rendering::StencilOp::Keep;
    Rendering::CompareFunction compareFunction = Rendering::CompareFunction::Always;
    int32_t readMask = 0;
    int32_t writeMask = 0;
    bool useAlphaClip = false;
    Rendering::ColorWriteMask colorMask = Rendering::ColorWriteMask::All;
};

class StencilMaterial : public script::Object
{
public:
    // The properties and keyword of the UI shaders.
    static constexpr const char* kStencilRef = "_StencilRef";
    static constexpr const char* kStencilOp = "_StencilOp";
    static constexpr const char* kStencilComp = "_StencilComp";
    static constexpr const char* kStencilReadMask = "_StencilReadMask";
    static constexpr const char* kStencilWriteMask = "_StencilWriteMask";
    static constexpr const char* kColorMask = "_ColorMask";
    static constexpr const char* kAlphaClip = "_AlphaClip";
    static constexpr const char* kAlphaClipKeyword = "ZAZAV_UI_ALPHA_CLIP";
    // The warning: prefix, the material's name, suffix with the property.
    static constexpr const char* kMissingPrefix = "Material ";
    static constexpr const char* kMissingSuffix = " cannot be used for masking: its shader has no ";
    static constexpr const char* kMissingEnd = " property";
    static constexpr const char* kObsoleteAdd = "Use Material.Add instead.";

    static script::List<StencilMaterialEntry*>* s_List;

    static script::List<StencilMaterialEntry*>* Entries();

    static ZazavEngine::Material* Add(ZazavEngine::Material* baseMat, int32_t stencilID, Rendering::StencilOp operation,
                                      Rendering::CompareFunction compareFunction, Rendering::ColorWriteMask colorWriteMask);
    static ZazavEngine::Material* Add(ZazavEngine::Material* baseMat, int32_t stencilID, Rendering::StencilOp operation,
                                      Rendering::CompareFunction compareFunction, Rendering::ColorWriteMask colorWriteMask,
                                      int32_t readMask, int32_t writeMask);
    // Obsolete: none.
    static ZazavEngine::Material* Add(ZazavEngine::Material* baseMat, int32_t stencilID);
    static void Remove(ZazavEngine::Material* customMat);
    static void ClearAll();
};

void RegisterStencilMaterial(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
