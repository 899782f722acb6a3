#pragma once

// ZazavEngine.LayerMask (bit n: layer n), ZazavEngine.IntRange (start and
// length) and ZazavEngine.ValueRangeAttribute (a float range for a field).

#include <cstdint>

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
#define ZZ_LAYERMASK_INTERNAL_CALLS(ICALL)                                                                             \
    ICALL(s_NameToLayer, "ZazavEngine.LayerMask::NameToLayer(System.String)", int32_t(script::String*))

struct LayerMask
{
    int32_t m_Mask;

    ZZ_INTERNAL_CALLS(ZZ_LAYERMASK_INTERNAL_CALLS)

    static LayerMask FromInt(int32_t v) { return LayerMask{v}; }
    static int32_t ToInt(LayerMask mask) { return mask.m_Mask; }
    int32_t get_value() const { return m_Mask; }
    void set_value(int32_t v) { m_Mask = v; }
    // The layer a name has in the project's settings, -1 for none.
    static int32_t NameToLayer(script::String* layerName) { return s_NameToLayer(layerName); }
    // Unknown names are skipped; a null array raises the argument-null error.
    static int32_t GetMask(script::ArrayOf<script::String*> layerNames);
};

struct IntRange
{
    int32_t start;
    int32_t length;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    static IntRange New(int32_t start, int32_t length) { return IntRange{start, length}; }
    int32_t get_end() const
    {
        return static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(length));
    }
};

// Applied by the engine to serialized fields of game classes; no behaviour.
class ValueRangeAttribute : public script::Object
{
public:
    float min = 0.0f;
    float max = 0.0f;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    void Construct(float minValue, float maxValue)
    {
        min = minValue;
        max = maxValue;
    }
};

void RegisterLayerMask(script::ImageBuilder& image);
void RegisterIntRange(script::ImageBuilder& image);
void RegisterValueRangeAttribute(script::ImageBuilder& image);
} // namespace ZazavEngine
