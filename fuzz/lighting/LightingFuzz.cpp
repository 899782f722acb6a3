// Feeds arbitrary bytes to the lighting readers: the LightProbes asset (in
// both byte orders), then walks and blends its cells from every start cell,
// and the Light and RenderSettings readers followed by their consistency
// rules and derived values. The first byte picks the reader.
#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureKinds.h"
#include "Runtime/Transform/Transform.h"

// Each input builds one object, fills it from the bytes after the first and destroys it again, so
// only the type registrations and the console hook carry over between inputs. The low two bits of
// the first byte choose the route: 0 and 1 read light probes plain and swapped, 2 a light, 3 the
// render settings. Read moves the bytes in and reports nothing, so the steps after it must cope
// with a half-filled object. ExerciseProbes traps when a cell search ends outside the cell array.
static bool Quiet(int, const char*, va_list)
{
    return false;
}

// The two branches differ in the static type of the transfer, which is why they cannot share one
// variable. The cacher and the transfer both live on this stack frame and end with the call.
template <class T>
static void Read(T& object, const dynamic_array<uint8_t>& bytes, bool swapped)
{
    MemoryCacheReader reader(bytes);
    if (!swapped)
    {
        StreamReadTransfer transfer(0, object.GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        object.VirtualRedirectTransfer(transfer);
    }
    else
    {
        SwappedStreamReadTransfer transfer(kSwapEndianess, object.GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        object.VirtualRedirectTransfer(transfer);
    }
}

// Start cells run from -1 to the cell count inclusive, so one bad index on either side is tried as
// well: 2 cells give -1, 0, 1 and 2. The cap of 64 bounds the time when an asset claims many
// cells.
static void ExerciseProbes(const LightProbes& probes)
{
    const LightProbeData& d = probes.GetData();
    LightProbeContext context;
    context.probes = &probes;
    const int cells = d.GetCellCount();
    const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(1.5f, -2, 7), Vector3f(-100, 50, 3)};
    for (int start = -1; start <= cells && start < 64; ++start)
        for (const Vector3f& p : points)
        {
            LightProbeSamplingCoordinates c;
            context.GetCoordinates(p, start, c);
            // With no cells there is no valid index to demand, yet the blends below still run on
            // whatever coordinates came back.
            if (cells > 0 && (c.cellIndex < 0 || c.cellIndex >= cells))
                __builtin_trap();
            SphericalHarmonicsL2 sh;
            context.InterpolateSH(c, sh);
            (void)context.InterpolateOcclusion(c, nullptr);
        }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Registration runs once per process, and the classes are all registered before
    // TypeRegistry::Initialize.
    static bool ready = []
    {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        GameObject::RegisterClass();
        Zazav::Component::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterTextureKindClasses();
        RegisterLightingModuleClasses();
        TypeRegistry::Initialize();
        TypeRegistry::CallInitializeClass();
        InitializeTextureState();
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    // A first byte of 6 gives mode 2, the light. An input of one byte leaves an empty payload,
    // which is still read.
    const uint8_t mode = data[0] & 3;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    if (mode <= 1)
    {
        LightProbes* probes = static_cast<LightProbes*>(
            Object::CreateByType(TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault));
        Read(*probes, bytes, mode == 1);
        ExerciseProbes(*probes);
        DestroySingleObject(probes);
    }
    else if (mode == 2)
    {
        Light* light =
            static_cast<Light*>(Object::CreateByType(TypeOf<Light>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Defaults go in before the read; after it they would wipe what the bytes set.
        light->Reset();
        Read(*light, bytes, false);
        // The consistency rules come first so that Precalc derives its values from corrected
        // fields.
        light->CheckConsistency();
        light->Precalc();
        DestroySingleObject(light);
    }
    else
    {
        RenderSettings* settings = static_cast<RenderSettings*>(
            Object::CreateByType(TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        Read(*settings, bytes, false);
        settings->CheckConsistency();
        settings->UpdateAmbientProbe();
        settings->UpdateFog();
        DestroySingleObject(settings);
    }
    return 0;
}
