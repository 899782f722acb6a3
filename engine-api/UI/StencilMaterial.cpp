/*
 * Hands out one shared material variant for each combination of base material and stencil
 * settings. Add gives the base itself back when there is nothing to set up or its shader lacks a
 * property; otherwise it raises the count of a matching entry or builds and lists a new one.
 * Remove lowers that count and destroys the variant at zero, so every Add that returned a variant
 * needs one Remove. ClearAll drops everything whatever the counts say.
 */
#include "engine-api/UI/StencilMaterial.h"

#include <string>

#include "engine-api/Debug.h"
#include "engine-api/HideFlags.h"
#include "engine-api/Material.h"
#include "engine-api/UI/EventText.h"
#include "engine-api/UI/Navigation.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
script::List<StencilMaterialEntry*>* StencilMaterial::s_List = nullptr;

namespace
{
using Rendering::ColorWriteMask;
using Rendering::CompareFunction;
using Rendering::StencilOp;

constexpr int32_t kDontSaveAndHide = 61;

// Compares through the engine's operator, so materials match by the engine's idea of identity and
// of null, not by the bare pointer.
bool Same(ZazavEngine::Object* a, ZazavEngine::Object* b)
{
    return ZazavEngine::Object::op_Equality(a, b);
}

std::string NameOf(ZazavEngine::Material* m)
{
    return EventSystems::event_text::Of(m->get_name());
}

script::String* S(const char* text)
{
    return script::StringNew(text);
}
} // namespace

// The list is created on first use, so callers go through here and not through s_List, which is
// null until then.
script::List<StencilMaterialEntry*>* StencilMaterial::Entries()
{
    if (s_List == nullptr)
        s_List = script::List<StencilMaterialEntry*>::New();
    return s_List;
}

// Uses 255 for both masks, so that all eight low bits are read and written.
ZazavEngine::Material* StencilMaterial::Add(ZazavEngine::Material* baseMat, int32_t stencilID, StencilOp operation,
                                            CompareFunction compareFunction, ColorWriteMask colorWriteMask)
{
    return Add(baseMat, stencilID, operation, compareFunction, colorWriteMask, 255, 255);
}

ZazavEngine::Material* StencilMaterial::Add(ZazavEngine::Material*, int32_t)
{
    return nullptr;
}

ZazavEngine::Material* StencilMaterial::Add(ZazavEngine::Material* baseMat, int32_t stencilID, StencilOp operation,
                                            CompareFunction compareFunction, ColorWriteMask colorWriteMask,
                                            int32_t readMask, int32_t writeMask)
{
    // Stencil id 0 with a restricted colour mask still goes on to get a variant, because the
    // colour mask is itself a setting to apply. A base returned from here or from the property
    // check below has no entry and is not counted.
    if ((stencilID <= 0 && colorWriteMask == ColorWriteMask::All) || Same(baseMat, nullptr))
        return baseMat;
    // All six properties are checked before anything is created, so a failure leaves the cache
    // unchanged. The first one missing is the one named in the warning.
    for (const char* property :
         {kStencilRef, kStencilOp, kStencilComp, kStencilReadMask, kStencilWriteMask, kColorMask})
        if (!baseMat->HasProperty(S(property)))
        {
            const std::string text = kMissingPrefix + NameOf(baseMat) + kMissingSuffix + property + kMissingEnd;
            Debug::LogWarning(S(text.c_str()), baseMat);
            return baseMat;
        }

    script::List<StencilMaterialEntry*>* list = Entries();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        StencilMaterialEntry* e = list->get_Item(i);
        // useAlphaClip is not compared, because it follows from operation and writeMask, which
        // are. Any new setting that changes the variant has to be added here, or callers with
        // different settings would share one material.
        if (Same(e->baseMat, baseMat) && e->stencilId == stencilID && e->operation == operation &&
            e->compareFunction == compareFunction && e->readMask == readMask && e->writeMask == writeMask &&
            e->colorMask == colorWriteMask)
        {
            // A hit returns the variant as it was built; it is not refreshed from the base.
            ++e->count;
            return e->customMat;
        }
    }

    auto* e = script::New<StencilMaterialEntry>();
    e->count = 1;
    e->baseMat = baseMat;
    auto* variant = script::New<ZazavEngine::Material>();
    variant->ConstructWithMaterial(baseMat);
    e->customMat = variant;
    variant->set_hideFlags(HideFlags(kDontSaveAndHide));
    e->stencilId = stencilID;
    e->operation = operation;
    e->compareFunction = compareFunction;
    e->readMask = readMask;
    e->writeMask = writeMask;
    e->colorMask = colorWriteMask;
    // Clipping is wanted only when the draw can change the stencil buffer: Replace with write mask
    // 255 turns it on, while Keep, or Replace with write mask 0, leaves it off.
    e->useAlphaClip = operation != StencilOp::Keep && writeMask > 0;

    // For a base named Default with id 1, Replace, Always, masks 255 and all colours this gives
    // "Stencil 1 op 2 comp 8 write 255 read 255 colour 15 clip on (Default)".
    const std::string name = "Stencil " + std::to_string(stencilID) + " op " + std::to_string(int32_t(operation)) +
                             " comp " + std::to_string(int32_t(compareFunction)) + " write " +
                             std::to_string(writeMask) + " read " + std::to_string(readMask) + " colour " +
                             std::to_string(int32_t(colorWriteMask)) + " clip " + (e->useAlphaClip ? "on" : "off") +
                             " (" + NameOf(baseMat) + ")";
    variant->set_name(S(name.c_str()));

    variant->SetInt(S(kStencilRef), stencilID);
    variant->SetInt(S(kStencilOp), int32_t(operation));
    variant->SetInt(S(kStencilComp), int32_t(compareFunction));
    variant->SetInt(S(kStencilReadMask), readMask);
    variant->SetInt(S(kStencilWriteMask), writeMask);
    variant->SetInt(S(kColorMask), int32_t(colorWriteMask));
    // Unlike the six properties checked above, this one is optional, so a shader without it still
    // gets a variant.
    if (variant->HasProperty(S(kAlphaClip)))
        variant->SetInt(S(kAlphaClip), e->useAlphaClip ? 1 : 0);
    // Set in both directions, since the copy may have taken over the keyword's state from the
    // base.
    if (e->useAlphaClip)
        variant->EnableKeyword(S(kAlphaClipKeyword));
    else
        variant->DisableKeyword(S(kAlphaClipKeyword));

    list->Add(e);
    return variant;
}

// A material that is not in the list, such as a base that Add gave back unchanged, falls through
// the loop without effect. After two Adds with equal settings the first Remove takes the count
// from 2 to 1 and the second destroys the variant.
void StencilMaterial::Remove(ZazavEngine::Material* customMat)
{
    if (customMat == nullptr)
        return;
    script::List<StencilMaterialEntry*>* list = Entries();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        StencilMaterialEntry* e = list->get_Item(i);
        if (!Same(e->customMat, customMat))
            continue;
        if (--e->count == 0)
        {
            DestroyUtility::DestroyImmediate(e->customMat);
            e->baseMat = nullptr;
            // Removing during the scan is harmless to the index because the method returns right
            // after.
            list->RemoveAt(i);
        }
        return;
    }
}

// Variants are destroyed even if their count is above zero, so users must not go on drawing with
// them. The list object itself is kept for later Adds.
void StencilMaterial::ClearAll()
{
    script::List<StencilMaterialEntry*>* list = Entries();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        StencilMaterialEntry* e = list->get_Item(i);
        DestroyUtility::DestroyImmediate(e->customMat);
        e->baseMat = nullptr;
    }
    list->Clear();
}

void RegisterStencilMaterial(script::ImageBuilder& image)
{
    using E = StencilMaterialEntry;
    using M = StencilMaterial;
    image.Enum<StencilOp>("ZazavEngine.Rendering", "StencilOp")
        .Constant("Keep", 0)
        .Constant("Zero", 1)
        .Constant("Replace", 2)
        .Constant("IncrementSaturate", 3)
        .Constant("DecrementSaturate", 4)
        .Constant("Invert", 5)
        .Constant("IncrementWrap", 6)
        .Constant("DecrementWrap", 7);
    image.Enum<CompareFunction>("ZazavEngine.Rendering", "CompareFunction")
        .Constant("Disabled", 0)
        .Constant("Never", 1)
        .Constant("Less", 2)
        .Constant("Equal", 3)
        .Constant("LessEqual", 4)
        .Constant("Greater", 5)
        .Constant("NotEqual", 6)
        .Constant("GreaterEqual", 7)
        .Constant("Always", 8);
    // The channels are single bits that can be combined; All is 8 + 4 + 2 + 1 = 15.
    image.Enum<ColorWriteMask>("ZazavEngine.Rendering", "ColorWriteMask")
        .Constant("Alpha", 1)
        .Constant("Blue", 2)
        .Constant("Green", 4)
        .Constant("Red", 8)
        .Constant("All", 15);
    // The outer class is registered before MatEntry, which is nested in it by name; its members
    // follow once the entry type exists.
    script::ClassBuilder material = image.Class<M>("ZazavEngine.UI", "StencilMaterial");
    image.Class<E>("ZazavEngine.UI", "StencilMaterial/MatEntry")
        .Field("baseMat", &E::baseMat)
        .Field("customMat", &E::customMat)
        .Field("count", &E::count)
        .Field("stencilId", &E::stencilId)
        .Field("operation", &E::operation)
        .Field("compareFunction", &E::compareFunction)
        .Field("readMask", &E::readMask)
        .Field("writeMask", &E::writeMask)
        .Field("useAlphaClip", &E::useAlphaClip)
        .Field("colorMask", &E::colorMask);
    // Add has three overloads, so each cast picks the one to register. The two-argument form stays
    // visible to scripts but is marked obsolete.
    material.Static("m_List", &M::s_List, script::kFieldPrivate | script::kFieldStatic)
        .Method("Add", static_cast<ZazavEngine::Material* (*)(ZazavEngine::Material*, int32_t)>(&M::Add))
        .Attribute<script::ObsoleteAttribute>(
            []() -> script::Object* { return script::ObsoleteAttribute::New(StencilMaterial::kObsoleteAdd, true); })
        .Method("Add", static_cast<ZazavEngine::Material* (*)(ZazavEngine::Material*, int32_t, StencilOp,
                                                              CompareFunction, ColorWriteMask)>(&M::Add))
        .Method("Add", static_cast<ZazavEngine::Material* (*)(ZazavEngine::Material*, int32_t, StencilOp,
                                                              CompareFunction, ColorWriteMask, int32_t, int32_t)>(
                           &M::Add))
        .Method("Remove", &M::Remove)
        .Method("ClearAll", &M::ClearAll);
}
} // namespace ZazavEngine::UI
