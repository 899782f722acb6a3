/*
 * Builds 32-bit masks from layer names and describes four script-visible types to the runtime
 * image. GetMask resolves each name through NameToLayer and merges the resulting bits. Each
 * Register function fills one class entry on the builder it receives, pairing managed member names
 * with C++ members, so the strings here must match what scripts bind to.
 */
#include "engine-api/LayerMask.h"

#include "engine-api/Random.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
int32_t LayerMask::GetMask(script::ArrayOf<script::String*> layerNames)
{
    if (!layerNames)
        script::RaiseArgumentNull("layerNames");
    // Stays 0 for an empty array or when no name resolves.
    int32_t mask = 0;
    for (int32_t i = 0; i < layerNames.Length(); ++i)
    {
        int32_t layer = NameToLayer(layerNames[i]);
        // Layers 0 and 5 give 1 | 32 = 33. The shift count is cut to 0..31, so a layer of 33 would
        // land on bit 1. -1 must be dropped first, since -1 & 31 is 31 and would set the top bit.
        // The unsigned 1 keeps a shift by 31 well defined.
        if (layer != -1)
            mask |= static_cast<int32_t>(1u << (layer & 31));
    }
    return mask;
}

void RegisterLayerMask(script::ImageBuilder& image)
{
    // Both conversions share the managed name op_Implicit and differ only in signature: mask to
    // int, then int to mask.
    image.ValueType<LayerMask>("ZazavEngine", "LayerMask")
        .Field("m_Mask", &LayerMask::m_Mask, script::kFieldPrivate)
        .Method("op_Implicit", &LayerMask::ToInt)
        .Method("op_Implicit", &LayerMask::FromInt)
        .Property("value", &LayerMask::get_value, &LayerMask::set_value)
        .Method(ZZ_MEMBER(LayerMask, NameToLayer))
        .Method(ZZ_MEMBER(LayerMask, GetMask));
}

void RegisterIntRange(script::ImageBuilder& image)
{
    image.ValueType<IntRange>("ZazavEngine", "IntRange")
        .Field(ZZ_MEMBER(IntRange, start))
        .Field(ZZ_MEMBER(IntRange, length))
        .Method(".ctor", &IntRange::New)
        .Property("end", &IntRange::get_end);
}

void RegisterValueRangeAttribute(script::ImageBuilder& image)
{
    image.Class<ValueRangeAttribute>("ZazavEngine", "ValueRangeAttribute")
        .Parent(script::ClassFromName(script::GetCorlib(), "System", "Attribute"))
        .Field(ZZ_MEMBER(ValueRangeAttribute, min))
        .Field(ZZ_MEMBER(ValueRangeAttribute, max))
        .Method(".ctor", &ValueRangeAttribute::Construct,
                script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName |
                    script::kMethodRTSpecialName);
}

void RegisterRandom(script::ImageBuilder& image)
{
    // Range is overloaded, so each cast picks the float or the int version.
    image.Class<Random>("ZazavEngine", "Random")
        .Sealed()
        .Method("get_value", &Random::get_value)
        .Method("Range", static_cast<float (*)(float, float)>(&Random::Range))
        .Method("Range", static_cast<int32_t (*)(int32_t, int32_t)>(&Random::Range))
        .Method(ZZ_MEMBER(Random, RandomRangeInt), script::kMethodPrivate | script::kMethodHideBySig)
        .Method(ZZ_MEMBER(Random, get_insideUnitSphere))
        .Method(ZZ_MEMBER(Random, get_insideUnitCircle))
        .Method(ZZ_MEMBER(Random, set_seed));
}
} // namespace ZazavEngine
