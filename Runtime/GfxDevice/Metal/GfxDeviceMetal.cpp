/*
 * Drives rendering through Metal: it creates the device, tracks state, opens and closes render
 * passes, builds draws and hands finished frames to the GPU. State setters mostly store a value
 * and mark it dirty; a draw then looks up a pipeline state, opens a pass if none is open, writes
 * and binds its constants and applies what is dirty. A new encoder knows nothing of earlier state,
 * so opening one invalidates everything cached. PresentFrame commits the frame's command buffer,
 * and a semaphore of four counts keeps the processor from running too far ahead. Display, device
 * and queue come from optional shell hooks.
 */
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalShell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "Runtime/Utilities/MetalPluginInterface.h"
#include "Runtime/Utilities/PluginInterfaceRegistry.h"

namespace
{
// Topologies not listed, quads among them, are drawn as a triangle list, so their indices must
// already describe triangles.
metal::PrimitiveType PrimitiveMetal(int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip:
        return metal::PrimitiveTypeTriangleStrip;
    case kPrimitiveLines:
        return metal::PrimitiveTypeLine;
    case kPrimitiveLineStrip:
        return metal::PrimitiveTypeLineStrip;
    case kPrimitivePoints:
        return metal::PrimitiveTypePoint;
    default:
        return metal::PrimitiveTypeTriangle;
    }
}

RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface) { return static_cast<RenderSurfaceMetal*>(surface); }

// Load and store flags are not compared. Two setups that differ only in these count as the same
// target, which is why PresentFrame writes the flags into m_Active itself.
bool SameTarget(const RenderSurfaceSetup& a, const RenderSurfaceSetup& b)
{
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        if (a.color[i] != b.color[i])
            return false;
    return a.depth == b.depth && a.colorCount == b.colorCount && a.mipLevel == b.mipLevel &&
           a.cubemapFace == b.cubemapFace && a.depthSlice == b.depthSlice;
}

// Each colour target has one byte in the word: flags 0x0201 give code 1 for target 0 and code 2
// for target 1.
uint8_t LoadCode(uint32_t flags, int i) { return uint8_t((flags >> (8 * i)) & 0xFF); }

// The camera code's matrix helpers, as the clear quad needs them (the
// camera module has none yet).
class DeviceMatricesScope
{
public:
    // Copies the three matrices by value, so the caller may set its own until the scope ends.
    explicit DeviceMatricesScope(GfxDevice& device)
        : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
          m_Projection(device.GetProjectionMatrix())
    {
    }
    ~DeviceMatricesScope()
    {
        m_Device.SetWorldMatrix(m_World);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetProjectionMatrix(m_Projection);
    }
    // A copy would restore the matrices a second time, at a moment the caller doesn't expect.
    DeviceMatricesScope(const DeviceMatricesScope&) = delete;
    DeviceMatricesScope& operator=(const DeviceMatricesScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

// Maps x and y from 0 to 1 onto the whole viewport. The world matrix is left alone, so the caller
// must set it to identity.
void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane)
{
    Matrix4x4f identity, ortho;
    identity.SetIdentity();
    ortho.SetOrtho(0, 1, 0, 1, nearPlane, farPlane);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
}

// Attributes 0 and 1 and the single matrix in Globals have to agree with the input map and the
// parameters set up in MakeClearPrograms.
const char kClearShaderSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct Globals_Type { float4x4 glstate_matrix_mvp; };\n"
    "struct ClearIn { float4 POSITION0 [[attribute(0)]]; half4 COLOR0 [[attribute(1)]]; };\n"
    "struct ClearOut { float4 pos [[position]]; half4 color; };\n"
    "vertex ClearOut mtlClearVertexShader(ClearIn in [[stage_in]], constant Globals_Type& Globals [[buffer(0)]])\n"
    "{ ClearOut o; o.pos = Globals.glstate_matrix_mvp * in.POSITION0; o.color = in.COLOR0; return o; }\n"
    "fragment half4 mtlClearFragmentShader(ClearOut in [[stage_in]]) { return in.color; }\n";
} // namespace

// ---- frame semaphore ----
void FrameSemaphoreMetal::Signal()
{
    {
        // The count stops at 4, the number of frames that may be unfinished at once. The lock is
        // released before the notification, so a woken thread can take it straight away.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Count < 4)
            ++m_Count;
    }
    m_Changed.notify_all();
}
// Blocks until a count is free and takes it. The predicate is tested under the lock, so a spurious
// wake-up just goes back to waiting.
void FrameSemaphoreMetal::Wait()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_Count > 0; });
    --m_Count;
}
int FrameSemaphoreMetal::Count()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Count;
}

namespace
{
// Each hook may be unset; the code here tests a hook before it calls it.
MetalShellHooks g_Shell;
} // namespace

void SetMetalShellHooks(const MetalShellHooks& hooks) { g_Shell = hooks; }
const MetalShellHooks& GetMetalShellHooks() { return g_Shell; }

namespace
{
// The hook returns a borrowed pointer. retain adds the count that Adopt takes over, so releasing
// the Ref doesn't take away the shell's own reference.
metal::Ref<metal::Device> ShellDevice()
{
    metal::Device* device = g_Shell.device ? g_Shell.device() : nullptr;
    if (!device)
        return nullptr;
    device->retain();
    return metal::Ref<metal::Device>::Adopt(device);
}

// Same ownership as ShellDevice. Null means the shell has no queue, and the callers then keep or
// create their own.
metal::Ref<metal::CommandQueue> ShellQueue()
{
    metal::CommandQueue* queue = g_Shell.commandQueue ? g_Shell.commandQueue() : nullptr;
    if (!queue)
        return nullptr;
    queue->retain();
    return metal::Ref<metal::CommandQueue>::Adopt(queue);
}
} // namespace

// ---- the native plug-in table ----
namespace
{
// The device that answers plug-ins (its owning thread reads it).
GfxDeviceMetal* g_PluginDevice = nullptr;

// The plug-in functions carry no device argument and answer for g_PluginDevice. Without a device
// they return null or do nothing, and the pointers they return are borrowed.
void* PluginMetalDevice() { return g_PluginDevice ? g_PluginDevice->GetNativeGfxDevice() : nullptr; }
void* PluginCommandBuffer() { return g_PluginDevice ? g_PluginDevice->GetCurrentCommandBuffer().get() : nullptr; }
void* PluginCommandEncoder() { return g_PluginDevice ? g_PluginDevice->GetRenderEncoder().get() : nullptr; }
void PluginEndCommandEncoder()
{
    if (g_PluginDevice)
        g_PluginDevice->EndRenderEncoder();
}
// Plug-ins hold a RenderSurfaceBase pointer; the surface returned here is what the three texture
// functions below expect.
void* PluginRenderBufferToSurface(void* buffer)
{
    return buffer && g_PluginDevice ? g_PluginDevice->GetRealRenderSurface(static_cast<RenderSurfaceBase*>(buffer))
                                    : nullptr;
}
void* PluginSurfaceTexture(void* surface)
{
    return surface ? static_cast<RenderSurfaceMetal*>(surface)->texture.get() : nullptr;
}
// resolveTexture has two meanings: on a colour surface it is the resolve target of the
// multisampled texture. This function answers for colour surfaces only.
void* PluginAATexture(void* surface)
{
    auto* s = static_cast<RenderSurfaceMetal*>(surface);
    return s && s->colorSurface ? s->resolveTexture.get() : nullptr;
}
// On a depth surface the same field holds the stencil texture, as BeginPass and ApplyStates use
// it, so that is what a plug-in gets here.
void* PluginResolveTexture(void* surface)
{
    auto* s = static_cast<RenderSurfaceMetal*>(surface);
    return s && !s->colorSurface ? s->resolveTexture.get() : nullptr;
}

void PublishAtInitialization(void*) { PublishMetalPluginInterface(); }
// After the table's own registration (order 0).
RegisterInitializeCleanup s_PublishMetalPluginInterface(&PublishAtInitialization, nullptr, 1);
} // namespace

// Fills the plug-in table, registering it first if it isn't there yet. Repeated calls store the
// same function pointers again. Without a registry nothing happens.
void PublishMetalPluginInterface()
{
    IPluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
    if (!registry)
        return;
    const PluginInterfaceGUID guid{kMetalPluginInterfaceGUIDHigh, kMetalPluginInterfaceGUIDLow};
    if (!registry->FindInterface(guid))
        RegisterMetalPluginInterface();
    // Looked up again because the registration just above may have added the table.
    auto* table = static_cast<MetalPluginInterface*>(registry->FindInterface(guid));
    if (!table)
        return;
    table->MetalDevice = &PluginMetalDevice;
    table->CurrentCommandBuffer = &PluginCommandBuffer;
    table->CurrentCommandEncoder = &PluginCommandEncoder;
    table->EndCurrentCommandEncoder = &PluginEndCommandEncoder;
    table->RenderBufferToSurface = &PluginRenderBufferToSurface;
    table->TextureFromRenderSurface = &PluginSurfaceTexture;
    table->AATextureFromRenderSurface = &PluginAATexture;
    table->ResolveTextureFromRenderSurface = &PluginResolveTexture;
}

// ---- creation ----
void FillGraphicsCapsMetal(const metal::Device& device, uint64_t physicalMemoryMB)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    PrintConsole("Initializing Metal device caps: %s\n", device.name.c_str());
    caps.rendererName = device.name;
    caps.vendorName = "Apple";
    caps.driverVersionString = "Metal";
    caps.fixedVersionString = "Metal";
    caps.graphicsShaderLevel = 40;
    caps.imageEffectSupportLevel = 2;
    caps.graphicsTier = 1;
    // Video memory is taken as a quarter of physical memory, rounded up to a power of two: 3000 MB
    // gives 750 and so 1024, and 1024 MB gives 256.
    uint64_t video = 1;
    while (video < (physicalMemoryMB + 3) / 4)
        video <<= 1;
    caps.videoMemoryMB = float(video);
    caps.maxAnisoLevel = 16;
    caps.maxTexUnits = 16;
    caps.maxTexParams = 16;
    caps.maxTextureSize = 4096;
    caps.maxCubeMapSize = 4096;
    caps.maxRenderTextureSize = 4096;
    caps.maxTextureArraySlices = 2048;
    caps.maxMRTs = 4;
    caps.maxRandomWriteTargets = 8;
    caps.has3DTextures = true;
    caps.has2DArrayTextures = true;
    caps.hasNativeDepthTexture = true;
    caps.supportsSRGB = true;
    caps.hasMultiSample = true;
    caps.npot = 2;
    caps.defaultChannelMask = 134;
    caps.hasCubeArrayTextures = false;
    caps.usesReverseZ = true;
    caps.textureOriginIsBottom = false;
    const bool astc = device.supportsFeatureSet(1);
    // The constructor asks the same feature set for m_DepthResolve, so the two answers agree.
    caps.hasAutoMultiSampleResolve = device.supportsFeatureSet(4);
    // Both ends of the range are included.
    auto setFormats = [&](int from, int to, bool on) {
        for (int f = from; f <= to; ++f)
            caps.textureFormatSupport[f] = on;
    };
    setFormats(1, 8, true);
    setFormats(13, 21, true);
    setFormats(30, 33, true);
    setFormats(41, 47, true);
    setFormats(48, 59, astc);
    caps.textureFormatSupport[9] = false;
    for (int f : {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22})
        caps.renderTextureFormatSupport[f] = true;
    // Bit n stands for n samples, so the start value 2 means one sample. With 2, 4 and 8 supported
    // the mask is 2 + 4 + 16 + 256 = 278. If the device has no query function, all three counts
    // are assumed.
    uint32_t mask = 2;
    for (int count : {2, 4, 8})
        if (!device.supportsTextureSampleCount || device.supportsTextureSampleCount(count))
            mask |= 1u << count;
    for (int f = 0; f < 23; ++f)
        caps.multiSampleMaskLinear[f] = caps.multiSampleMaskSRGB[f] = mask;
    for (uint32_t& m : caps.depthMultiSampleMask)
        m = mask;
    // CreateComputeProgram tests this flag and returns null while it is false.
    caps.supportsComputeShaders = false;
    // Every Metal device draws instances and indirect arguments; skinning
    // stays on the processor.
    caps.hasInstancing = true;
    caps.hasIndirectDraw = true;
    caps.hasGPUSkinning = false;
}

// Returns null when a needed Metal class or the shell's device is missing. The capabilities are
// global and are filled in before the device object exists.
GfxDeviceMetal* CreateMetalGfxDevice()
{
    static const char* const kClasses[] = {"MTLDepthStencilDescriptor",
                                           "MTLStencilDescriptor",
                                           "MTLRenderPipelineDescriptor",
                                           "MTLComputePipelineDescriptor",
                                           "MTLRenderPipelineColorAttachmentDescriptor",
                                           "MTLRenderPassDescriptor",
                                           "MTLRenderPassAttachmentDescriptor",
                                           "MTLRenderPassColorAttachmentDescriptor",
                                           "MTLRenderPassDepthAttachmentDescriptor",
                                           "MTLRenderPassStencilAttachmentDescriptor",
                                           "MTLSamplerDescriptor",
                                           "MTLVertexDescriptor",
                                           "MTLVertexAttributeDescriptor",
                                           "MTLVertexBufferLayoutDescriptor",
                                           "MTLTextureDescriptor",
                                           "MTLCompileOptions"};
    // Runs before any shell hook, so a system without these classes is turned down with nothing
    // started.
    for (const char* name : kClasses)
        if (metal::ClassNamed(name) == nullptr)
            return nullptr;
    const MetalShellHooks& shell = GetMetalShellHooks();
    if (shell.initMainDisplayRendering)
        shell.initMainDisplayRendering();
    const GfxScreenParams screen;
    PrintConsole("Init: screen size %ux%u\n", unsigned(screen.width), unsigned(screen.height));
    metal::Ref<metal::Device> device = ShellDevice();
    if (!device)
        return nullptr;
    // Without a hook, or with a result of 0 or less, 1024 MB is assumed.
    const int memoryMB = shell.systemMemoryMB ? shell.systemMemoryMB() : 0;
    FillGraphicsCapsMetal(*device, memoryMB > 0 ? uint64_t(memoryMB) : 1024);
    metal::Ref<metal::CommandQueue> queue = ShellQueue();
    // The shell's queue is preferred; the device makes one of its own only if the shell has none.
    return new GfxDeviceMetal(device, queue ? queue : device->newCommandQueue());
}

namespace
{
GfxDevice* (*g_OtherRealDevice)(int, bool) = nullptr;

// Other renderers go to the factory function that was installed before this one, or give null if
// there was none.
GfxDevice* CreateRealDeviceMetal(int renderer, bool flag)
{
    if (renderer == kGfxRendererMetal)
        return CreateMetalGfxDevice();
    return g_OtherRealDevice != nullptr ? g_OtherRealDevice(renderer, flag) : nullptr;
}

// Works without a GfxDeviceMetal by asking the shell for the device. If there is none, the result
// is an empty program rather than null.
GpuProgram* CreateMetalProgram(int type, const void* code, size_t size, CreateGpuProgramOutput&)
{
    metal::Ref<metal::Device> device = ShellDevice();
    auto* program = new GpuProgramMetal();
    if (device)
        program->CreateFromBlob(*device, type, code, size);
    return program;
}
} // namespace

void InstallMetalDeviceFactory()
{
    GfxDeviceFactory factory = GetGfxDeviceFactory();
    // On a second call the factory already points here. Saving it then would make
    // g_OtherRealDevice call itself without end for any other renderer.
    if (factory.createRealDevice != &CreateRealDeviceMetal)
    {
        g_OtherRealDevice = factory.createRealDevice;
        factory.createRealDevice = &CreateRealDeviceMetal;
        SetGfxDeviceFactory(factory);
    }
    GpuProgramBuilders builders = GetGpuProgramBuilders();
    builders.createMetal = &CreateMetalProgram;
    SetGpuProgramBuilders(builders);
}

// The ring is handed *this while the device is still being built. That works because its
// constructor just stores the reference and resets its own fields; nothing is bound yet.
GfxDeviceMetal::GfxDeviceMetal(const metal::Ref<metal::Device>& device, const metal::Ref<metal::CommandQueue>& queue)
    : m_Device(device), m_Queue(queue), m_Ring(device.get(), m_Frames, *this)
{
    SetRenderer(kGfxRendererMetal);
    SetInitialized(true);
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_MaxBufferedFrames = 4;
    SetDeviceSpecificValue(2);
    // The semaphore is filled to four, matching m_MaxBufferedFrames, so the first four presents
    // pass without waiting.
    for (int i = 0; i < 4; ++i)
        m_Semaphore.Signal();
    m_DepthResolve = device->supportsFeatureSet(4);
    const MetalShellHooks& shell = GetMetalShellHooks();
    // Faces are swapped only when the hook exists and reports a system older than 8.1; without the
    // hook they are not.
    m_States.SetSwapStencilFaces(shell.systemVersion81OrLater && !shell.systemVersion81OrLater());
    // These two records stay the same for the life of the device. Their textures come from the
    // shell, which BeginFrame aliases into them.
    m_BackColor = AsMetal(AllocRenderSurface(true));
    m_BackDepth = AsMetal(AllocRenderSurface(false));
    for (RenderSurfaceMetal* s : {m_BackColor, m_BackDepth})
    {
        s->samples = 1;
        s->dim = 2;
        s->backBuffer = 1;
    }
    m_BackBufferColor = m_BackColor;
    m_BackBufferDepth = m_BackDepth;
    m_OwnsBackBufferRecords[0] = m_OwnsBackBufferRecords[1] = true;
    m_Active.color[0] = m_BackColor;
    m_Active.depth = m_BackDepth;
    // Gives the ring its first buffer. Until then m_Contents is null and a constant write would
    // have no memory behind it.
    m_Ring.StartFrame();
    InvalidateState();
    ResetFrameStats();
    // Four ones that stand in for vertex channels the program reads but the mesh lacks;
    // DrawBuffersMetal binds them after the streams.
    const float ones[4] = {1, 1, 1, 1};
    m_DefaultAttributes = m_Device->newBufferWithBytes(ones, sizeof(ones), 0);
    g_PluginDevice = this;
    // Plug-ins hear of a device of renderer 16, with its Metal device.
    NotifyPluginsOfDeviceEvent(m_Device.get(), kPluginDeviceEventInitialize);
}

// Plug-ins are told first, while the device still answers their calls. The open encoders end next,
// before the objects they use are released.
GfxDeviceMetal::~GfxDeviceMetal()
{
    NotifyPluginsOfDeviceEvent(nullptr, kPluginDeviceEventShutdown);
    // A device created later may have taken over the plug-in role, and its pointer must stay.
    if (g_PluginDevice == this)
        g_PluginDevice = nullptr;
    EndPass();
    EndComputeEncoder();
    for (int i = 0; i < 2; ++i)
    {
        delete m_ClearPrograms[i];
        delete m_ClearParams[i];
    }
    DeleteDynamicVBO();
    DeleteDefaultBuffers();
    m_Declarations.Clear();
    m_Ring.Reset();
    m_States.ReleaseSamplers();
    m_Pipelines.Clear();
    m_ComputeBuffers.clear();
    m_ComputePipelines.clear();
    for (RenderSurfaceMetal* s : {m_BackColor, m_BackDepth})
    {
        s->texture.reset();
        s->resolveTexture.reset();
        s->singleSampleDepth.reset();
        s->singleSampleStencil.reset();
    }
    // Work already recorded is still submitted. The status test avoids a second commit, which
    // Metal doesn't allow.
    if (m_CommandBuffer && m_CommandBuffer->status() < metal::CommandBufferStatusCommitted)
        m_CommandBuffer->commit();
    m_CommandBuffer.reset();
}

// ---- state ----
void GfxDeviceMetal::InvalidateState()
{
    // Forgets what the encoder was told, so the next draw sets everything again. Needed whenever a
    // new encoder starts, because it begins with default state. m_BoundTextures is kept, as
    // ApplyStates rebinds from it.
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    m_RebindAll = true;
    m_CurrentPipeline = nullptr;
    m_CurrentComputePipeline = nullptr;
    m_StencilReferenceKnown = false;
}

// States are compared by address. An equal state at another address costs a redundant set but does
// no harm.
void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    if (state != m_Raster)
        m_RasterDirty = true;
    m_Raster = state;
}
void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (state != m_Depth)
        m_DepthStencilDirty = true;
    m_Depth = state;
}
// The reference is passed to the encoder together with the depth-stencil state, so a change in
// either marks both dirty. After InvalidateState even an unchanged call counts as a change.
void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state != m_Stencil || stencilRef != m_StencilReference || !m_StencilReferenceKnown)
    {
        m_StencilReferenceKnown = true;
        m_Stencil = state;
        m_StencilReference = stencilRef;
        m_DepthStencilDirty = true;
    }
}
void GfxDeviceMetal::SetInvertCulling(bool invert)
{
    // Compared before the base class stores the new value; afterwards the two would be equal and
    // the change would be missed.
    if (invert != m_InvertCulling)
        m_RasterDirty = true;
    SetInvertCullingFlag(invert);
}
void GfxDeviceMetal::SetForceCullMode(int mode)
{
    if (mode != m_ForceCullMode)
        m_RasterDirty = true;
    SetForceCullModeValue(mode);
}
void GfxDeviceMetal::SetWireframe(bool wire)
{
    if (uint8_t(wire) != m_FillMode)
        m_RasterDirty = true;
    m_FillMode = wire ? 1 : 0;
}
void GfxDeviceMetal::SetMirroredTransform(bool mirrored)
{
    if (mirrored != m_Mirrored)
        m_RasterDirty = true;
    m_Mirrored = mirrored;
}
// The flip changes the projection matrix, the front-face winding and the depth-stencil key, so all
// three are marked for renewal.
void GfxDeviceMetal::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    m_MatrixDirty |= kProjectionDirty;
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}
void GfxDeviceMetal::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    m_RasterDirty = true;
}

// Sends the dirty state to the open render encoder. Without an encoder the flags stay set, so
// nothing is lost before the next pass.
void GfxDeviceMetal::ApplyStates()
{
    if (!m_Encoder)
        return;
    RenderSurfaceMetal* depth = AsMetal(m_Active.depth);
    const bool hasDepth = depth && depth->texture;
    // On a depth surface resolveTexture is the stencil texture, so its presence tells whether
    // there is stencil.
    const bool hasStencil = depth && !depth->colorSurface && depth->resolveTexture;
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        DepthStencilKeyMetal key;
        // Clears the padding as well, so two keys with equal fields are also equal byte for byte.
        std::memset(&key, 0, sizeof(key));
        key.depth = m_Depth;
        key.stencil = m_Stencil;
        key.invertProjection = m_InvertProjectionMatrix;
        key.hasDepth = hasDepth;
        key.hasStencil = hasStencil;
        const metal::Ref<metal::DepthStencilState>& state = m_States.GetDepthStencilState(*m_Device, key);
        if (hasDepth)
            m_Encoder->setDepthStencilState(state);
        m_Encoder->setStencilReferenceValue(uint32_t(m_StencilReference));
    }
    // While no raster state has been set, the flag stays dirty and the encoder keeps its defaults.
    if (m_RasterDirty && m_Raster)
    {
        m_RasterDirty = false;
        const GfxRasterState& r = m_Raster->sourceState;
        // A forced cull mode of -1 means none is forced and the raster state decides.
        const int cull = m_ForceCullMode != -1 ? m_ForceCullMode : r.cullMode;
        // Winding is counter-clockwise when an odd number of the three flips is on. With none on,
        // (true == false) gives clockwise; a mirrored transform alone gives (false == false),
        // counter-clockwise; mirrored plus inverted culling cancel out to clockwise.
        const bool ccw = cull != 0 && ((m_Mirrored == m_InvertCulling) == m_InvertProjectionMatrix);
        m_Encoder->setCullMode(metal::CullMode(std::clamp(cull, 0, 2)));
        m_Encoder->setFrontFacingWinding(ccw ? metal::WindingCounterClockwise : metal::WindingClockwise);
        // Depth is reversed on this device (usesReverseZ), so a bias has to change sign to push in
        // the same direction: -1 becomes +1.
        m_Encoder->setDepthBias(-(float(r.depthBias) + m_GlobalDepthBias),
                                -(r.slopeScaledDepthBias + m_GlobalSlopeDepthBias), 0.0f);
        m_Encoder->setTriangleFillMode(m_FillMode);
    }
    if (m_RebindAll)
    {
        // Restores the textures a new encoder has lost. Stage 0, compute, is left out, and
        // TextureID(-1) marks a unit with nothing to restore.
        for (int stage = 1; stage < kShaderTypeCount; ++stage)
            for (int unit = 0; unit < 32; ++unit)
                if (m_BoundTextures[stage][unit] != TextureID(-1))
                    BindTextureAndSampler(stage, unit, unit, m_BoundTextures[stage][unit]);
        m_RebindAll = false;
    }
}

// Returns false for an unknown texture. For a known one it returns true even with no encoder open:
// SetTextures records the id, and ApplyStates binds it once a pass exists.
bool GfxDeviceMetal::BindTextureAndSampler(int stage, int unit, int samplerUnit, TextureID id)
{
    TextureRecordMetal* record = FindTextureRecordMetal(id);
    if (!record)
        return false;
    const metal::Ref<metal::SamplerState>& sampler = m_States.GetSamplerState(*m_Device, record->sampler);
    if (stage == kShaderFragment && m_Encoder)
    {
        m_Encoder->setFragmentTexture(record->texture, size_t(unit));
        m_Encoder->setFragmentSamplerState(sampler, size_t(samplerUnit));
    }
    else if (stage == kShaderVertex && m_Encoder)
    {
        m_Encoder->setVertexTexture(record->texture, size_t(unit));
        m_Encoder->setVertexSamplerState(sampler, size_t(samplerUnit));
    }
    else if (stage == kShaderNone && m_ComputeEncoder)
    {
        m_ComputeEncoder->setTexture(record->texture, size_t(unit));
        m_ComputeEncoder->setSamplerState(sampler, size_t(samplerUnit));
    }
    return true;
}

void GfxDeviceMetal::SetTextures(int stage, int count, const GfxTextureBinding* textures)
{
    if (stage < 0 || stage >= kShaderTypeCount)
        return;
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureBinding& b = textures[i];
        // m_BoundTextures has 32 units per stage; others are skipped rather than written out of
        // range.
        if (b.unit < 0 || b.unit >= 32)
            continue;
        // A texture already on record is bound again only after an invalidation. The record
        // changes only if the bind succeeded, so an unknown id is tried again next time.
        if ((m_RebindAll || m_BoundTextures[stage][b.unit] != b.texture) &&
            BindTextureAndSampler(stage, b.unit, b.sampler, b.texture))
            m_BoundTextures[stage][b.unit] = b.texture;
    }
}

void GfxDeviceMetal::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    TextureRecordMetal* record = FindTextureRecordMetal(texture);
    if (!record)
        return;
    record->sampler.filter = uint8_t(params.filter);
    record->sampler.wrap = uint8_t(params.wrap);
    // The sampler keeps these values in single bytes, so an anisotropy of 300 is stored as 255
    // instead of wrapping to 44.
    record->sampler.anisotropy = uint8_t(std::clamp(params.anisotropy, 0, 255));
    // Bit 0 says whether the texture has mipmaps; the other flag bits are kept.
    record->sampler.flags = uint8_t((record->sampler.flags & ~1u) | (params.hasMipMaps ? 1u : 0u));
}

// ---- viewport and scissor ----
void GfxDeviceMetal::ApplyViewportAndScissor()
{
    // BeginPass calls this for each new encoder, which starts without the rectangles set while no
    // pass was open.
    if (!m_Encoder)
        return;
    metal::Viewport v;
    v.originX = m_Viewport.x;
    v.originY = m_Viewport.y;
    v.width = m_Viewport.width;
    v.height = m_Viewport.height;
    v.znear = 0;
    v.zfar = 1;
    m_Encoder->setViewport(v);
    m_Encoder->setScissorRect({m_Scissor.x, m_Scissor.y, m_Scissor.width, m_Scissor.height});
}

// Keeps the caller's rectangle in m_ViewportCopy and the one for Metal in m_Viewport. Only the
// back buffer needs the flip to a top-left origin, taken against the surface height, so the target
// must be set first.
void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    m_ViewportCopy = rect;
    RenderSurfaceBase* color = m_Active.color[0];
    m_Viewport = color && color->backBuffer ? FlipRectToTopLeft(rect, color->height) : rect;
    // With no pass open the value is just stored, and BeginPass applies it.
    if (m_PassOpen && m_Encoder)
    {
        metal::Viewport v;
        v.originX = m_Viewport.x;
        v.originY = m_Viewport.y;
        v.width = m_Viewport.width;
        v.height = m_Viewport.height;
        m_Encoder->setViewport(v);
    }
}

// Follows the same path as SetViewport: the caller's rectangle is kept, the flipped one goes to
// Metal.
void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_ScissorCopy = rect;
    RenderSurfaceBase* color = m_Active.color[0];
    m_Scissor = color && color->backBuffer ? FlipRectToTopLeft(rect, color->height) : rect;
    if (m_PassOpen && m_Encoder)
        m_Encoder->setScissorRect({m_Scissor.x, m_Scissor.y, m_Scissor.width, m_Scissor.height});
}

// Metal has no switch for the scissor test, so disabling it means a rectangle that covers the
// whole colour surface. m_ScissorCopy keeps the last requested rectangle.
void GfxDeviceMetal::DisableScissor()
{
    RenderSurfaceBase* color = m_Active.color[0];
    m_Scissor = {0, 0, color ? color->width : 0, color ? color->height : 0};
    if (m_PassOpen && m_Encoder)
        m_Encoder->setScissorRect({m_Scissor.x, m_Scissor.y, m_Scissor.width, m_Scissor.height});
}

// ---- command buffers and passes ----
void GfxDeviceMetal::RereadCommandQueue()
{
    if (metal::Ref<metal::CommandQueue> queue = ShellQueue())
        m_Queue = queue;
}

// enqueue reserves the buffer's place in the queue now, so command buffers run in the order they
// were created, whenever each is committed. Without a queue m_CommandBuffer becomes null and
// passes can't open.
void GfxDeviceMetal::NewCommandBuffer()
{
    m_CommandBuffer = m_Queue ? m_Queue->commandBuffer() : nullptr;
    if (m_CommandBuffer)
        m_CommandBuffer->enqueue();
}

// Does nothing when no compute encoder is open, so callers don't need to test first.
void GfxDeviceMetal::EndComputeEncoder()
{
    if (m_ComputeEncoder)
    {
        m_ComputeEncoder->endEncoding();
        m_ComputeEncoder.reset();
    }
}

// Blocks until the GPU has finished everything recorded so far, then opens a new command buffer.
// Encoders have to end before a commit. Ending the pass resets the active target, so a caller in
// the middle of rendering must set its target again.
void GfxDeviceMetal::CommitAndWait()
{
    EndPass();
    EndComputeEncoder();
    if (m_CommandBuffer)
    {
        m_CommandBuffer->commit();
        m_CommandBuffer->waitUntilCompleted();
    }
    NewCommandBuffer();
}

// Opens a pass without asking for a clear, so the load codes in m_Active decide what happens to
// the old contents.
void GfxDeviceMetal::EnsurePass()
{
    if (!m_PassOpen)
    {
        const float black[4] = {0, 0, 0, 0};
        BeginPass(0, black, 1.0f, 0);
    }
}

void GfxDeviceMetal::BeginPass(uint32_t clearFlags, const float color[4], float clearDepth, int stencil)
{
    // An open pass is kept as it is, and its clear values can't be changed any more. Clear tests
    // for this and draws instead.
    if (m_PassOpen || !m_CommandBuffer)
        return;
    auto pass = metal::Make<metal::RenderPassDescriptor>();
    for (int i = 0; i < m_Active.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceMetal* s = AsMetal(m_Active.color[i]);
        if (!s || !s->texture)
            continue;
        metal::RenderPassColorAttachmentDescriptor& a = pass->colorAttachments[i];
        metal::Ref<metal::Texture> resolve;
        // Only a multisampled surface with a resolve texture is resolved at the end of the pass.
        if (s->samples > 1 && s->resolveTexture)
            resolve = s->resolveTexture;
        // Once a surface is flagged single-sample, drawing goes straight into the resolve texture
        // and there is nothing left to resolve. PrepareDraw uses the same test for the pipeline's
        // format and sample count, and the two must agree.
        if (resolve && (s->metalFlags & kMetalSurfaceSingleSample))
        {
            a.texture = resolve;
            resolve.reset();
        }
        else
            a.texture = s->texture;
        a.resolveTexture = resolve;
        // Clamped to the levels the texture has: with 5 levels, a request for level 7 renders into
        // level 4.
        a.level = std::clamp(m_Active.mipLevel, 0, a.texture->mipmapLevelCount - 1);
        // The third coordinate goes to a different field for each type: a depth plane for 3D, a
        // slice for arrays and a face from 0 to 5 for cubes.
        if (a.texture->textureType == metal::TextureType3D)
            a.depthPlane = m_Active.depthSlice;
        else if (a.texture->textureType == metal::TextureType2DArray)
            a.slice = m_Active.depthSlice;
        else if (a.texture->textureType == metal::TextureTypeCube)
            a.slice = std::clamp(m_Active.cubemapFace, 0, 5);
        for (int c = 0; c < 4; ++c)
            a.clearColor[c] = color[c];
        const uint8_t load = LoadCode(m_Active.loadFlags, i);
        // An explicit clear wins over the load code. Otherwise 1 clears, 2 leaves the contents
        // undefined and any other code loads them.
        a.loadAction = (clearFlags & kGfxClearColor) || load == 1 ? metal::LoadActionClear
                       : load == 2                                 ? metal::LoadActionDontCare
                                                                   : metal::LoadActionLoad;
        const uint8_t store = LoadCode(m_Active.storeFlags, i);
        // With a resolve target both codes resolve. Code 1 matters for a surface without one,
        // whose contents are then dropped after the pass.
        if (store == 1)
            a.storeAction = resolve ? metal::StoreActionMultisampleResolve : metal::StoreActionDontCare;
        else
            a.storeAction = resolve ? metal::StoreActionMultisampleResolve : metal::StoreActionStore;
    }
    RenderSurfaceMetal* d = AsMetal(m_Active.depth);
    // Depth load and store codes live in the top byte of each word.
    const uint8_t dLoad = uint8_t((m_Active.loadFlags >> 24) & 0xFF);
    uint8_t dStore = uint8_t((m_Active.storeFlags >> 24) & 0xFF);
    if (d && d->samples > 1 && (d->metalFlags & kMetalSurfaceSingleSample) && !d->singleSampleDepth && d->texture)
    {
        // Depth format from the surface, or the device's default.
        if (d->depthFormat == 0)
            d->depthFormat = m_DeviceSpecific;
        // The single-sample depth texture is made when a pass first needs it. The store code then
        // becomes 1, so this pass doesn't keep its depth.
        MakeSingleSampleDepth(*d);
        dStore = 1;
    }
    if (d && d->texture)
    {
        // Matches the colour case: a flagged surface renders into its single-sample texture, which
        // must have the same sample count as the colour attachments.
        const bool single = (d->metalFlags & kMetalSurfaceSingleSample) && d->singleSampleDepth;
        metal::RenderPassDepthAttachmentDescriptor& a = pass->depthAttachment;
        a.texture = single ? d->singleSampleDepth : d->texture;
        a.clearDepth = clearDepth;
        a.loadAction = (clearFlags & kGfxClearDepth) || dLoad == 1 ? metal::LoadActionClear
                       : dLoad == 2                                 ? metal::LoadActionDontCare
                                                                    : metal::LoadActionLoad;
        a.storeAction = dStore == 1 ? metal::StoreActionDontCare : metal::StoreActionStore;
        // A multisampled depth surface that has a single-sample copy fills it at the end of the
        // pass, if the device can resolve depth.
        if (d->singleSampleDepth && !(d->metalFlags & kMetalSurfaceSingleSample) && m_DepthResolve)
        {
            a.storeAction = metal::StoreActionMultisampleResolve;
            a.resolveTexture = d->singleSampleDepth;
        }
        // resolveTexture on a depth surface is its stencil. The stencil follows the depth load
        // code and has no code of its own.
        if (d->resolveTexture)
        {
            metal::RenderPassStencilAttachmentDescriptor& st = pass->stencilAttachment;
            st.texture = single && d->singleSampleStencil ? d->singleSampleStencil : d->resolveTexture;
            st.clearStencil = uint32_t(stencil);
            st.loadAction = (clearFlags & kGfxClearStencil) || dLoad == 1 ? metal::LoadActionClear
                            : dLoad == 2                                   ? metal::LoadActionDontCare
                                                                           : metal::LoadActionLoad;
            // The resolve above has a target for depth only, so a resolving pass simply stores its
            // stencil.
            st.storeAction = a.storeAction == metal::StoreActionMultisampleResolve ? metal::StoreActionStore
                                                                                  : a.storeAction;
            // The depth resolve fills singleSampleDepth but not the stencil beside it, so there
            // are no earlier stencil values worth loading and the attachment starts cleared.
            if (d->singleSampleStencil && (d->metalFlags & kMetalSurfaceSingleSample) && m_DepthResolve)
                st.loadAction = metal::LoadActionClear;
        }
    }
    m_Pass = pass;
    m_Encoder = m_CommandBuffer->renderCommandEncoderWithDescriptor(*pass);
    // The encoder just made has default state and no bindings, so everything cached about the
    // previous one is dropped before the first draw.
    InvalidateState();
    m_PassOpen = true;
    ApplyViewportAndScissor();
}

// Closes the encoder, generates mipmaps where wanted and makes the back buffer the active target.
// It returns at once when no pass is open, and then m_Active is left as it was.
void GfxDeviceMetal::EndPass()
{
    if (!m_PassOpen)
        return;
    m_Pass.reset();
    if (m_Encoder)
    {
        m_Encoder->endEncoding();
        m_Encoder.reset();
    }
    for (int i = 0; i < m_Active.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceMetal* s = AsMetal(m_Active.color[i]);
        // Surfaces with both flag bits get their lower mip levels from what the pass drew. The
        // blit encoder can open only because the render encoder has ended above.
        if (s && s->texture && (s->flags & 2) && (s->flags & 128) && m_CommandBuffer)
        {
            auto blit = m_CommandBuffer->blitCommandEncoder();
            blit->generateMipmapsForTexture(s->texture);
            blit->endEncoding();
        }
    }
    // Callers that go on with another target must set it after this point, as SetRenderTargets
    // does; an earlier assignment would be overwritten here.
    m_Active.color[0] = m_BackBufferColor;
    m_Active.depth = m_BackBufferDepth;
    m_Active.mipLevel = 0;
    const int w = m_BackBufferColor ? m_BackBufferColor->width : 0;
    const int h = m_BackBufferColor ? m_BackBufferColor->height : 0;
    m_Viewport = m_Scissor = {0, 0, w, h};
    m_PassOpen = false;
}

// Setting the target that is already active keeps the pass open, which avoids a store and a reload
// of its contents.
void GfxDeviceMetal::SetRenderTargets(const RenderSurfaceSetup& setup)
{
    if (SameTarget(setup, m_Active))
        return;
    ++m_Stats.renderTargetChanges;
    InvalidateState();
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceMetal* old = AsMetal(m_Active.color[i]);
        // A multisampled surface that stops being a target goes back to multisampled rendering the
        // next time it is used.
        if (old && old->samples > 1 && setup.color[i] != old)
            old->metalFlags &= uint8_t(~kMetalSurfaceSingleSample);
    }
    RenderSurfaceMetal* oldDepth = AsMetal(m_Active.depth);
    if (oldDepth && oldDepth->samples > 1 && setup.depth != oldDepth)
        oldDepth->metalFlags &= uint8_t(~kMetalSurfaceSingleSample);
    // Must run before m_Active is replaced, since it generates mipmaps for the old surfaces and
    // then resets the target.
    EndPass();
    m_Active = setup;
    m_PassOpen = false;
    RenderSurfaceBase* c = setup.color[0];
    // Size of the chosen mip level, at least 1: a width of 1024 at level 3 gives 128, and a width
    // of 4 at level 3 gives 1.
    const int w = c ? std::max(c->width >> setup.mipLevel, 1) : 0;
    const int h = c ? std::max(c->height >> setup.mipLevel, 1) : 0;
    // Viewport and scissor now cover the whole level, so a caller's own rectangles have to be set
    // after the target.
    m_Viewport = m_Scissor = {0, 0, w, h};
}

RenderSurfaceBase* GfxDeviceMetal::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_Active.color[index] : nullptr;
}

// ---- clear ----
void GfxDeviceMetal::Clear(uint32_t flags, const float color[4], float depth, int stencil)
{
    // With no pass open, the clear becomes the load action of a new one, which needs no drawing.
    // Depth is reversed here, so a clear to 1 (far) is passed on as 0.
    if (!m_PassOpen)
    {
        BeginPass(flags, color, 1.0f - depth, stencil);
        return;
    }
    ClearByDrawing(flags, color);
}

void GfxDeviceMetal::MakeClearPrograms()
{
    // Both programs are made on first use and kept until the destructor deletes them.
    if (m_ClearPrograms[0])
        return;
    const char* entries[2] = {"mtlClearVertexShader", "mtlClearFragmentShader"};
    for (int i = 0; i < 2; ++i)
    {
        m_ClearPrograms[i] = new GpuProgramMetal();
        // The length leaves out the string's terminating zero. Entry 0 is the vertex program and
        // entry 1 the fragment program, one less than their stage numbers.
        m_ClearPrograms[i]->CreateFromSource(*m_Device, i + 1, kClearShaderSource, sizeof(kClearShaderSource) - 1,
                                             entries[i]);
        m_ClearPrograms[i]->SetName("Hidden/InternalClearMetal");
        m_ClearParams[i] = new GpuProgramParamSet();
    }
    // Channel 0 feeds attribute 0 and channel 2 feeds attribute 1, as in the shader source; -1
    // marks channels the program doesn't read.
    const int32_t map[kVertexChannelCount] = {0, -1, 1, -1, -1, -1, -1, -1};
    m_ClearPrograms[0]->SetVertexInputMap(map);
    // The one constant is a 4 by 4 float matrix, 64 bytes at the start of the buffer.
    // WriteBuiltinMatrices fills it for each draw.
    const int cb = m_ClearParams[0]->AddConstantBuffer("Globals", 64, 0);
    m_ClearParams[0]->AddMatrixParam("glstate_matrix_mvp", 0, 0, 0, 4, 4, cb, nullptr);
    m_ClearParams[0]->Finalize();
    m_ClearParams[1]->Finalize();
}

// Clears inside an open pass by drawing a quad with programs and states of its own, then puts the
// caller's back. Being a draw, it touches only the area inside the current viewport and scissor.
void GfxDeviceMetal::ClearByDrawing(uint32_t flags, const float color[4])
{
    MakeClearPrograms();
    const DeviceBlendState* blend = m_Blend;
    const DeviceRasterState* raster = m_Raster;
    const DeviceDepthState* depth = m_Depth;
    const DeviceStencilState* stencilState = m_Stencil;
    const int reference = m_StencilReference;
    GpuProgramMetal* programs[kShaderTypeCount];
    const GpuProgramParamSet* params[kShaderTypeCount];
    // Copied because SetShadersThreadable below overwrites both arrays.
    std::copy(std::begin(m_StagePrograms), std::end(m_StagePrograms), programs);
    std::copy(std::begin(m_StageParams), std::end(m_StageParams), params);

    GpuProgram* clearPrograms[kShaderTypeCount] = {nullptr, m_ClearPrograms[0], m_ClearPrograms[1]};
    GpuProgramParamSet* clearParams[kShaderTypeCount] = {nullptr, m_ClearParams[0], m_ClearParams[1]};
    std::vector<uint8_t> streams[2];
    // Turns the parameters into the value streams SetShadersThreadable expects. No property sheets
    // are needed, as the matrix is filled in at draw time.
    for (int i = 0; i < 2; ++i)
        m_ClearParams[i]->WriteValues(nullptr, nullptr, streams[i], 0, nullptr, nullptr, this);
    const uint8_t* values[kShaderTypeCount] = {nullptr, streams[0].data(), streams[1].data()};
    SetShadersThreadable(clearPrograms, clearParams, values);

    GfxBlendState b;
    // 15 writes all four colour channels; 0 leaves the colour alone when only depth or stencil is
    // cleared.
    b.renderTargetWriteMask = (flags & kGfxClearColor) ? 15 : 0;
    SetBlendState(CreateBlendState(b));
    GfxDepthState d;
    d.depthWrite = (flags & kGfxClearDepth) ? 1 : 0;
    d.depthFunc = 8;
    SetDepthState(CreateDepthState(d));
    GfxStencilState s;
    if (flags & kGfxClearStencil)
    {
        s.stencilEnable = 1;
        s.readMask = s.writeMask = 255;
        s.stencilFuncFront = s.stencilFuncBack = 8;
        s.stencilPassOpFront = s.stencilPassOpBack = 1;
    }
    else
        s.stencilFuncFront = s.stencilFuncBack = 0;
    SetStencilState(CreateStencilState(s), 0);
    GfxRasterState r;
    r.cullMode = 0;
    SetRasterState(CreateRasterState(r));
    const bool wire = GetWireframe();
    // In wireframe the quad would touch only its edges.
    SetWireframe(false);

    // Restores the caller's matrices when the function returns, after the quad has been drawn.
    DeviceMatricesScope matrices(*this);
    Matrix4x4f identity;
    identity.SetIdentity();
    SetWorldMatrix(identity);
    LoadFullScreenOrthoMatrix(*this, -1, 100);
    // 5 has bits 0 and 2 set, the two channels the clear program's input map uses.
    const uint32_t mask = 5;
    ImmediateBegin(kPrimitiveQuads, &mask);
    ImmediateColor(color[0], color[1], color[2], color[3]);
    // The corners of the unit square, which the projection above spreads over the whole viewport.
    ImmediateVertex(0, 0, -100);
    ImmediateVertex(0, 1, -100);
    ImmediateVertex(1, 1, -100);
    ImmediateVertex(1, 0, -100);
    ImmediateEnd();

    SetWireframe(wire);
    // The stage arrays are put back directly, without starting another constant layout.
    std::copy(programs, programs + kShaderTypeCount, m_StagePrograms);
    std::copy(params, params + kShaderTypeCount, m_StageParams);
    SetBlendState(blend);
    SetRasterState(raster);
    SetDepthState(depth);
    SetStencilState(stencilState, reference);
    // The quad left its own pipeline and states in the encoder, so the next draw has to set
    // everything again.
    InvalidateState();
}

// ---- programs ----
GpuProgram* GfxDeviceMetal::CreateGpuProgram(int type, const void* code, size_t size, CreateGpuProgramOutput& output)
{
    // Only the two Metal program types are built here; the base class deals with the rest.
    if (type != kGpuProgramMetalVS && type != kGpuProgramMetalFS)
        return GfxDevice::CreateGpuProgram(type, code, size, output);
    auto* program = new GpuProgramMetal();
    program->CreateFromBlob(*m_Device, type, code, size);
    return program;
}

bool GfxDeviceMetal::IsShaderActive(int stage) const
{
    return stage >= 0 && stage < kShaderTypeCount && m_StagePrograms[stage] != nullptr;
}

void GfxDeviceMetal::DestroySubProgram(void* subProgram) { DeleteGfxSubProgram(subProgram); }

void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    auto* metalProgram = static_cast<GpuProgramMetal*>(program);
    // Cached pipeline states refer to the program by address. They go before the delete, so a
    // later program at the same address can't be matched with an old pipeline.
    m_Pipelines.RemoveProgram(metalProgram);
    delete program;
    // Clears the stages that still use the program, so no draw follows a dangling pointer. Only
    // the address is compared; the deleted object isn't read.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (m_StagePrograms[stage] == metalProgram)
        {
            m_StagePrograms[stage] = nullptr;
            m_StageParams[stage] = nullptr;
        }
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program)
        static_cast<GpuProgramMetal*>(program)->SetName(name);
}

void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                          GpuProgramParamSet* const params[kShaderTypeCount],
                                          const uint8_t* const values[kShaderTypeCount])
{
    // Writing values can also bind textures and buffers, which needs an open encoder.
    EnsurePass();
    m_Ring.BeginLayout();
    // All constant buffers of all stages are reserved before anything is written. FinishLayout may
    // move to another ring buffer, and values written earlier would stay behind in the old one.
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
    {
        m_StagePrograms[stage] = static_cast<GpuProgramMetal*>(programs[stage]);
        m_StageParams[stage] = params[stage];
        if (m_StagePrograms[stage] && m_StageParams[stage])
            for (const GpuConstantBuffer& cb : m_StageParams[stage]->GetConstantBuffers())
                m_Ring.Reserve(stage, cb.size, cb.bindIndex);
    }
    m_Ring.FinishLayout();
    // A stage without values keeps its reserved space, but nothing is written to it here.
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
        if (m_StagePrograms[stage] && m_StageParams[stage] && values && values[stage])
            WriteStageValuesMetal(*m_StageParams[stage], values[stage], stage, m_Ring, *this, this);
}

// Writes over the block that SetShadersThreadable laid out and starts no layout of its own, so it
// has to come after that call. CommitDrawBlock carries earlier values along, so a sheet needs to
// hold only what changes.
void GfxDeviceMetal::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    EnsurePass();
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
    {
        if (!m_StagePrograms[stage] || !m_StageParams[stage])
            continue;
        std::vector<uint8_t> stream;
        m_StageParams[stage]->WriteSheetValues(properties, stream);
        WriteStageValuesMetal(*m_StageParams[stage], stream.data(), stage, m_Ring, *this, this);
    }
}

void GfxDeviceMetal::WriteBuiltinMatrices()
{
    const Matrix4x4f& worldView = GetWorldViewMatrix();
    Matrix4x4f mvp;
    MultiplyMatrices4x4(GetDeviceProjectionMatrix(), worldView, mvp);
    Matrix4x4f values[kBuiltinObjectMatrixCount];
    bool computed[kBuiltinObjectMatrixCount] = {};
    // Computes a matrix the first time a program asks for it and reuses it for the other buffers
    // and stages of this draw. The inversions are skipped entirely when no program needs them.
    auto value = [&](int i) -> const Matrix4x4f& {
        if (!computed[i])
        {
            computed[i] = true;
            switch (i)
            {
            case 0:
                values[i] = mvp;
                break;
            case 1:
                values[i] = worldView;
                break;
            case 2:
                values[i] = m_WorldMatrix;
                break;
            case 3:
                InvertMatrix4x4Full(m_WorldMatrix, values[i]);
                break;
            case 4:
                values[i] = worldView;
                values[i].Transpose();
                break;
            // The remaining index is the inverse transpose of the world-view matrix, the form used
            // for normals.
            default:
                InvertMatrix4x4Full(worldView, values[i]);
                values[i].Transpose();
                break;
            }
        }
        return values[i];
    };
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
    {
        if (!m_StagePrograms[stage] || !m_StageParams[stage])
            continue;
        const BuiltinMatrixParam* builtins = m_StageParams[stage]->GetBuiltinMatrixParams();
        for (const GpuConstantBuffer& cb : m_StageParams[stage]->GetConstantBuffers())
        {
            if (cb.bindIndex < 0 || cb.bindIndex >= ConstantBufferRingMetal::kBindIndices)
                continue;
            // A constant buffer is identified by its name id in the low half and its size in the
            // high half: name 5 with 64 bytes gives 0x00400005.
            const int32_t key = int32_t(uint32_t(cb.nameId) | (uint32_t(cb.size) << 16));
            for (int i = 0; i < kBuiltinObjectMatrixCount; ++i)
                if (builtins[i].location >= 0 && builtins[i].constantBuffer == key)
                    std::memcpy(m_Ring.Address(stage, cb.bindIndex) + builtins[i].location, value(i).m_Data, 64);
            // Bound again for each draw, because each draw has its block at a different offset.
            m_Ring.Bind(stage, cb.bindIndex);
        }
    }
    // Has to follow the binds, which use the current block's offset. From here on writes go to a
    // copy, so they can't change the draw about to be encoded.
    m_Ring.CommitDrawBlock();
}

void GfxDeviceMetal::BeforeDrawCall()
{
    // The pass comes first: the binds made while writing the matrices are dropped if no encoder is
    // open.
    EnsurePass();
    WriteBuiltinMatrices();
}

// Also the ring's way to bind its blocks. Stages other than vertex and fragment go to the compute
// encoder, and a bind without a matching open encoder is dropped.
void GfxDeviceMetal::BindBuffer(int stage, const metal::Ref<metal::Buffer>& buffer, size_t offset, int index)
{
    if (stage == kShaderVertex)
    {
        if (m_Encoder)
            m_Encoder->setVertexBuffer(buffer, offset, size_t(index));
    }
    else if (stage == kShaderFragment)
    {
        if (m_Encoder)
            m_Encoder->setFragmentBuffer(buffer, offset, size_t(index));
    }
    else if (m_ComputeEncoder)
        m_ComputeEncoder->setBuffer(buffer, offset, size_t(index));
}

// Binds from behind the counter, so a shader sees element 0 at its first byte. Unknown ids are
// ignored.
void GfxDeviceMetal::BindComputeBufferParam(int stage, uint32_t id, int bindIndex)
{
    auto it = m_ComputeBuffers.find(id);
    if (it != m_ComputeBuffers.end())
        BindBuffer(stage, it->second.buffer, it->second.counterOffset, bindIndex);
}

// ---- buffers ----
BufferMetalImpl* GfxDeviceMetal::CreateBuffer(GfxBuffer::Kind kind)
{
    // The new buffer is registered with the device and has to be deleted through DeleteBuffer,
    // which takes it off the register again.
    auto* buffer = new BufferMetalImpl(kind);
    RegisterBuffer(buffer);
    return buffer;
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data, uint32_t)
{
    if (!buffer)
        return;
    static_cast<BufferMetalImpl*>(buffer)->Update(*m_Device, m_Frames, usage, mode, size, data);
    // An update without data only sets the buffer up, so it doesn't count as an upload.
    if (data)
    {
        if (buffer->GetKind() == GfxBuffer::kVertexBuffer)
        {
            ++m_Stats.vertexBufferUploads;
            m_Stats.vertexBufferUploadBytes += int32_t(size);
        }
        else
        {
            ++m_Stats.indexBufferUploads;
            m_Stats.indexBufferUploadBytes += int32_t(size);
        }
    }
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    if (!buffer)
        return nullptr;
    // Counted with the size of the whole buffer, not of the range written: a 100-byte write into a
    // 4096-byte buffer adds 4096.
    if (buffer->GetKind() == GfxBuffer::kVertexBuffer)
    {
        ++m_Stats.vertexBufferUploads;
        m_Stats.vertexBufferUploadBytes += int32_t(buffer->GetSize());
    }
    else
    {
        ++m_Stats.indexBufferUploads;
        m_Stats.indexBufferUploadBytes += int32_t(buffer->GetSize());
    }
    return static_cast<BufferMetalImpl*>(buffer)->BeginWrite(*m_Device, m_Frames, offset, size);
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, uint32_t)
{
    if (buffer)
        static_cast<BufferMetalImpl*>(buffer)->EndWrite();
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (!buffer)
        return;
    UnregisterBuffer(buffer);
    delete buffer;
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    // Only the current sub-buffer is labelled, and a buffer that has none yet is skipped. A null
    // name clears the label.
    if (buffer && static_cast<BufferMetalImpl*>(buffer)->GetCurrentBuffer())
        static_cast<BufferMetalImpl*>(buffer)->GetCurrentBuffer()->setLabel(name ? name : "");
}

// The current sub-buffer changes when a dynamic buffer rotates, so the pointer should be fetched
// again each frame rather than kept.
void* GfxDeviceMetal::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    return buffer ? static_cast<BufferMetalImpl*>(buffer)->GetCurrentBuffer().get() : nullptr;
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO() { return new GenericDynamicVBO(*this, 2, 0x400000, 0x10000); }

// ---- draws ----
bool GfxDeviceMetal::PrepareDraw(VertexDeclaration* declaration, const Stream* streams, int streamCount,
                                 uint32_t channelMask, bool& usesDefault, int& base)
{
    // The key describes all that a Metal pipeline state fixes: programs, vertex layout, blending,
    // target formats and sample count. It is zeroed as a whole so that padding and unused targets
    // have a known value.
    RenderPipelineKeyMetal key;
    std::memset(&key, 0, sizeof(key));
    key.vertexProgram = m_StagePrograms[kShaderVertex];
    key.fragmentProgram = m_StagePrograms[kShaderFragment];
    key.declaration = declaration;
    key.blend = m_Blend;
    key.channelMask = channelMask;
    // The key keeps strides in 8 bits, so a stride must not exceed 255.
    for (int s = 0; s < streamCount && s < 4; ++s)
        key.strides[s] = uint8_t(streams[s].stride);
    for (int i = 0; i < m_Active.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceMetal* c = AsMetal(m_Active.color[i]);
        if (!c || (c->flags & kSurfaceNoAPIObjects) || !c->texture)
            continue;
        // Must pick the same texture as BeginPass does, because Metal requires the pipeline's
        // formats to match the attachments.
        const bool single = (c->metalFlags & kMetalSurfaceSingleSample) && c->resolveTexture;
        key.colorFormats[i] = single ? c->resolveTexture->pixelFormat : c->texture->pixelFormat;
    }
    RenderSurfaceMetal* c0 = AsMetal(m_Active.color[0]);
    // A surface in single-sample mode counts as 1 sample whatever it was created with; a sample
    // field of 0 also counts as 1.
    key.sampleCount = c0 ? ((c0->metalFlags & kMetalSurfaceSingleSample) ? 1 : std::max(c0->samples, 1)) : 1;
    RenderSurfaceMetal* d = AsMetal(m_Active.depth);
    if (d && !(d->flags & kSurfaceNoAPIObjects))
    {
        if (d->texture)
            key.depthFormat = d->texture->pixelFormat;
        // The stencil format comes from resolveTexture, where depth surfaces keep their stencil.
        if (d->resolveTexture)
            key.stencilFormat = d->resolveTexture->pixelFormat;
    }
    key.depthWrite = key.depthFormat && m_Depth ? m_Depth->sourceState.depthWrite : 0;
    key.hasStencil = key.stencilFormat != 0;
    const auto* decl = static_cast<const VertexDeclarationMetal*>(declaration);
    // A channel that is asked for but missing from the declaration is read from the default
    // attribute buffer. Draws without geometry pass a mask of 0 and so never need it.
    for (int ch = 0; ch < kVertexChannelCount; ++ch)
        if ((channelMask & (1u << ch)) && (!decl || decl->channels.channels[ch].dimension == 0))
            key.defaultChannelUsed = 1;
    const GpuProgramParamSet* vp = m_StageParams[kShaderVertex];
    // Vertex buffers share one index space with the program's other buffers and come after them.
    // With 1 buffer parameter and 2 constant buffers the streams start at index 3, and the default
    // attributes sit at 7.
    key.vertexBufferBase = vp ? int32_t(vp->GetBufferParams().size() + vp->GetConstantBuffers().size()) : 0;
    usesDefault = key.defaultChannelUsed != 0;
    base = key.vertexBufferBase;

    const metal::Ref<metal::RenderPipelineState>& state = m_Pipelines.GetRenderPipelineState(*m_Device, key, m_Active.colorCount);
    // Has to precede the checks below: it may open the pass, which creates the encoder and clears
    // m_CurrentPipeline and the other cached state.
    BeforeDrawCall();
    if (!m_Encoder)
        return false;
    // A combination that failed to build is skipped (it was reported once).
    if (!state)
        return false;
    // The comparison saves setting the same pipeline twice. InvalidateState resets the pointer for
    // each new encoder, so a stale match isn't possible.
    if (state.get() != m_CurrentPipeline)
    {
        m_Encoder->setRenderPipelineState(state);
        m_CurrentPipeline = state.get();
    }
    ApplyStates();
    return true;
}

// An instance count of 0 is taken as 1. Six indices of a triangle list with 4 vertices and 3
// instances count as 6 triangles and 12 vertices. batch is false for the further ranges of one
// call.
void GfxDeviceMetal::CountDraw(int topology, uint32_t count, uint32_t vertices, uint32_t instances, bool batch)
{
    const int32_t n = int32_t(std::max(instances, 1u));
    if (batch)
        ++m_Stats.draw.batches;
    ++m_Stats.draw.calls;
    const int32_t primitives = GfxDeviceStats::PrimitiveCount(topology, int32_t(count)) * n;
    m_Stats.draw.triangles += primitives;
    m_Stats.draw.trianglesSent += primitives;
    m_Stats.draw.vertices += int32_t(vertices) * n;
}

void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration)
{
    if (!declaration)
        return;
    Stream streams[4];
    // At most four streams are used, and a null array means none.
    const int n = vertexStreams ? std::clamp(streamCount, 0, 4) : 0;
    for (int s = 0; s < n; ++s)
    {
        streams[s].buffer = vertexStreams[s].buffer;
        streams[s].stride = vertexStreams[s].stride;
    }
    // The channels the vertex program reads.
    uint32_t mask = 0;
    // Built from the program's input map rather than the mesh, so PrepareDraw can spot channels
    // the mesh doesn't provide. With no vertex program the mask stays 0.
    if (GpuProgramMetal* vp = m_StagePrograms[kShaderVertex])
        for (int ch = 0; ch < kVertexChannelCount; ++ch)
            if (vp->GetVertexInputMap()[ch] >= 0)
                mask |= 1u << ch;
    DrawBuffersMetal(indexBuffer, streams, n, ranges, rangeCount, declaration, mask);
}

void GfxDeviceMetal::DrawBuffersMetal(GfxBuffer* indexBuffer, const Stream* streams, int streamCount,
                                      const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                      uint32_t channelMask)
{
    if (!declaration)
        return;
    bool usesDefault = false;
    int base = 0;
    if (!PrepareDraw(declaration, streams, streamCount, channelMask, usesDefault, base))
        return;
    const int32_t frame = m_Frames.Counter();
    auto* indices = static_cast<BufferMetalImpl*>(indexBuffer);
    // Stamps the sub-buffer with this frame, so a later write in the frame goes to a copy instead
    // of changing what this draw reads.
    if (indices)
        indices->MarkUsed(frame);
    bool first = true;
    uint32_t previousBase = 0;
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        // The streams depend on the base vertex alone, so ranges that share one reuse the
        // bindings.
        if (first || range.baseVertex != previousBase)
        {
            for (int s = 0; s < streamCount; ++s)
            {
                auto* vb = static_cast<BufferMetalImpl*>(streams[s].buffer);
                if (!vb)
                    continue;
                vb->MarkUsed(frame);
                // The base vertex is applied as a byte offset on each stream, not in the draw
                // call: stride 32 and base vertex 100 give offset 3200. The indices are used
                // unchanged.
                BindBuffer(kShaderVertex, vb->GetCurrentBuffer(), size_t(streams[s].stride) * range.baseVertex,
                           base + s);
            }
            // Index base + 4 lies behind the four possible streams, however many are in use.
            if (usesDefault)
                BindBuffer(kShaderVertex, m_DefaultAttributes, 0, base + 4);
        }
        previousBase = range.baseVertex;
        // An instance count of 0 draws one instance.
        const uint32_t instances = std::max(range.instanceCount, 1u);
        if (indices && indices->GetCurrentBuffer())
            m_Encoder->drawIndexedPrimitives(PrimitiveMetal(range.topology), range.indexCount, 0,
                                             indices->GetCurrentBuffer(), range.firstIndexByte, instances);
        else
            m_Encoder->drawPrimitives(PrimitiveMetal(range.topology), range.firstVertex, range.vertexCount, instances);
        // Only the first range counts as a batch; the others add calls, primitives and vertices.
        CountDraw(range.topology, indices ? range.indexCount : range.vertexCount, range.vertexCount, instances, first);
        first = false;
    }
}

// Draws without vertex buffers, so the vertex program has to make its positions from the vertex
// number. The null declaration and zero mask tell PrepareDraw that no channels are read.
void GfxDeviceMetal::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    bool usesDefault;
    int base;
    if (!PrepareDraw(nullptr, nullptr, 0, 0, usesDefault, base))
        return;
    const uint32_t instances = uint32_t(std::max(instanceCount, 1));
    m_Encoder->drawPrimitives(PrimitiveMetal(topology), 0, size_t(vertexCount), instances);
    CountDraw(topology, uint32_t(vertexCount), uint32_t(vertexCount), instances, true);
}

void GfxDeviceMetal::DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                             int firstIndex)
{
    auto* indices = static_cast<BufferMetalImpl*>(indexBuffer);
    // Tested before PrepareDraw, so a call that can't draw neither opens a pass nor uses up
    // constant memory.
    if (!indices || !indices->GetCurrentBuffer())
        return;
    bool usesDefault;
    int base;
    if (!PrepareDraw(nullptr, nullptr, 0, 0, usesDefault, base))
        return;
    indices->MarkUsed(m_Frames.Counter());
    const uint32_t instances = uint32_t(std::max(instanceCount, 1));
    // Index type 0 is Metal's 16-bit type, hence two bytes per index: firstIndex 30 starts at byte
    // 60.
    m_Encoder->drawIndexedPrimitives(PrimitiveMetal(topology), size_t(indexCount), 0, indices->GetCurrentBuffer(),
                                     size_t(2 * firstIndex), instances);
    CountDraw(topology, uint32_t(indexCount), uint32_t(indexCount), instances, true);
}

// The GPU reads the counts from the arguments buffer when the draw runs. They aren't known here,
// so the draw isn't added to the statistics.
void GfxDeviceMetal::DrawNullGeometryIndirect(int topology, ComputeBufferID arguments, uint32_t byteOffset)
{
    auto it = m_ComputeBuffers.find(arguments);
    if (it == m_ComputeBuffers.end())
        return;
    bool usesDefault;
    int base;
    if (!PrepareDraw(nullptr, nullptr, 0, 0, usesDefault, base))
        return;
    m_Encoder->drawPrimitivesIndirect(PrimitiveMetal(topology), it->second.buffer, byteOffset);
}

void GfxDeviceMetal::DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                                     uint32_t byteOffset)
{
    auto* indices = static_cast<BufferMetalImpl*>(indexBuffer);
    auto it = m_ComputeBuffers.find(arguments);
    if (!indices || !indices->GetCurrentBuffer() || it == m_ComputeBuffers.end())
        return;
    bool usesDefault;
    int base;
    if (!PrepareDraw(nullptr, nullptr, 0, 0, usesDefault, base))
        return;
    // The index buffer is read by the GPU later, so it is stamped like in any other indexed draw.
    indices->MarkUsed(m_Frames.Counter());
    m_Encoder->drawIndexedPrimitivesIndirect(PrimitiveMetal(topology), 0, indices->GetCurrentBuffer(), 0,
                                             it->second.buffer, byteOffset);
}

// ---- frame ----
void GfxDeviceMetal::BeginFrame()
{
    const MetalShellHooks& shell = GetMetalShellHooks();
    // Runs once per value of the frame counter. A second BeginFrame before the next present keeps
    // the display surfaces already fetched.
    if (m_BackBufferFrame != int64_t(m_Frames.Counter()))
    {
        if (shell.startFrameRendering)
            shell.startFrameRendering();
        // The shell's surface is aliased into the fixed record, so pointers to m_BackColor stay
        // valid while the texture behind it changes.
        if (RenderSurfaceBase* color = shell.mainDisplayColorSurface ? shell.mainDisplayColorSurface() : nullptr)
            AliasRenderSurfacePlatform(m_BackColor, color);
        if (RenderSurfaceBase* depth = shell.mainDisplayDepthSurface ? shell.mainDisplayDepthSurface() : nullptr)
            AliasRenderSurfacePlatform(m_BackDepth, depth);
        m_BackBufferFrame = m_Frames.Counter();
    }
    SetInsideFrame(true);
    RereadCommandQueue();
    // PresentFrame leaves a new command buffer behind, so this is mainly for the first frame, or
    // for when there was no queue at that time.
    if (!m_CommandBuffer)
        NewCommandBuffer();
}

// Ends the frame: finishes the pass, lets the shell present, commits the command buffer, moves the
// frame counter on and prepares the back buffer for the next frame. The order matters, since
// stamps and the completion handler depend on the counter's value.
void GfxDeviceMetal::PresentFrame()
{
    const MetalShellHooks& shell = GetMetalShellHooks();
    EndPass();
    // The hook runs before the commit, so the frame's command buffer is still open to it.
    if (shell.present)
        shell.present(m_Stats, m_Frames.Counter());
    InvalidateState();
    if (shell.endFrameRendering)
        shell.endFrameRendering();
    m_Ring.TrimmingCheck();
    // Takes one of the four counts and blocks while four earlier frames are unfinished. The
    // completion handler below gives the count back.
    m_Semaphore.Wait();
    // Read before the counter moves on. The handler runs later, when the counter already names
    // another frame, so it needs its own copy.
    const int32_t frame = m_Frames.Counter();
    if (m_CommandBuffer)
    {
        MetalFrames* frames = &m_Frames;
        FrameSemaphoreMetal* semaphore = &m_Semaphore;
        // Runs when the GPU is done, on a thread of Metal's. The frame number is stored before the
        // signal, so a thread woken by the semaphore already sees the frame as complete and can
        // reuse its buffers.
        m_CommandBuffer->addCompletedHandler([frames, semaphore, frame](metal::CommandBuffer*) {
            frames->lastCompletedFrame.store(frame, std::memory_order_release);
            semaphore->Signal();
        });
    }
    else
        m_Semaphore.Signal();
    // Has to come before the commit, since a command buffer with an open encoder can't be
    // committed.
    EndComputeEncoder();
    metal::Ref<metal::CommandBuffer> committed = std::move(m_CommandBuffer);
    if (committed)
        committed->commit();
    committed.reset();
    // From here on stamps belong to the next frame. The increment follows the commit, so
    // everything in the committed buffer carries the old number.
    m_Frames.frameCounter.fetch_add(1, std::memory_order_acq_rel);
    RereadCommandQueue();
    NewCommandBuffer();
    RenderSurfaceBase* displayColor = shell.mainDisplayColorSurface ? shell.mainDisplayColorSurface() : nullptr;
    RenderSurfaceBase* displayDepth = shell.mainDisplayDepthSurface ? shell.mainDisplayDepthSurface() : nullptr;
    if (displayColor || displayDepth)
        SetBackBufferColorDepthSurface(displayColor, displayDepth);
    for (RenderSurfaceMetal* s : {m_BackColor, m_BackDepth})
    {
        // Load code 1 makes the next frame's first pass clear the back buffer rather than load old
        // contents.
        s->PendingLoad() = 1;
        if (m_DepthResolve)
            s->metalFlags &= uint8_t(~kMetalSurfaceSingleSample);
    }
    RenderSurfaceSetup setup;
    setup.color[0] = m_BackColor;
    setup.depth = m_BackDepth;
    setup.colorCount = 1;
    // Packed the way BeginPass unpacks them: colour 0 in the lowest byte, depth in the top byte.
    // Two load codes of 1 give 0x01000001.
    setup.loadFlags = uint32_t(m_BackColor->PendingLoad()) | (uint32_t(m_BackDepth->PendingLoad()) << 24);
    setup.storeFlags = uint32_t(m_BackColor->PendingStore()) | (uint32_t(m_BackDepth->PendingStore()) << 24);
    m_BackColor->PendingLoad() = m_BackDepth->PendingLoad() = 0;
    SetRenderTargets(setup);
    // SetRenderTargets ignores the flags when it compares and returns early if the back buffer is
    // already active, as it is after EndPass. Written here, they take effect either way.
    m_Active.loadFlags = setup.loadFlags;
    m_Active.storeFlags = setup.storeFlags;
    // Comes after the counter has moved, so the ring buffer picked now is stamped with the new
    // frame.
    m_Ring.StartFrame();
}

