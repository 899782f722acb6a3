/*
 * Wraps engine functions in typed static methods. For each class a macro lists its slots, giving
 * the slot's name, the engine's full signature and the native function type; ZZ_INTERNAL_CALLS
 * takes that list inside the class, and the methods call the slots it provides. Flags cross the
 * boundary as int32_t and become bool only in the wrappers. Hash128 differs in holding data: its
 * comparison and hash code are worked out here, and its text form alone goes to the engine.
 */
#pragma once

// Device and graphics capabilities (ZazavEngine.SystemInfo), the quality
// level (ZazavEngine.QualitySettings), the profiler's memory figures
// (ZazavEngine.Profiling.Profiler) and the VR switch
// (ZazavEngine.VR.VRSettings): each member is one internal call. Also
// ZazavEngine.Hash128, a 128-bit value with its text form made natively.

#include <cstdint>

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
// A forward declaration is enough, since the Register functions take the builder by reference.
class ImageBuilder;
}

namespace ZazavEngine
{
// Declared for the one slot that takes an object, Profiler's GetRuntimeMemorySize, which needs no
// more than a pointer.
class Object;

// clang-format off
#define ZZ_SYSTEMINFO_INTERNAL_CALLS(ICALL)                                                                            \
    ICALL(s_get_operatingSystem, "ZazavEngine.SystemInfo::get_operatingSystem()", script::String*())                   \
    ICALL(s_get_operatingSystemFamily, "ZazavEngine.SystemInfo::get_operatingSystemFamily()", int32_t())               \
    ICALL(s_get_processorFrequency, "ZazavEngine.SystemInfo::get_processorFrequency()", int32_t())                     \
    ICALL(s_get_processorCount, "ZazavEngine.SystemInfo::get_processorCount()", int32_t())                             \
    ICALL(s_get_systemMemorySize, "ZazavEngine.SystemInfo::get_systemMemorySize()", int32_t())                         \
    ICALL(s_get_graphicsShaderLevel, "ZazavEngine.SystemInfo::get_graphicsShaderLevel()", int32_t())                   \
    ICALL(s_get_supportsImageEffects, "ZazavEngine.SystemInfo::get_supportsImageEffects()", int32_t())                 \
    ICALL(s_get_supportsComputeShaders, "ZazavEngine.SystemInfo::get_supportsComputeShaders()", int32_t())             \
    ICALL(s_SupportsRenderTextureFormat,                                                                               \
          "ZazavEngine.SystemInfo::SupportsRenderTextureFormat(ZazavEngine.RenderTextureFormat)", int32_t(int32_t))    \
    ICALL(s_get_deviceUniqueIdentifier, "ZazavEngine.SystemInfo::get_deviceUniqueIdentifier()", script::String*())     \
    ICALL(s_get_deviceName, "ZazavEngine.SystemInfo::get_deviceName()", script::String*())                             \
    ICALL(s_get_deviceModel, "ZazavEngine.SystemInfo::get_deviceModel()", script::String*())                           \
    ICALL(s_get_deviceType, "ZazavEngine.SystemInfo::get_deviceType()", int32_t())
// clang-format on

class SystemInfo : public script::Object
{
public:
    // Provides the s_ slots the methods below call. A new call needs an entry in the list above as
    // well as a wrapper here.
    ZZ_INTERNAL_CALLS(ZZ_SYSTEMINFO_INTERNAL_CALLS)

    static script::String* get_operatingSystem() { return s_get_operatingSystem(); }
    // A plain number, not an enum type. TextEditor compares it with 1 to choose its key table.
    static int32_t get_operatingSystemFamily() { return s_get_operatingSystemFamily(); }
    static int32_t get_processorFrequency() { return s_get_processorFrequency(); }
    static int32_t get_processorCount() { return s_get_processorCount(); }
    static int32_t get_systemMemorySize() { return s_get_systemMemorySize(); }
    static int32_t get_graphicsShaderLevel() { return s_get_graphicsShaderLevel(); }
    // Any non-zero answer counts as true, not just 1, so the test is against 0 and not a
    // comparison with 1.
    static bool get_supportsImageEffects() { return s_get_supportsImageEffects() != 0; }
    static bool get_supportsComputeShaders() { return s_get_supportsComputeShaders() != 0; }
    // The format travels as the bare number of the engine's enum. The signature text names the
    // enum type while the native slot takes int32_t.
    static bool SupportsRenderTextureFormat(int32_t format) { return s_SupportsRenderTextureFormat(format) != 0; }
    static script::String* get_deviceUniqueIdentifier() { return s_get_deviceUniqueIdentifier(); }
    static script::String* get_deviceName() { return s_get_deviceName(); }
    static script::String* get_deviceModel() { return s_get_deviceModel(); }
    static int32_t get_deviceType() { return s_get_deviceType(); }
};

// SetQualityLevel's signature says System.Boolean where the native type says int32_t. The two must
// go on describing the same argument list, in the same order.
#define ZZ_QUALITYSETTINGS_INTERNAL_CALLS(ICALL)                                                                       \
    ICALL(s_GetQualityLevel, "ZazavEngine.QualitySettings::GetQualityLevel()", int32_t())                              \
    ICALL(s_SetQualityLevel, "ZazavEngine.QualitySettings::SetQualityLevel(System.Int32,System.Boolean)",              \
          void(int32_t, int32_t))                                                                                      \
    ICALL(s_get_activeColorSpace, "ZazavEngine.QualitySettings::get_activeColorSpace()", int32_t())

class QualitySettings : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_QUALITYSETTINGS_INTERNAL_CALLS)

    static int32_t GetQualityLevel() { return s_GetQualityLevel(); }
    // Passes the index on without a range check.
    static void SetQualityLevel(int32_t index, bool applyExpensiveChanges)
    {
        // The flag is sent as exactly 1 or 0, the form the int32_t parameter expects.
        s_SetQualityLevel(index, applyExpensiveChanges ? 1 : 0);
    }
    static int32_t get_activeColorSpace() { return s_get_activeColorSpace(); }
};

namespace Profiling
{
// clang-format off
#define ZZ_PROFILER_INTERNAL_CALLS(ICALL)                                                                              \
    ICALL(s_get_supported, "ZazavEngine.Profiling.Profiler::get_supported()", int32_t())                               \
    ICALL(s_set_enabled, "ZazavEngine.Profiling.Profiler::set_enabled(System.Boolean)", void(int32_t))                 \
    ICALL(s_GetRuntimeMemorySize, "ZazavEngine.Profiling.Profiler::GetRuntimeMemorySize(ZazavEngine.Object)",          \
          int32_t(ZazavEngine::Object*))                                                                               \
    ICALL(s_GetMonoHeapSize, "ZazavEngine.Profiling.Profiler::GetMonoHeapSize()", uint32_t())                          \
    ICALL(s_GetMonoUsedSize, "ZazavEngine.Profiling.Profiler::GetMonoUsedSize()", uint32_t())                          \
    ICALL(s_GetTotalAllocatedMemory, "ZazavEngine.Profiling.Profiler::GetTotalAllocatedMemory()", uint32_t())          \
    ICALL(s_GetTotalUnusedReservedMemory, "ZazavEngine.Profiling.Profiler::GetTotalUnusedReservedMemory()", uint32_t()) \
    ICALL(s_GetTotalReservedMemory, "ZazavEngine.Profiling.Profiler::GetTotalReservedMemory()", uint32_t())
// clang-format on

class Profiler : public script::Object
{
public:
    // Profiler's slots mix signed and unsigned results: the size of one object is int32_t, while
    // the heap and total figures are uint32_t.
    ZZ_INTERNAL_CALLS(ZZ_PROFILER_INTERNAL_CALLS)

    static bool get_supported() { return s_get_supported() != 0; }
    static void set_enabled(bool value) { s_set_enabled(value ? 1 : 0); }
    // The pointer is handed over as it is, with no null check on this side.
    static int32_t GetRuntimeMemorySize(ZazavEngine::Object* o) { return s_GetRuntimeMemorySize(o); }
    // This figure and the four below are unsigned 32-bit, so the largest they can express is
    // 4294967295. Subtracting a larger one from a smaller one wraps round instead of going
    // negative.
    static uint32_t GetMonoHeapSize() { return s_GetMonoHeapSize(); }
    static uint32_t GetMonoUsedSize() { return s_GetMonoUsedSize(); }
    static uint32_t GetTotalAllocatedMemory() { return s_GetTotalAllocatedMemory(); }
    static uint32_t GetTotalUnusedReservedMemory() { return s_GetTotalUnusedReservedMemory(); }
    static uint32_t GetTotalReservedMemory() { return s_GetTotalReservedMemory(); }
};
void RegisterProfiler(script::ImageBuilder& image);
} // namespace Profiling

namespace VR
{
#define ZZ_VRSETTINGS_INTERNAL_CALLS(ICALL) ICALL(s_get_enabled, "ZazavEngine.VR.VRSettings::get_enabled()", int32_t())

// Offers a getter alone: the switch can be read through this class but not changed.
class VRSettings : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_VRSETTINGS_INTERNAL_CALLS)
    static bool get_enabled() { return s_get_enabled() != 0; }
};
void RegisterVRSettings(script::ImageBuilder& image);
} // namespace VR

// The four words are passed separately and in field order, m_u32_0 first. The text depends on that
// order.
#define ZZ_HASH128_INTERNAL_CALLS(ICALL)                                                                               \
    ICALL(s_Internal_Hash128ToString,                                                                                  \
          "ZazavEngine.Hash128::Internal_Hash128ToString(System.UInt32,System.UInt32,System.UInt32,System.UInt32)",     \
          script::String*(uint32_t, uint32_t, uint32_t, uint32_t))

// A plain aggregate of four words. New builds it with a braced list, so a private member or a
// user-written constructor would stop that from compiling.
struct Hash128
{
    ZZ_INTERNAL_CALLS(ZZ_HASH128_INTERNAL_CALLS)

    uint32_t m_u32_0;
    uint32_t m_u32_1;
    uint32_t m_u32_2;
    uint32_t m_u32_3;

    // Registered as ".ctor" for scripts. The braces fill the fields in the order they are
    // declared, so reordering the fields would silently change which word each argument lands in.
    static Hash128 New(uint32_t u0, uint32_t u1, uint32_t u2, uint32_t u3) { return Hash128{u0, u1, u2, u3}; }
    script::String* ToString() const { return s_Internal_Hash128ToString(m_u32_0, m_u32_1, m_u32_2, m_u32_3); }
    // Only a boxed Hash128 with the same words: other types holding the
    // same bytes are not equal.
    bool Equals(script::Object* other) const;
    // Equal values give equal codes, as a hash needs, but the reverse does not hold. The order of
    // the words is lost: 1, 2, 4, 8 and 8, 4, 2, 1 both give 15. Two equal words cancel out, so 5,
    // 5, 0, 0 gives 0. A result with the top bit set comes out negative.
    int32_t GetHashCode() const { return int32_t(m_u32_0 ^ m_u32_1 ^ m_u32_2 ^ m_u32_3); }
    // Takes both values by copy and compares all four words. Equals ends here too, so the boxed
    // and the unboxed comparison cannot disagree.
    static bool op_Equality(Hash128 a, Hash128 b)
    {
        return a.m_u32_0 == b.m_u32_0 && a.m_u32_1 == b.m_u32_1 && a.m_u32_2 == b.m_u32_2 && a.m_u32_3 == b.m_u32_3;
    }
};

void RegisterSystemInfo(script::ImageBuilder& image);
void RegisterQualitySettings(script::ImageBuilder& image);
void RegisterHash128(script::ImageBuilder& image);
} // namespace ZazavEngine
