// Feeds arbitrary bytes to the readers of the line and trail renderers,
// reflection probes, skyboxes, projectors, lens flares, halos, canvases,
// canvas groups, canvas renderers, text meshes and GUI texts. The first byte picks the class (low
// bits) and the byte order (bit 7); the rest is the stored object. A lone
// selector byte round-trips the class's defaults. Whatever loads must pass
// its consistency check and write again.
#include <cstdint>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Transform/Transform.h"

// Builds one object of a class chosen by the first byte, fills it from the remaining bytes through
// a plain or byte-swapped stream reader, then checks and writes it. The class registry and the
// null graphics device are set up once, on the first call, and stay for the whole process, while
// the object and its buffers belong to a single run. There is no expected result to compare with:
// a run passes if each step gets to its end.
static bool Quiet(int, const char*, va_list)
{
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NullGfxDevice* device = []
    {
        SetConsoleHook(Quiet);
        // The object system comes first, then the shared base classes, then the modules whose
        // classes build on them. TypeRegistry::Initialize follows the last registration, so a new
        // class has to be registered above it.
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        RegisterRendererSceneModuleClasses();
        RegisterCameraModuleClasses();
        RegisterLineRendererClasses();
        RegisterTrailRendererClasses();
        UI::RegisterCanvasModuleClasses();
        RegisterTextModuleClasses();
        RegisterGUITextClass();
        TypeRegistry::Initialize();
        NullGfxDevice* d = new NullGfxDevice;
        SetGfxDevice(d);
        SetRealGfxDevice(d);
        return d;
    }();
    (void)device;
    if (size < 1)
        return 0;
    const TypeRecord* types[] = {TypeOf<LineRenderer>(), TypeOf<TrailRenderer>(), TypeOf<ReflectionProbe>(),
                                 TypeOf<Skybox>(),       TypeOf<Projector>(),     TypeOf<LensFlare>(),
                                 TypeOf<Halo>(),         TypeOf<UI::Canvas>(),    TypeOf<UI::CanvasGroup>(),
                                 TypeOf<UI::CanvasRenderer>(), TypeOf<TextRenderingPrivate::TextMesh>(),
                                 TypeOf<TextRenderingPrivate::GUIText>()};
    // The remainder keeps any selector inside the twelve entries: 0x8D has low bits 13, and 13 %
    // 12 = 1 picks TrailRenderer, read swapped because bit 7 is set. Adding an entry changes the
    // divisor, so stored inputs with low bits of 12 or more may then pick another class.
    const TypeRecord* type = types[(data[0] & 0x7F) % (sizeof(types) / sizeof(types[0]))];
    Object* object = Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (size == 1)
    {
        // The defaults are written with flags 0 and read back into this same object. Selector 0x00
        // does that for LineRenderer with the plain reader; 0x80 puts the same bytes through the
        // swapped one.
        object->Reset();
        WriteObjectToBuffer(*object, bytes, 0);
    }
    else
        bytes.assign(data + 1, data + size);
    MemoryCacheReader reader(bytes);
    if (data[0] & 0x80)
    {
        SwappedStreamReadTransfer transfer(kSwapEndianess, object->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        object->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    else
    {
        StreamReadTransfer transfer(0, object->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        object->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    // Nothing asks the reader whether it ran out of bounds, so objects filled from truncated data
    // also come here and must survive both the check and the write.
    object->CheckConsistency();
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToBuffer(*object, again, 0);
    DestroySingleObject(object);
    return 0;
}
