/*
 * Makes the device, quality, profiler, VR and hash types reachable by name, and compares Hash128
 * values that arrive boxed. Each Register function takes the image builder, opens one class under
 * its script namespace and chains on its properties and methods; the functions share no state. The
 * registered members are the inline wrappers of the header, so a call by name and a call from C++
 * run the same code.
 */
#include "engine-api/SystemInfo.h"

#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
bool Hash128::Equals(script::Object* other) const
{
    // Null is ruled out before the class is read, and the class is checked before Unbox, because
    // the cast below takes the bytes as four words without looking at them.
    if (other == nullptr || script::ObjectGetClass(other) != script::ClassOf<Hash128>())
        return false;
    return op_Equality(*this, *static_cast<const Hash128*>(script::Unbox(other)));
}

void RegisterSystemInfo(script::ImageBuilder& image)
{
    using S = SystemInfo;
    image.Class<S>("ZazavEngine", "SystemInfo")
        .Sealed()
        .Property("operatingSystem", &S::get_operatingSystem)
        .Property("operatingSystemFamily", &S::get_operatingSystemFamily)
        .Property("processorFrequency", &S::get_processorFrequency)
        .Property("processorCount", &S::get_processorCount)
        .Property("systemMemorySize", &S::get_systemMemorySize)
        .Property("graphicsShaderLevel", &S::get_graphicsShaderLevel)
        .Property("supportsImageEffects", &S::get_supportsImageEffects)
        .Property("supportsComputeShaders", &S::get_supportsComputeShaders)
        .Method("SupportsRenderTextureFormat", &S::SupportsRenderTextureFormat)
        .Property("deviceUniqueIdentifier", &S::get_deviceUniqueIdentifier)
        .Property("deviceName", &S::get_deviceName)
        .Property("deviceModel", &S::get_deviceModel)
        .Property("deviceType", &S::get_deviceType);
}

void RegisterQualitySettings(script::ImageBuilder& image)
{
    using Q = QualitySettings;
    // The level has no property: it is read and set through two methods, since the setter takes a
    // second argument.
    image.Class<Q>("ZazavEngine", "QualitySettings")
        .Sealed()
        .Method("GetQualityLevel", &Q::GetQualityLevel)
        .Method("SetQualityLevel", &Q::SetQualityLevel)
        .Property("activeColorSpace", &Q::get_activeColorSpace);
}

namespace Profiling
{
void RegisterProfiler(script::ImageBuilder& image)
{
    using P = Profiler;
    // "enabled" is registered with a null getter, so it can be set by name but not read.
    image.Class<P>("ZazavEngine.Profiling", "Profiler")
        .Sealed()
        .Property("supported", &P::get_supported)
        .Property("enabled", nullptr, &P::set_enabled)
        .Method("GetRuntimeMemorySize", &P::GetRuntimeMemorySize)
        .Method("GetMonoHeapSize", &P::GetMonoHeapSize)
        .Method("GetMonoUsedSize", &P::GetMonoUsedSize)
        .Method("GetTotalAllocatedMemory", &P::GetTotalAllocatedMemory)
        .Method("GetTotalUnusedReservedMemory", &P::GetTotalUnusedReservedMemory)
        .Method("GetTotalReservedMemory", &P::GetTotalReservedMemory);
}
} // namespace Profiling

namespace VR
{
void RegisterVRSettings(script::ImageBuilder& image)
{
    image.Class<VRSettings>("ZazavEngine.VR", "VRSettings").Sealed().Property("enabled", &VRSettings::get_enabled);
}
} // namespace VR

void RegisterHash128(script::ImageBuilder& image)
{
    using H = Hash128;
    // The four words are private to scripts. New stands in as the constructor, and op_Equality
    // carries the special-name flag that marks an operator method in .NET metadata.
    image.ValueType<H>("ZazavEngine", "Hash128")
        .Field("m_u32_0", &H::m_u32_0, script::kFieldPrivate)
        .Field("m_u32_1", &H::m_u32_1, script::kFieldPrivate)
        .Field("m_u32_2", &H::m_u32_2, script::kFieldPrivate)
        .Field("m_u32_3", &H::m_u32_3, script::kFieldPrivate)
        .Method(".ctor", &H::New)
        .VirtualMethod("ToString", &H::ToString)
        .VirtualMethod("Equals", &H::Equals)
        .VirtualMethod("GetHashCode", &H::GetHashCode)
        .Method("op_Equality", &H::op_Equality, script::kMethodPublic | script::kMethodStatic | script::kMethodSpecialName);
}
} // namespace ZazavEngine
