// The OpenGL ES device: creation and Init, destruction, the state objects
// and their filtered Set...State, clears, frames, the back buffer, thread
// ownership, plug-in hooks and the scratch dynamic VBO. Surfaces and texture
// uploads are in TexturesGLES.cpp.

#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/OpenGLES/TransformFeedbackSkinningGLES.h"

#include <cmath>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/OpenGLES/BlitProgramGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "Runtime/Utilities/CommandLine.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "platform/gles/GlesShell.h"

namespace
{
DeviceStateGLES* g_DeviceState = nullptr;
// Set by Init once the display is up. The destructor clears it only while it still points at the
// dying device, so deleting an older device leaves a newer one in place.
GfxDeviceGLES* g_Device = nullptr;

// The raw bytes of the value become the map key, so two values share a cache entry only when every
// byte matches. Callers therefore fill the whole struct, starting from = {} or naming each field.
// For floats this means 0.0f and -0.0f give different keys. The assert stops a changed struct from
// being cut short or read past its end.
template <size_t N, class T> ByteKey<N> MakeKey(const T& value)
{
    static_assert(sizeof(T) == N, "key size");
    ByteKey<N> key;
    std::memcpy(key.bytes.data(), &value, N);
    return key;
}
} // namespace

GfxDeviceGLES* GetCurrentGfxDeviceGLES()
{
    return g_Device;
}

void MarkDeviceVertexInputDirty(DeviceStateGLES* state)
{
    // Marks all three vertex input bits, the same value DeviceUseProgram sets. A null state is
    // ignored.
    if (state != nullptr)
        state->vertexInputDirty |= 7;
}

// ------------------------------------------------------------------ creation

GfxDeviceGLES::GfxDeviceGLES()
{
    // Only a starting value: Init sets the renderer again from the context level it is given.
    SetRenderer(kGfxRendererOpenGLES3x);
}

// Turns a renderer into a context level and builds the device for it. An ES 3.x request follows
// the selected API: 3 gives level 2, 5 gives level 4, and a value outside 2 to 5 falls back to 4.
// API 2 gives level 1, so Init then reports the ES 2.0 renderer. Returns null for a renderer with
// no GL level and when Init fails; otherwise the caller owns the device.
GfxDevice* CreateGfxDeviceGLES(int renderer)
{
    // Zero stands for "not a GL renderer" and is tested below.
    int level = 0;
    if (renderer == kGfxRendererOpenGLES20)
        level = 1;
    else if (renderer == kGfxRendererOpenGLES3x)
    {
        const int api = HasSelectedRenderingAPI() ? GetSelectedRenderingAPI() : 3;
        level = api >= 2 && api <= 5 ? api - 1 : 4;
    }
    else if (renderer == kGfxRendererOpenGLCore)
        level = 12;
    if (level == 0)
        return nullptr;
    return CreateGfxDeviceGLESAtLevel(level);
}

GfxDeviceGLES* CreateGfxDeviceGLESAtLevel(int level)
{
    GfxDeviceGLES* device = new GfxDeviceGLES();
    // Init returns 0 only when the main display cannot be set up, which is before contextMap is
    // created. The destructor must therefore be able to run without one.
    if (device->Init(level) == 0)
    {
        delete device;
        return nullptr;
    }
    return device;
}

// Both tables are indexed by context level: 1 to 4 are the ES levels and 5 to 12 the desktop ones.
// Level 0 and levels out of range give the plain name, even with force-clamped on the command
// line. The strings are static, so callers must not free them.
const char* GfxDeviceGLES::GetContextLevelName(int level)
{
    static const char* const names[13] = {
        " <OpenGL>",     " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>",
        " <OpenGL 3.2>", " <OpenGL 3.3>",    " <OpenGL 4.0>",    " <OpenGL 4.1>",    " <OpenGL 4.2>",
        " <OpenGL 4.3>", " <OpenGL 4.4>",    " <OpenGL 4.5>"};
    static const char* const clamped[13] = {" <OpenGL>",
                                            " <OpenGL ES 2.0 (no extensions)>",
                                            " <OpenGL ES 3.0 (no extensions)>",
                                            " <OpenGL ES 3.1 (no extensions)>",
                                            " <OpenGL ES 3.1 AEP (no extensions)>",
                                            " <OpenGL 3.2 (no extensions)>",
                                            " <OpenGL 3.3 (no extensions)>",
                                            " <OpenGL 4.0 (no extensions)>",
                                            " <OpenGL 4.1 (no extensions)>",
                                            " <OpenGL 4.2 (no extensions)>",
                                            " <OpenGL 4.3 (no extensions)>",
                                            " <OpenGL 4.4 (no extensions)>",
                                            " <OpenGL 4.5 (no extensions)>"};
    if (level < 0 || level > 12)
        level = 0;
    return HasCommandLineArgument("force-clamped") && level != 0 ? clamped[level] : names[level];
}

// Returns 0 if the display fails, with the device pointers still unset, and 1 otherwise. The order
// matters: the display supplies the context that InitGL works on, contextMap must exist before
// SetupBackBuffer uses it, and the default states must exist before the second DeviceResetState
// makes them current.
int GfxDeviceGLES::Init(int level)
{
    SetLastGfxContextLevel(level);
    // Level 1 asks the display for ES 2; every other level, the desktop ones included, asks for 3.
    if (!InitMainDisplayRenderingGLES(level == 1 ? 2 : 3))
        return 0;
    g_DeviceState = &m_State;
    g_Device = this;
    InstallGLSLProgramBuilderGLES();
    SetRenderer(level == 1 ? kGfxRendererOpenGLES20 : level <= 4 ? kGfxRendererOpenGLES3x : kGfxRendererOpenGLCore);
    contextMap = std::make_unique<ContextMapGLES>(this);
    m_Wrapper.SetDeviceState(&m_State);
    m_Wrapper.InitGL(level);
    m_Level = level;
    m_State.wrapper = &m_Wrapper;

    // This runs DeviceResetState for the first time, while defaultDepthState is still null, so the
    // depth shadow stays empty until the reset further down.
    SetupBackBuffer(reinterpret_cast<void*>(uintptr_t(1)));
    m_Wrapper.InsertDebugMessage("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    const GraphicsCaps& caps = GetGraphicsCaps();
    PrintConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                 IsGLESLevel(level) ? " ES " : " ", caps.glVersionMajor, caps.glVersionMinor,
                 GetContextLevelName(level), int(uint32_t(uintptr_t(m_Wrapper.GetContext()))));

    // Depth writes off and compare index 0. SetDepthState falls back to this state when the
    // current target has no usable depth surface.
    m_State.defaultDepthState = CreateDepthStateFromKey(0, 0);
    // The default blend state has a write mask of 0 on each target and blending off. SetBlendState
    // uses it in place of any state that writes no colour to target 0.
    GLBlendDesc masked = {};
    for (GLBlendTargetDesc& t : masked.targets)
        t = GLBlendTargetDesc{0, 1, 0, 1, 0, 0, 0, 0};
    m_State.defaultBlendState = CreateBlendStateFromDesc(masked);
    // A second reset is needed now that defaultDepthState exists: it becomes current and its
    // function and mask are sent to GL.
    DeviceResetState();

    // Zero means "not created yet"; DeviceBindTexture creates each sampler object on first use.
    for (uint32_t& sampler : m_State.samplers)
        sampler = 0;
    m_Compute.highestTarget = -1;
    for (ComputeStateGLES::Target& t : m_Compute.targets)
        t = ComputeStateGLES::Target{};
    for (uint64_t& stamp : m_Compute.lastBarrier)
        stamp = 0;
    // Starts one above the zeroed lastBarrier entries, so none of them equals the current stamp.
    m_Compute.barrierStamp = 1;
    m_Compute.pendingBarriers = 0;
    InvalidateState();
    // The destructor sends the plug-in shutdown event only when this flag is set, which pairs it
    // with the initialize event below.
    SetInitialized(true);
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    // Plug-ins that ask for the device while they hear of it find this one.
    InstallGfxDeviceForPluginEvents(*this);
    NotifyPluginsOfDeviceEvent(nullptr, kPluginDeviceEventInitialize);
    return 1;
}

// The main context is made current first because the releases below make GL calls. Plug-ins hear
// of the shutdown while the GL objects still exist. The context map is released before the
// display's present resources, and the global pointers go last.
GfxDeviceGLES::~GfxDeviceGLES()
{
    MakeMainContextCurrentGLES();
    if (IsInitialized())
        NotifyPluginsOfDeviceEvent(nullptr, kPluginDeviceEventShutdown);
    // Must follow the shutdown event, so that a plug-in asking for the device while it handles the
    // event still finds this one.
    ForgetGfxDeviceAfterPluginEvents(*this);
    m_State.currentProgram = nullptr;
    m_State.currentParams = nullptr;
    DeleteDefaultBuffers();
    ClearSkinningPrograms();
    m_Skinning.reset();
    ReleaseComputeState();
    m_State.uniformBuffers.RemoveAll();
    DeleteDynamicVBO();
    DataBufferPoolGLES::DestroyPool();
    if (GetGLESCaps().hasSamplerObjects && m_Wrapper.gl.glDeleteSamplers != nullptr)
        for (uint32_t& sampler : m_State.samplers)
            m_Wrapper.DeleteSampler(sampler);
    for (RenderSurfaceBase** surface : {&m_BackBufferColor, &m_BackBufferDepth})
        if (*surface != nullptr)
        {
            RenderSurfaceRecordGLES* gles = static_cast<RenderSurfaceRecordGLES*>(*surface);
            delete gles->refCount;
            gles->refCount = nullptr;
        }
    if (contextMap != nullptr)
        contextMap->ReleaseAll();
    contextMap.reset();
    ReleasePresentResourcesGLES();
    if (g_DeviceState == &m_State)
        g_DeviceState = nullptr;
    if (g_Device == this)
        g_Device = nullptr;
    // Another device may have installed its own wrapper since, and that one must stay current.
    if (GetCurrentGLWrapper() == &m_Wrapper)
        SetCurrentGLWrapper(nullptr);
}

int GfxDeviceGLES::GetContextLevel() const
{
    return GetGLESCaps().level;
}

// Null before Init has built contextMap, and when the map has no cache for the current context.
// Callers check for null and then skip the framebuffer part of their work.
FramebufferCacheGLES* GfxDeviceGLES::GetCurrentFramebufferCache() const
{
    return contextMap != nullptr ? contextMap->GetCurrentCache() : nullptr;
}

// ------------------------------------------------------------- state objects

const DeviceBlendStateGLES* GfxDeviceGLES::CreateBlendStateFromDesc(const GLBlendDesc& desc)
{
    // Each distinct description has exactly one state object, owned by this map through a
    // unique_ptr. Because of that, ApplyBlendState can compare pointers instead of contents, and
    // the pointers stay valid when the map grows.
    auto& slot = m_State.blendStates[MakeKey<68>(desc)];
    if (slot == nullptr)
    {
        slot = std::make_unique<DeviceBlendStateGLES>();
        const GLBlendTargetDesc& t = desc.targets[0];
        // The engine's form of the state has room for one target, so it shows target 0 only. Bit 1
        // of the flags is alpha to mask: flags 2 gives (2 >> 1) & 1 = 1.
        slot->sourceState = GfxBlendState{t.writeMask, t.srcColor, t.dstColor, t.srcAlpha,
                                          t.dstAlpha,  t.colorOp,  t.alphaOp,  uint8_t((desc.flags >> 1) & 1)};
        ConvertBlendDesc(desc, slot->gl);
    }
    return slot.get();
}

// An index of 9 or more uses the GL function of index 0, but keeps its own value in the key and in
// the state. The key also holds the GL function, low byte first: GL_LEQUAL, 0x0203, is stored as
// 03 02.
const DeviceDepthStateGLES* GfxDeviceGLES::CreateDepthStateFromKey(uint8_t write, uint8_t compareIndex)
{
    const uint16_t function = uint16_t(GLTranslationGLES::CompareFunction(compareIndex < 9 ? compareIndex : 0));
    const uint8_t key[4] = {write, compareIndex, uint8_t(function & 0xFF), uint8_t(function >> 8)};
    ByteKey<4> k;
    std::memcpy(k.bytes.data(), key, 4);
    auto& slot = m_State.depthStates[k];
    if (slot == nullptr)
    {
        slot = std::make_unique<DeviceDepthStateGLES>();
        slot->sourceState = GfxDepthState{write, int8_t(compareIndex)};
        slot->write = write;
        slot->compareIndex = compareIndex;
        slot->glFunction = function;
    }
    return slot.get();
}

const DeviceStencilStateGLES* GfxDeviceGLES::CreateStencilStateFromDesc(const GLStencilDesc& desc)
{
    // The description is twelve single bytes and serves as its own key. As with blend states,
    // equal descriptions give the same pointer, which SetStencilState relies on when it filters.
    auto& slot = m_State.stencilStates[MakeKey<12>(desc)];
    if (slot == nullptr)
    {
        slot = std::make_unique<DeviceStencilStateGLES>();
        std::memcpy(&slot->sourceState, &desc, 0);
        slot->sourceState = GfxStencilState{desc.enabled,   desc.readMask,  desc.writeMask,  desc.frontFunc,
                                            desc.frontPass, desc.frontFail, desc.frontZFail, desc.backFunc,
                                            desc.backPass,  desc.backFail,  desc.backZFail};
        ConvertStencilDesc(desc, slot->gl);
    }
    return slot.get();
}

// Serves both states asked for by the engine and those SetRasterState derives from the global bias
// or a forced cull mode. Each new combination of the three values adds one entry.
const DeviceRasterStateGLES* GfxDeviceGLES::CreateRasterStateFromValues(int cullMode, int depthBias, float slopeBias)
{
    // Three four-byte members leave no padding, so no undefined bytes get into the key.
    struct
    {
        int32_t cull, bias;
        float slope;
    } key{cullMode, depthBias, slopeBias};
    auto& slot = m_State.rasterStates[MakeKey<12>(key)];
    if (slot == nullptr)
    {
        slot = std::make_unique<DeviceRasterStateGLES>();
        slot->sourceState = GfxRasterState{cullMode, depthBias, slopeBias};
    }
    return slot.get();
}

// The object belongs to the cache, and equal settings return the same pointer, so callers must not
// delete it or change it. The const_cast only meets the interface's return type. The same goes for
// the other three Create...State methods below.
DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& s)
{
    // One description for every target, blending per target off.
    GLBlendDesc desc = {};
    for (GLBlendTargetDesc& t : desc.targets)
        t = GLBlendTargetDesc{s.renderTargetWriteMask, s.srcBlend, s.dstBlend,     s.srcBlendAlpha,
                              s.dstBlendAlpha,         s.blendOp,  s.blendOpAlpha, 0};
    // Bit 1 requests alpha to coverage. Bit 0, separate blending for each target, stays clear, so
    // ApplyBlendState uses the calls that set all targets at once.
    desc.flags = s.alphaToMask ? 2u : 0u;
    return const_cast<DeviceBlendStateGLES*>(CreateBlendStateFromDesc(desc));
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& s)
{
    // Clamps before the narrowing to uint8_t, as a negative function would otherwise turn into a
    // large index.
    const int index = s.depthFunc >= 0 && s.depthFunc < 9 ? s.depthFunc : 0;
    return const_cast<DeviceDepthStateGLES*>(CreateDepthStateFromKey(s.depthWrite, uint8_t(index)));
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& s)
{
    // The fourth byte carries no setting, but it is part of the cache key. It has to be 0
    // everywhere, or equal states would get separate objects.
    const GLStencilDesc desc = {s.stencilEnable,    s.readMask,           s.writeMask,          0,
                                s.stencilFuncFront, s.stencilPassOpFront, s.stencilFailOpFront, s.stencilZFailOpFront,
                                s.stencilFuncBack,  s.stencilPassOpBack,  s.stencilFailOpBack,  s.stencilZFailOpBack};
    return const_cast<DeviceStencilStateGLES*>(CreateStencilStateFromDesc(desc));
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& s)
{
    return const_cast<DeviceRasterStateGLES*>(
        CreateRasterStateFromValues(s.cullMode, s.depthBias, s.slopeScaledDepthBias));
}

// ------------------------------------------------------------- setting state

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    const DeviceBlendStateGLES* s = static_cast<const DeviceBlendStateGLES*>(state);
    if (s == nullptr)
        return;
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    const RenderSurfaceRecordGLES* first = cache != nullptr ? cache->CurrentSetup().color[0] : nullptr;
    // Target 0 is a surface without a texture that is not the back buffer, so nothing may be
    // written to its colour. The state is replaced by a copy with every write mask at 0.
    if (first != nullptr && (first->flags & kSurfaceFlagNoTexture) != 0 && !first->backBuffer)
    {
        // The masked copy is looked up once and remembered on the state. It is owned by the blend
        // state map like any other, so nothing here frees it.
        if (s->maskedVariant == nullptr)
        {
            GLBlendDesc desc = s->gl.desc;
            for (GLBlendTargetDesc& t : desc.targets)
                t.writeMask = 0;
            s->maskedVariant = CreateBlendStateFromDesc(desc);
        }
        s = s->maskedVariant;
    }
    else if (s->gl.desc.targets[0].writeMask == 0)
        s = m_State.defaultBlendState;
    // States that write nothing to target 0 have been replaced by the shared default by now, so
    // switching between them makes no GL calls.
    ApplyBlendState(s);
}

// Sends GL only what differs from currentBlendState, which must therefore mirror what GL holds.
// Code that changes blend state behind its back has to go through DeviceResetState before the next
// call.
void GfxDeviceGLES::ApplyBlendState(const DeviceBlendStateGLES* s)
{
    const DeviceBlendStateGLES* previous = m_State.currentBlendState;
    if (s == previous)
        return;
    GLWrapperGLES& w = m_Wrapper;
    const GLESCapabilities& caps = GetGLESCaps();
    const bool perTarget = (s->gl.desc.flags & 1) != 0;
    // Indexed calls set one target and plain calls set all of them. After a switch between the
    // two, the previous state no longer tells what each target holds, so masks, factors and
    // equations are all sent again.
    const bool modeChange = previous == nullptr || ((previous->gl.desc.flags & 1) != 0) != perTarget;
    // A state with blending off sends neither factors nor equations. Coming from such a state, its
    // stored values may never have reached GL and cannot be used for filtering.
    const bool forced = modeChange || previous == nullptr || !previous->gl.blendEnabled;
    // With no previous state the mask counts as 0xFF, which no four-bit mask from 0 to 15 can
    // equal, so the mask is sent.
    auto maskOf = [](const DeviceBlendStateGLES* b, int i)
    { return b != nullptr ? b->gl.desc.targets[i].writeMask : 0xFF; };
    if (s->gl.blendEnabled)
    {
        if (previous == nullptr || !previous->gl.blendEnabled)
            w.Enable(kGLCapBlend);
        // At least one pass, so that target 0 is set even when no render target is active.
        const int n = perTarget ? std::max(1, GetActiveRenderTargetCount()) : 1;
        for (int i = 0; i < n; ++i)
        {
            const GLBlendStateGLES::Target& t = s->gl.targets[i];
            const GLBlendStateGLES::Target* p = previous != nullptr ? &previous->gl.targets[i] : nullptr;
            const uint8_t mask = s->gl.desc.targets[i].writeMask;
            if (modeChange || mask != maskOf(previous, i))
            {
                // Red is bit 3 and alpha bit 0. Mask 9, binary 1001, writes red and alpha only; 15
                // writes all four channels.
                const GLboolean r = (mask >> 3) & 1, g = (mask >> 2) & 1, b = (mask >> 1) & 1, a = mask & 1;
                perTarget ? w.gl.glColorMaski(i, r, g, b, a) : w.gl.glColorMask(r, g, b, a);
            }
            if (forced || p == nullptr || t.srcColor != p->srcColor || t.dstColor != p->dstColor ||
                t.srcAlpha != p->srcAlpha || t.dstAlpha != p->dstAlpha)
                perTarget ? w.gl.glBlendFuncSeparatei(i, t.srcColor, t.dstColor, t.srcAlpha, t.dstAlpha)
                          : w.gl.glBlendFuncSeparate(t.srcColor, t.dstColor, t.srcAlpha, t.dstAlpha);
            if (forced || p == nullptr || t.colorOp != p->colorOp || t.alphaOp != p->alphaOp)
            {
                // Class bit 2 marks advanced equations, which take one equation for colour and
                // alpha together and so need the non-separate call. Class bit 1 marks min and max.
                // Either kind is skipped when the context does not support it, since GL would
                // raise an error.
                if (t.equationClass & 2)
                {
                    if (caps.hasAdvancedBlend)
                        perTarget ? w.gl.glBlendEquationi(i, t.colorOp) : w.gl.glBlendEquation(t.colorOp);
                }
                else if ((t.equationClass & 1) && !caps.hasBlendMinMax)
                {
                }
                else
                    perTarget ? w.gl.glBlendEquationSeparatei(i, t.colorOp, t.alphaOp)
                              : w.gl.glBlendEquationSeparate(t.colorOp, t.alphaOp);
            }
        }
    }
    else
    {
        if (previous == nullptr || previous->gl.blendEnabled)
            w.Disable(kGLCapBlend);
        // With blending off, the mask of target 0 is sent with the plain call, which applies it to
        // all targets.
        const uint8_t mask = s->gl.desc.targets[0].writeMask;
        if (modeChange || mask != maskOf(previous, 0))
            w.gl.glColorMask((mask >> 3) & 1, (mask >> 2) & 1, (mask >> 1) & 1, mask & 1);
    }
    if (s->gl.desc.flags & 2)
        w.Enable(kGLCapAlphaToCoverage);
    else
        w.Disable(kGLCapAlphaToCoverage);
    m_State.currentBlendState = s;
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    const DeviceDepthStateGLES* s = static_cast<const DeviceDepthStateGLES*>(state);
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    const RenderSurfaceRecordGLES* depth = cache != nullptr ? cache->CurrentSetup().depth : nullptr;
    // Without a usable depth surface the request gives way to the default state, which writes no
    // depth. The choice is made when the state is set, from the target the cache holds at that
    // moment.
    if (depth == nullptr || ((depth->flags & kSurfaceFlagNoTexture) != 0 && !depth->backBuffer))
        s = m_State.defaultDepthState;
    // A null request leaves the depth state as it is, unless the default was put in its place
    // above.
    if (s == nullptr || s == m_State.currentDepthState)
        return;
    const DeviceDepthStateGLES* previous = m_State.currentDepthState;
    if (previous == nullptr || previous->compareIndex != s->compareIndex)
        m_Wrapper.gl.glDepthFunc(s->glFunction);
    if (previous == nullptr || previous->write != s->write)
        m_Wrapper.gl.glDepthMask(s->write ? GL_TRUE : GL_FALSE);
    m_State.currentDepthState = s;
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const DeviceStencilStateGLES* s = static_cast<const DeviceStencilStateGLES*>(state);
    // The reference value is part of the test because one state object is used with many
    // references: the same state with 1 and then 2 must reach GL twice. Both sides are compared as
    // uint32_t, the type in which the value is stored.
    if (s == m_State.currentStencilState && uint32_t(stencilRef) == m_State.currentStencilRef)
        return;
    m_Wrapper.ApplyStencilState(s != nullptr ? &s->gl : nullptr, uint32_t(stencilRef));
    m_State.currentStencilState = s;
    m_State.currentStencilRef = uint32_t(stencilRef);
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    // A null argument means "evaluate the last request again". SetForceCullMode uses this to apply
    // a changed override.
    const DeviceRasterStateGLES* s = static_cast<const DeviceRasterStateGLES*>(state);
    if (s == nullptr)
        s = m_State.requestedRasterState != nullptr ? m_State.requestedRasterState : m_State.currentRasterState;
    if (s == nullptr)
        return;
    // The request is stored before any override is added. If the biased result were stored
    // instead, each new evaluation would add the global bias again: a bias of 2 with a global 1
    // would become 3, then 4.
    m_State.requestedRasterState = s;
    // The summed constant bias is cut towards zero, as the state holds an int: 0.5 + 2 gives 2,
    // and -1.5 + 0 gives -1. The slope part stays a float.
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
        s = CreateRasterStateFromValues(s->sourceState.cullMode,
                                        int(std::trunc(m_GlobalDepthBias + float(s->sourceState.depthBias))),
                                        m_GlobalSlopeDepthBias + s->sourceState.slopeScaledDepthBias);
    // A value of -1 means no override. This step comes after the bias, so a forced cull mode keeps
    // the biased values.
    if (m_ForceCullMode != -1)
        s = CreateRasterStateFromValues(m_ForceCullMode, s->sourceState.depthBias, s->sourceState.slopeScaledDepthBias);
    ApplyRasterState(s);
}

// Takes the final state, with overrides already in it, and sends only the parts that changed.
// currentRasterState can therefore differ from requestedRasterState.
void GfxDeviceGLES::ApplyRasterState(const DeviceRasterStateGLES* s)
{
    const DeviceRasterStateGLES* previous = m_State.currentRasterState;
    if (s == previous)
        return;
    const GfxRasterState& n = s->sourceState;
    if (previous == nullptr || previous->sourceState.cullMode != n.cullMode)
        m_Wrapper.SetCullMode(uint32_t(n.cullMode));
    // glPolygonOffset takes the slope factor first and the constant units second, and sets both at
    // once, so a change in either sends both. The offset is switched off when both are zero.
    if (previous == nullptr || previous->sourceState.depthBias != n.depthBias ||
        previous->sourceState.slopeScaledDepthBias != n.slopeScaledDepthBias)
    {
        m_Wrapper.gl.glPolygonOffset(n.slopeScaledDepthBias, float(n.depthBias));
        if (n.depthBias != 0 || n.slopeScaledDepthBias != 0.0f)
            m_Wrapper.Enable(kGLCapPolygonOffsetFill);
        else
            m_Wrapper.Disable(kGLCapPolygonOffsetFill);
    }
    m_State.currentRasterState = s;
}

void GfxDeviceGLES::SetFrontFace()
{
    // A mirrored transform and inverted culling cancel out. With neither or both set the front
    // face is clockwise; with just one of them it is counter-clockwise.
    m_Wrapper.gl.glFrontFace((m_State.mirrored != 0) == m_InvertCulling ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetInvertCulling(bool invert)
{
    if (m_InvertCulling == invert)
        return;
    m_InvertCulling = invert;
    SetFrontFace();
}

void GfxDeviceGLES::SetMirroredTransform(bool mirrored)
{
    if ((m_State.mirrored != 0) == mirrored)
        return;
    // Must be stored before SetFrontFace, which reads it. The same holds for m_InvertCulling
    // above.
    m_State.mirrored = mirrored;
    SetFrontFace();
}

void GfxDeviceGLES::SetForceCullMode(int cullMode)
{
    if (m_ForceCullMode == cullMode)
        return;
    m_ForceCullMode = cullMode;
    // Null makes SetRasterState start from the stored request, so going back to -1 restores the
    // cull mode that was asked for.
    SetRasterState(nullptr);
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    const GLESCapabilities& caps = GetGLESCaps();
    // The request is recorded even where the context cannot honour it. Without framebuffer control
    // only the two records change and no GL call is made.
    m_State.srgbWriteRequested = enable;
    if (caps.hasSRGB && m_State.srgbWriteCurrent != int32_t(enable))
    {
        m_State.srgbWriteCurrent = enable;
        if (caps.hasSRGBFramebufferControl)
            enable ? m_Wrapper.Enable(kGLCapFramebufferSRGB) : m_Wrapper.Disable(kGLCapFramebufferSRGB);
    }
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    const GLESCapabilities& caps = GetGLESCaps();
    // True only when the context can really switch sRGB writes, whatever was requested.
    return caps.hasSRGB && caps.hasSRGBFramebufferControl && m_State.srgbWriteRequested;
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    // Bits of transformDirty: 1 for world, 2 for view and 4 for projection. 7 asks for all of
    // them.
    m_State.transformDirty |= 1;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    // 3 is the view bit plus the world bit, so a new view also marks the world part as out of
    // date.
    m_State.transformDirty |= 3;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    m_State.transformDirty |= 4;
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    // No GL call is made here: the rectangle is recorded and passed to the framebuffer cache.
    // Without a cache only the record changes.
    m_State.viewport = rect;
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->RequestViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    // GL ignores the scissor rectangle while the test is off, so the first rectangle turns it on.
    // The flag saves the call for the ones that follow.
    if (!m_State.scissorEnabled)
    {
        m_Wrapper.Enable(kGLCapScissorTest);
        m_State.scissorEnabled = 1;
    }
    m_State.scissor = rect;
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->RequestScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    // Only the test is switched off; the last rectangle stays in m_State.scissor.
    if (m_State.scissorEnabled)
    {
        m_Wrapper.Disable(kGLCapScissorTest);
        m_State.scissorEnabled = 0;
    }
}

void GfxDeviceGLES::BlendBarrier()
{
    const GLESCapabilities& caps = GetGLESCaps();
    // Needed only where advanced blending is not coherent. There, overlapping draws must have a
    // barrier between them, or they may read stale destination colours.
    if (caps.hasAdvancedBlend && !caps.hasAdvancedBlendCoherent && m_Wrapper.gl.glBlendBarrier != nullptr)
        m_Wrapper.gl.glBlendBarrier();
}

void GfxDeviceGLES::UpdateConstantBuffer(int id, int size, const void* data)
{
    // The block goes to uniformBuffers, which BeforeDrawCall commits ahead of the draw.
    m_State.uniformBuffers.AddBlock(id, size, data);
}

// ----------------------------------------------- device-level cache helpers

void GfxDeviceGLES::DeviceUseProgram(uint32_t program, bool isPatch, uint32_t patchVertices)
{
    const GLESCapabilities& caps = GetGLESCaps();
    // The wrapper's record of the bound program decides whether a bind is needed. On contexts with
    // rebindUnchangedProgram, a repeated program is bound by way of 0, which makes the second call
    // a real change.
    if (m_Wrapper.GetProgram() != program)
        m_Wrapper.UseProgram(program, isPatch);
    else if (caps.rebindUnchangedProgram)
        m_Wrapper.UseProgram(0, false), m_Wrapper.UseProgram(program, isPatch);
    if (isPatch && caps.hasTessellation)
        m_Wrapper.SetPatchVertices(patchVertices);
    // Set even when the program stays the same, so the vertex inputs are looked at again after
    // each call.
    m_State.vertexInputDirty |= 7;
}

// Binds a texture, and its sampler where one is used, through the shadow in m_State.units. Units
// past the table are ignored. The unit must be made active before the texture is bound, because
// glBindTexture acts on the active unit.
void GfxDeviceGLES::DeviceBindTexture(uint32_t name, int dimension, uint32_t unit, uint32_t samplerMode)
{
    if (unit >= kGLMaxTextureUnits)
        return;
    const GLESCapabilities& caps = GetGLESCaps();
    if (m_State.activeUnit != unit)
    {
        m_Wrapper.SetActiveTextureUnit(unit);
        m_State.activeUnit = unit;
    }
    DeviceStateGLES::Unit& record = m_State.units[unit];
    if (record.samplerMode != samplerMode && caps.hasCompute)
    {
        uint32_t sampler = 0;
        // Modes 0 to 3 each have a sampler object, created on first use: mode 1 calls
        // CreateSampler(1, 1, 0) and mode 2 calls CreateSampler(0, 0, 0). Any other mode binds
        // sampler 0, so the texture's own parameters apply.
        if (samplerMode < 4)
        {
            uint32_t& cached = m_State.samplers[samplerMode];
            if (cached == 0)
                cached = m_Wrapper.CreateSampler((samplerMode & 1) ? 1 : 0, samplerMode < 2 ? 1 : 0, 0);
            sampler = cached;
        }
        m_Wrapper.BindSampler(unit, sampler);
        record.samplerMode = samplerMode;
    }
    // A unit at or above unitsInUse is bound without looking at its record. With 2 units in use,
    // binding unit 4 raises the count to 5. Below the count, an equal name skips the bind; the
    // dimension need not be compared, since a GL texture keeps the target it was first bound to.
    if (int(unit) >= m_State.unitsInUse)
        m_State.unitsInUse = int(unit) + 1;
    else if (record.texture == name)
        return;
    m_Wrapper.BindTexture(name, dimension);
    record.texture = name;
    record.dimension = uint32_t(dimension);
}

// Brings GL and the shadow back together, for use when the context changes or other code may have
// touched GL. The shadow is emptied, the wrapper resets GL, and then the state objects that match
// the reset values are made current.
void GfxDeviceGLES::DeviceResetState()
{
    for (DeviceStateGLES::Unit& unit : m_State.units)
        unit = DeviceStateGLES::Unit{};
    m_State.unitsInUse = 0;
    // Not a valid unit, so the next DeviceBindTexture is sure to select its unit.
    m_State.activeUnit = kGLDeletedName;
    m_State.currentBlendState = nullptr;
    m_State.currentDepthState = nullptr;
    m_State.currentStencilState = nullptr;
    m_State.currentRasterState = nullptr;
    m_State.requestedRasterState = nullptr;
    m_State.currentStencilRef = 0;
    m_Wrapper.ResetState(&m_State, contextMap.get());

    // GL now holds the reset values; the matching state objects become current.
    GLBlendDesc blend = {};
    for (GLBlendTargetDesc& t : blend.targets)
        t = GLBlendTargetDesc{15, 1, 0, 1, 0, 0, 0, 0};
    m_State.currentBlendState = CreateBlendStateFromDesc(blend);
    // Stencil test off, both masks full. The layout is that of CreateStencilState, with the 0 in
    // fourth place.
    const GLStencilDesc stencil = {0, 0xFF, 0xFF, 0, 8, 0, 0, 0, 8, 0, 0, 0};
    m_State.currentStencilState = CreateStencilStateFromDesc(stencil);
    // Sent directly, because SetStencilState would find this state and reference 0 already current
    // and return early.
    m_Wrapper.ApplyStencilState(&m_State.currentStencilState->gl, 0);
    m_State.currentRasterState = CreateRasterStateFromValues(2, 0, 0.0f);
    // Gives SetRasterState(nullptr) a request to fall back on before the engine has set one.
    m_State.requestedRasterState = m_State.currentRasterState;
    m_State.currentDepthState = m_State.defaultDepthState;
    // Null only while Init runs its first reset, before the default depth state is created.
    if (m_State.currentDepthState != nullptr)
    {
        m_Wrapper.gl.glDepthFunc(m_State.currentDepthState->glFunction);
        m_Wrapper.gl.glDepthMask(m_State.currentDepthState->write ? GL_TRUE : GL_FALSE);
    }
}

// --------------------------------------------------------------------- clears

void GfxDeviceGLES::ClearWithWriteMasks(bool color, bool depth, bool stencil, const float colorValue[4],
                                        float depthValue, int stencilValue)
{
    // GL clears obey the write masks, so the mask of each cleared buffer is opened first. This
    // goes through state objects to keep the shadow true. The opened states stay current
    // afterwards, so the next Set...State call sees the difference and puts the engine's masks
    // back.
    uint32_t bits = 0;
    if (color)
    {
        const DeviceBlendStateGLES* current = m_State.currentBlendState;
        GLBlendDesc desc = {};
        if (current != nullptr)
            desc = current->gl.desc;
        else
            for (GLBlendTargetDesc& t : desc.targets)
                t = GLBlendTargetDesc{15, 1, 0, 1, 0, 0, 0, 0};
        desc.targets[0].writeMask = 15;
        // ApplyBlendState is called directly because SetBlendState could swap in a masked state
        // and the clear would then write nothing.
        ApplyBlendState(CreateBlendStateFromDesc(desc));
        bits |= GL_COLOR_BUFFER_BIT;
        if (GetGLESCaps().hasNVCoverageSample)
            bits |= 0x8000;
    }
    if (depth)
    {
        // Only the write flag changes; the compare index is kept. The state is sent here rather
        // than through SetDepthState, which may replace it with the default that does not write
        // depth.
        const DeviceDepthStateGLES* current = m_State.currentDepthState;
        const DeviceDepthStateGLES* writable =
            CreateDepthStateFromKey(1, current != nullptr ? current->compareIndex : 0);
        if (writable != m_State.currentDepthState)
        {
            const DeviceDepthStateGLES* previous = m_State.currentDepthState;
            if (previous == nullptr || previous->compareIndex != writable->compareIndex)
                m_Wrapper.gl.glDepthFunc(writable->glFunction);
            if (previous == nullptr || previous->write != writable->write)
                m_Wrapper.gl.glDepthMask(GL_TRUE);
            m_State.currentDepthState = writable;
        }
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
    {
        GLStencilDesc desc = {0, 0xFF, 0xFF, 0, 8, 0, 0, 0, 8, 0, 0, 0};
        if (m_State.currentStencilState != nullptr)
            desc = m_State.currentStencilState->gl.desc;
        // All eight bits are opened for writing, while the functions, operations and reference
        // value stay as they were.
        desc.writeMask = 0xFF;
        SetStencilState(CreateStencilStateFromDesc(desc), int(m_State.currentStencilRef));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    const float black[4] = {0, 0, 0, 0};
    // A null colour clears to transparent black.
    m_Wrapper.ClearBuffers(bits, colorValue != nullptr ? colorValue : black, false, stencilValue, depthValue);
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    // The clear is handed to the framebuffer cache, which knows the requested target. Without a
    // cache it is dropped.
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->ClearTarget(clearFlags, color, depth, stencil);
}

// --------------------------------------------------------------------- frames

void GfxDeviceGLES::BeforeDrawCall()
{
    // Brings the deferred work into GL ahead of a draw. The target comes first, then the matrices
    // and uniform blocks, then the random write targets where compute is supported. Barriers come
    // last, directly before the draw that must see earlier writes.
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->ApplyPendingTarget();
    UploadBuiltinMatrices();
    m_State.uniformBuffers.Commit();
    if (GetGLESCaps().hasCompute)
        BindRandomWriteTargets();
    FlushPendingBarriers();
}

// -------------------------------------------------------------------- shaders

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                         GpuProgramParamSet* const params[kShaderTypeCount],
                                         const uint8_t* const propertyBuffers[kShaderTypeCount])
{
    // Only the vertex slot is read, since one GLSL program object covers all stages. The stage
    // value 6 must be checked before the cast, as other GpuProgram kinds are not
    // GlslGpuProgramGLES.
    GpuProgram* vertex = programs != nullptr ? programs[kShaderVertex] : nullptr;
    GlslGpuProgramGLES* program = vertex != nullptr && vertex->GetStage() == 6
                                      ? static_cast<GlslGpuProgramGLES*>(vertex)->AsGlslProgram()
                                      : nullptr;
    // A program that did not link (or cannot run here) is never made current.
    if (program == nullptr || !program->IsSupported() || program->program == 0 || program->program == kGLDeletedName ||
        params == nullptr || params[kShaderVertex] == nullptr)
    {
        // Program and parameters are cleared together, so SetShaderPropertiesCopied does nothing
        // and IsShaderActive returns false until a usable program is set.
        m_State.currentProgram = nullptr;
        m_State.currentParams = nullptr;
        return;
    }
    // Another GL program holds other uniform values: every built-in matrix
    // is sent again.
    if (m_Wrapper.GetProgram() != program->program)
        m_State.transformDirty = 7;
    m_State.currentProgram = program;
    m_State.currentParams = params[kShaderVertex];
    const uint8_t* stream = propertyBuffers != nullptr ? propertyBuffers[kShaderVertex] : nullptr;
    // A missing property stream is passed as null with size 0, so the size never claims bytes that
    // are not there.
    ApplyProgramParameters(program, *m_State.currentParams, stream,
                           stream != nullptr ? m_State.currentParams->GetTotalSize() : 0);
    SetStageBuiltinMatrixParams(
        kShaderVertex, reinterpret_cast<const BuiltinMatrixParams*>(m_State.currentParams->GetBuiltinMatrixParams()));
}

void GfxDeviceGLES::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    // Values go to the program last accepted by SetShadersThreadable. Without one they are
    // dropped, not kept for later.
    if (m_State.currentProgram == nullptr || m_State.currentParams == nullptr)
        return;
    // The scratch buffer is a member reused from call to call. It must be emptied first, because
    // everything in it is passed on as the value stream.
    m_PropertyScratch.clear();
    m_State.currentParams->WriteSheetValues(properties, m_PropertyScratch);
    ApplyProgramParameters(m_State.currentProgram, *m_State.currentParams, m_PropertyScratch.data(),
                           m_PropertyScratch.size());
}

bool GfxDeviceGLES::IsShaderActive(int shaderType) const
{
    // The range check comes before the lookup, so a bad shader type gives false instead of reading
    // outside stagePresent.
    return m_State.currentProgram != nullptr && shaderType >= 0 && shaderType < kShaderTypeCount &&
           m_State.currentProgram->stagePresent[shaderType] != 0;
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

// Drops the current program if it is the one passed in, so no later call follows a dangling
// pointer. It compares addresses only and leaves the GL binding alone.
void GfxDeviceGLES::ForgetProgram(const GlslGpuProgramGLES* program)
{
    if (m_State.currentProgram == program)
    {
        m_State.currentProgram = nullptr;
        m_State.currentParams = nullptr;
    }
}

void GfxDeviceGLES::BeginFrame()
{
    SetInsideFrame(true);
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (cache == nullptr)
        return;
    // The load action is written to both surfaces and to the setup itself, so that all of them
    // agree before target 0 is made current. Either surface may be missing.
    RenderTargetSetupGLES& back = cache->BackBufferSetupMutable();
    if (back.color[0] != nullptr)
        back.color[0]->loadAction = 2;
    if (back.depth != nullptr)
        back.depth->loadAction = 2;
    back.colorLoadAction = back.depthLoadAction = 2;
    cache->SetStoredRenderTarget(0, true);
}

void GfxDeviceGLES::EndFrame()
{
    // Back buffer depth is not needed after the frame, and discarding it spares tiled GPUs from
    // writing it to memory.
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->DiscardBackBufferDepth();
    // The buffer pool counts frames through this call, so it belongs here exactly once per frame.
    DataBufferPoolGLES::GetPool().AdvanceFrame();
    SetInsideFrame(false);
}

void GfxDeviceGLES::PresentFrame()
{
    // A target that was set but never drawn to is still pending, and has to reach GL before the
    // present.
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->ApplyPendingTarget();
    // The display restores the bindings it changes; the shadow stays true.
    PresentMainDisplayGLES();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    bool lost = false;
    // Resources are rebuilt only when the query succeeds and reports a loss. The state is
    // invalidated in either case, and the result is always true.
    if (QueryDeviceLostGLES(&lost) && lost)
        RecreateResources();
    InvalidateState();
    return true;
}

void GfxDeviceGLES::RecreateResources()
{
    // The pool forgets its buffers instead of deleting them: their names belonged to the lost
    // context and could now refer to other objects.
    if (DataBufferPoolGLES* pool = DataBufferPoolGLES::GetPoolIfExists())
        pool->ForgetAll();
    ClearSkinningPrograms();
    DeleteDynamicVBO();
    // Called for its effect: it creates the dynamic VBO again right after the old one was deleted.
    GetDynamicVBO();
    if (GetGfxDeviceEngineServices().reloadTexturesAndRenderTextures != nullptr)
        GetGfxDeviceEngineServices().reloadTexturesAndRenderTextures();
    WriteLogMessage("Cannot reload shaders on this platform", 0, "", 0, kLogMessage);
    if (contextMap != nullptr && contextMap->GetCurrentCache() != nullptr)
        contextMap->GetCurrentCache()->ClearCache();
    InvalidateState();
}

void GfxDeviceGLES::GeneratePendingMipmaps()
{
    // The list holds plain pointers, so a surface must leave it before being destroyed. It is
    // emptied afterwards so that each request is served once.
    for (RenderSurfaceRecordGLES* surface : pendingMipmapSurfaces)
        m_Wrapper.GenerateTextureMipmaps(GetGLTextureName(surface->textureID), surface->dim);
    pendingMipmapSurfaces.clear();
}

void GfxDeviceGLES::SetupBackBuffer(void* nativeContext)
{
    const GLContextHandle context = reinterpret_cast<GLContextHandle>(nativeContext);
    // After the switch the shadow still describes the old context, so the reset has to come before
    // any filtered GL call.
    contextMap->MakeCurrent(m_Wrapper, context);
    DeviceResetState();
    GeneratePendingMipmaps();
    FramebufferCacheGLES* cache = contextMap->GetCurrentCache();
    GlesDisplay* display = GetMainGlesDisplay();
    if (cache == nullptr || display == nullptr)
        return;
    // The main display's framebuffer is the back buffer of its context; other
    // contexts keep their own registered one.
    const bool main = m_Wrapper.GetContext() == reinterpret_cast<GLContextHandle>(display->Context().NativeHandle());
    // The display's renderbuffers are registered as surfaces once, the first time its context is
    // current. Later calls reuse the two records.
    if (main && m_BackBufferColor == nullptr)
    {
        m_BackBufferColor = RegisterExternalSurface(nullptr, true, kTexDim2D, 0, display->ColorRenderbuffer(), 3, 0,
                                                    display->Width(), display->Height(), display->Samples(), true);
        m_BackBufferDepth = RegisterExternalSurface(nullptr, false, kTexDim2D, 0, display->DepthRenderbuffer(), 31, 0,
                                                    display->Width(), display->Height(), display->Samples(), true);
        m_OwnsBackBufferRecords[0] = m_OwnsBackBufferRecords[1] = true;
    }
    // The surface records are the same for each context; only the framebuffer handle differs.
    const FramebufferHandleGLES framebuffer =
        main ? FramebufferHandleGLES{display->Framebuffer(), m_Wrapper.GetContext()} : cache->DefaultFramebuffer();
    cache->SetBackBuffer(static_cast<RenderSurfaceRecordGLES*>(m_BackBufferColor),
                         static_cast<RenderSurfaceRecordGLES*>(m_BackBufferDepth), framebuffer);
}

// Assumes nothing about GL any more: all matrices are marked dirty, the state is reset and the
// framebuffer binding is forgotten. Call it after any outside code has used the context.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_State.transformDirty = 7;
    DeviceResetState();
    // Sent without a filter, because SetInvertCulling and SetMirroredTransform return early on an
    // unchanged value and would not correct GL.
    SetFrontFace();
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->ForgetBinding();
}

void GfxDeviceGLES::BeforePluginRender()
{
    // The plug-in draws to whatever is bound, so a target that is still pending must be bound
    // first.
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->ApplyPendingTarget();
    // Reports errors that are already waiting, so that the check in AfterPluginRender covers the
    // plug-in's own calls.
    m_Wrapper.CheckGLError("OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
}

void GfxDeviceGLES::AfterPluginRender()
{
    // Checked before InvalidateState, whose own GL calls could otherwise mix their errors with the
    // plug-in's.
    m_Wrapper.CheckGLError("OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
    InvalidateState();
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    // EGL refuses a context that is still current on another thread: the
    // hand-over then lost a release, and GL calls here would go nowhere.
    if (!MakeMainContextCurrentGLES())
        WriteLogMessage("OPENGL: the main context could not be made current on this thread", 0, __FILE__, __LINE__,
                        kLogError);
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    // Submits the queued commands while this thread still owns the context; after the next line it
    // can no longer make GL calls.
    m_Wrapper.gl.glFlush();
    ClearCurrentContextGLES();
}

void GfxDeviceGLES::Flush()
{
    m_Wrapper.gl.glFlush();
}

void GfxDeviceGLES::Finish()
{
    // Waits until the GPU has finished all commands, whereas Flush only submits them.
    m_Wrapper.gl.glFinish();
}

uint32_t GfxDeviceGLES::GetActiveFramebuffer()
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    // This is the cache's record, not a GL query. It is 0 when there is no cache.
    return cache != nullptr ? cache->BoundFramebuffer().name : 0;
}

void GfxDeviceGLES::SetLineAntialiasing(bool enable)
{
    // Line smoothing exists only on desktop contexts.
    if (IsGLESLevel(GetContextLevel()))
        return;
    enable ? m_Wrapper.Enable(kGLCapLineSmooth) : m_Wrapper.Disable(kGLCapLineSmooth);
}

// ------------------------------------------------------------- dynamic VBO

// Stream mode over mapped ranges when the context maps buffer ranges, else a
// buffer of its own per chunk.
DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    return CreateGenericDynamicVBOForDevice(*this, GetRenderer(), GetGLESCaps().hasBufferRangeMapping);
}

// ------------------------------------------------------------------ factory

namespace
{
// The creator that was installed before this one, or null if there was none.
GfxDevice* (*g_OtherRealDevice)(int, bool) = nullptr;

// The three GL renderers are handled here and others go to the earlier creator. The null device is
// used only when there is no earlier creator; a GL device that fails to start comes back as null.
GfxDevice* CreateRealDeviceForRenderer(int renderer, bool flag)
{
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore)
        return CreateGfxDeviceGLES(renderer);
    if (g_OtherRealDevice != nullptr)
        return g_OtherRealDevice(renderer, flag);
    return new NullGfxDevice();
}
} // namespace

void InstallGLESDeviceFactory()
{
    GfxDeviceFactory factory = GetGfxDeviceFactory();
    // Without this test a second call would save this very function as the earlier creator, and
    // any renderer other than GL would then recurse without end.
    if (factory.createRealDevice == &CreateRealDeviceForRenderer)
        return;
    g_OtherRealDevice = factory.createRealDevice;
    // Only this member of the copied factory changes, so its other settings are written back as
    // they were.
    factory.createRealDevice = &CreateRealDeviceForRenderer;
    SetGfxDeviceFactory(factory);
}
