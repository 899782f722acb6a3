// Feeds arbitrary bytes to a SpeedTreeWindAsset's stored record (its name,
// then the 1376-byte wind). The first byte picks the reader (low two bits:
// stream, swapped stream, converting read over the asset's stored tree in
// either order). What reads is loaded as a file load does (values that are
// not finite repaired, the wind registered), then driven: the manager
// steers and advances it under changing targets, a renderer takes it into
// both property layouts, and a local copy follows targets of its own. Every
// shader vector and sheet value must stay finite.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/WindManager.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

void ExpectFinite(const SpeedTreeWind& wind)
{
    for (const auto& v : wind.m_Vectors)
        for (float c : v)
            if (!std::isfinite(c))
                __builtin_trap();
}

void ExpectFinite(const ShaderPropertySheet& sheet)
{
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
    {
        float v[4] = {0, 0, 0, 0};
        if (i < sheet.GetBound(1))
            v[0] = sheet.GetFloat(i);
        else
            sheet.GetVector(i, v);
        for (float c : v)
            if (!std::isfinite(c))
                __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* tree = []
    {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        RegisterWindModuleClasses();
        TypeRegistry::Initialize();
        TypeRegistry::CallInitializeClass();
        FastPropertyName::InitializeRegistry();
        InitializeWindManager();
        TypeTree* t = new TypeTree;
        SpeedTreeWindAsset* sample = static_cast<SpeedTreeWindAsset*>(
            Object::CreateByType(TypeOf<SpeedTreeWindAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        TypeTreeBuildTransfer builder(*t, 0, nullptr, 0);
        sample->VirtualRedirectTransfer(builder);
        DestroySingleObject(sample);
        return t;
    }();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 4;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size - 1);
    if (size > 1)
        std::memcpy(bytes.data(), data + 1, size - 1);

    SpeedTreeWindAsset* asset = static_cast<SpeedTreeWindAsset*>(
        Object::CreateByType(TypeOf<SpeedTreeWindAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    MemoryCacheReader cache(bytes);
    if (mode == 0)
    {
        StreamReadTransfer t(0, asset->GetMemoryLabel());
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        asset->VirtualRedirectTransfer(t);
        t.GetCachedReader().End();
    }
    else if (mode == 1)
    {
        SwappedStreamReadTransfer t(kSwapEndianess, asset->GetMemoryLabel());
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        asset->VirtualRedirectTransfer(t);
        t.GetCachedReader().End();
    }
    else
    {
        ConvertingReadTransfer t(cache, 0, bytes.size(), tree->Root(), mode == 3 ? uint32_t(kSwapEndianess) : 0u);
        asset->VirtualRedirectTransfer(t);
    }
    asset->CheckConsistency();
    asset->AfterLoad(0);

    WindManager& manager = *GetWindManager();
    SpeedTreeWind& wind = asset->GetWind();
    // Targets the manager does not give: opposite turns, strengths past 1,
    // none at all; a far jump in time.
    const Vector3f directions[] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)};
    const float strengths[] = {1.0f, 0.5f, 7.0f, 0.0f};
    const double times[] = {0.25, 0.5, 3.0, 1e9};
    ShaderPropertySheet full, simple;
    InstanceWindTimes instance;
    SpeedTreeLocalWind* slot = nullptr;
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    for (int step = 0; step < 4; ++step)
    {
        wind.SetTarget(directions[step], strengths[step]);
        wind.Advance(true, manager.GetWindTime() + times[step]);
        ExpectFinite(wind);
        manager.Update(manager.GetWindTime() + 0.5f);
        SpeedTreeWind* used = manager.UpdateRendererWind(instance, slot, box, asset);
        WindManager::SetupWindProperties(full, false);
        WindManager::ApplyWindProperties(full, false, &wind, &instance);
        WindManager::SetupWindProperties(simple, true);
        WindManager::ApplyWindProperties(simple, true, used, &instance);
        ExpectFinite(full);
        ExpectFinite(simple);
    }
    // A renderer's copy of the record, advanced on its own.
    SpeedTreeWind copy = wind;
    copy.m_LastAdvanceTime = -1.0;
    copy.Advance(true, 0.0);
    copy.SetTarget(Vector3f(0, 1, 0), 1.0f);
    copy.Advance(true, 2.5);
    copy.Advance(false, 5.0);
    ExpectFinite(copy);
    manager.ReleaseLocalWind(slot);
    DestroySingleObject(asset);
    if (manager.GetRegisteredWindCount() != 0)
        __builtin_trap();
    return 0;
}
