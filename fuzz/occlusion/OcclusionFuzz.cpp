// Feeds arbitrary bytes to what reads baked occlusion: the kit's tome
// reader (then every query over what loaded) and the OcclusionCullingData
// reader in both byte orders. The first byte picks the path.
#include <cstdint>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Renderers/OcclusionCulling.h"
#include "Runtime/Renderers/UmbraModule.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "platform/occlusion/OcclusionKit.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

// Shared by both routes to a tome: one loaded directly and one held by an OcclusionCullingData.
// The gate buffer is sized from the tome and initialised before any gate is set or query made.
static void ExerciseTome(const occlusion_kit::Tome* tome)
{
    using namespace occlusion_kit;
    std::vector<uint8_t> gates(GetGateStateSize(tome));
    InitGateStates(tome, gates.data());
    // Closes every second gate, so queries meet both states: with five portals, 0, 2 and 4 are
    // closed and 1 and 3 keep their initial state.
    for (int i = 0; i < GetPortalCount(tome); i += 2)
        SetGate(gates.data(), i, false);
    OcclusionBuffer buffer;
    // At most four passes, and none for a tome without cells. The same buffer is reused, so later
    // passes query into one that has already been filled.
    for (int c = 0; c < GetCellCount(tome) && c < 4; ++c)
    {
        float p[3] = {0, 0, 0};
        QueryPortalVisibility(tome, gates.data(), p, nullptr, 0, buffer);
        // The extra element keeps the vector non-empty, so data() points at real storage even when
        // the tome has no objects.
        std::vector<int32_t> out(size_t(GetObjectCount(tome)) + 1);
        int n = QueryStaticObjects(buffer, 0, GetObjectCount(tome), out.data(), int(out.size()));
        // Reported indices must lie between 0 and the object count minus one.
        for (int i = 0; i < n; ++i)
            if (out[size_t(i)] < 0 || out[size_t(i)] >= GetObjectCount(tome))
                __builtin_trap();
        std::vector<int32_t> items(size_t(GetItemCount(tome)) + 1);
        QueryItems(buffer, items.data(), int(items.size()));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process. The classes are registered before TypeRegistry::Initialize, and all
    // of it comes before the first CreateByType below.
    static bool ready = []
    {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        RegisterOcclusionClasses();
        TypeRegistry::Initialize();
        CreateUmbraModule();
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    // Mode 0 loads a tome directly, 1 reads the object in native order and 2 in swapped order; a
    // first byte of 5 gives mode 2.
    const uint8_t mode = data[0] % 3;
    if (mode == 0)
    {
        occlusion_kit::TomeStatus status;
        occlusion_kit::Tome* tome = occlusion_kit::LoadTome(data + 1, size - 1, &status);
        if (tome != nullptr)
        {
            // An accepted tome must account for the whole payload: a 101-byte input has to give a
            // size of 100.
            if (occlusion_kit::GetTomeSize(tome) != size - 1)
                __builtin_trap();
            ExerciseTome(tome);
            occlusion_kit::ReleaseTome(tome);
        }
        return 0;
    }
    OcclusionCullingData* object = static_cast<OcclusionCullingData*>(
        Object::CreateByType(TypeOf<OcclusionCullingData>(), 0, kMemBaseObject, kCreateObjectDefault));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    MemoryCacheReader reader(bytes);
    if (mode == 1)
    {
        StreamReadTransfer transfer(0, object->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        object->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    else
    {
        SwappedStreamReadTransfer transfer(kSwapEndianess, object->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        object->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    object->GetStaticRendererCount();
    GUID guid;
    object->FindScene(guid);
    // The read may leave the object without a tome, in which case only the calls on the object
    // itself are run.
    if (object->GetTome() != nullptr)
        ExerciseTome(reinterpret_cast<const occlusion_kit::Tome*>(object->GetTome()));
    // Writes back whatever was read, to run the writer on unusual contents; the bytes are not
    // compared. The object must still be alive here, so it is destroyed afterwards.
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToBuffer(*object, again, 0);
    DestroySingleObject(object);
    return 0;
}
