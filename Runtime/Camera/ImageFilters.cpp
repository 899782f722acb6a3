/*
 * Draws textures over whole render targets: plain and material blits, chains of image filters, and
 * the blending and blurring of cube maps. Blit picks a copy material and goes through the two
 * BlitWithMaterial overloads. Run hands a source and a destination to one filter after another and
 * records them in g_Run, where target setup looks for a depth surface to share. The cube functions
 * draw face by face through DrawCubeFace. Engine materials are made when first needed and then
 * shared, and full-target draws put the device's matrices back when they finish.
 */
#include "Runtime/Camera/ImageFilters.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/FullScreenOrtho.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr int kHiddenDontSave = 61;
// This is 1 - 1/65536, one of the steps by which CubemapFilter lowers z from face to face.
constexpr float kCubeFaceZ = 0.99998474f;

// IDs() fills these by position, so the order here must match the order of names there.
struct PropertyIDs
{
    int mainTex, texel, level, scale, radius, texA, texB, value, blurOffsets;
};

const PropertyIDs& IDs()
{
    static const PropertyIDs ids{
        PropertyNameToID("_MainTex"), PropertyNameToID("_Texel"),  PropertyNameToID("_Level"),
        PropertyNameToID("_Scale"),   PropertyNameToID("_Radius"), PropertyNameToID("_TexA"),
        PropertyNameToID("_TexB"),    PropertyNameToID("_value"),  PropertyNameToID("_BlurOffsets")};
    return ids;
}

// The engine's materials, by instance id so a destroyed one is remade.
struct EngineMaterial
{
    const char* shaderName;
    int32_t instanceID = 0;
};
EngineMaterial g_BlitCopy{"Hidden/BlitCopy"};
EngineMaterial g_BlitCopyDepth{"Hidden/BlitCopyDepth"};
EngineMaterial g_CubeBlend{"Hidden/CubeBlend"};
EngineMaterial g_CubeCopy{"Hidden/CubeCopy"};
EngineMaterial g_CubeBlur{"Hidden/CubeBlur"};

// Looks up without making anything: null before the first Make, after the material was destroyed,
// or when the id now belongs to an object of another type.
Material* Existing(const EngineMaterial& m)
{
    Object* o = m.instanceID != 0 ? DereferenceInstanceID(m.instanceID) : nullptr;
    return o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
}

Material* Make(EngineMaterial& m)
{
    if (Material* existing = Existing(m))
        return existing;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(m.shaderName) : nullptr;
    // The id is left alone here, so a later call tries the shader again; it may be found once the
    // script mapper is ready.
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kHiddenDontSave);
    m.instanceID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

Material* MakeBlitMaterial(EngineMaterial& m)
{
    Material* material = Make(m);
    if (material == nullptr)
        LogErrorF("Unable to use Blit. Shader is not yet initialized!");
    return material;
}

// The device's matrices around a full-target draw in the 0..1 ortho space.
class DeviceMatricesScope
{
public:
    // The three matrices are read in the initialiser list, before the body overwrites them. The
    // object has to stay alive across the draws, since its destructor brings the old matrices
    // back.
    explicit DeviceMatricesScope(GfxDevice& device)
        : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
          m_Projection(device.GetProjectionMatrix())
    {
        LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
        device.SetWorldMatrix(Matrix4x4f::identity);
    }
    ~DeviceMatricesScope()
    {
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetWorldMatrix(m_World);
    }

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

// Null for a missing shader, one without a runtime shader, or an active index outside the list.
// Callers treat that as a shader with no passes.
ShaderLab::SubShader* ActiveSubShader(Shader* shader)
{
    ShaderLab::RuntimeShader* r = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (r == nullptr || r->activeSubShader < 0 || r->activeSubShader >= int(r->subShaders.size()))
        return nullptr;
    return r->subShaders[size_t(r->activeSubShader)];
}

// The texture must not be null. The raw call has to follow the first one, because it replaces the
// 2D kind recorded there, and the scale and offset go in last for the same property.
void SetTexture(ShaderPropertySheet& sheet, int id, Texture* texture, const Vector2f& scale, const Vector2f& offset)
{
    const Vector2f texel = texture->GetTexelSize();
    sheet.SetTextureFromTextureID(id, int(texture->GetTextureID()), texture->GetDataWidth(), texture->GetDataHeight(),
                                  texel.x, texel.y);
    // The sheet records a 2D texture: cubes and arrays keep their own kind.
    if (texture->GetTextureID() != 0 && texture->GetDimension() != kTexDim2D)
        sheet.SetTextureRaw(id, int(texture->GetTextureID()), texture->GetDimension(), 0);
    const float s[2] = {scale.x, scale.y}, o[2] = {offset.x, offset.y};
    sheet.SetTextureScaleOffset(id, s, o);
}

// A negative texel height marks a picture stored upside down. A null texture counts as upright.
bool IsFlipped(const Texture* texture)
{
    return texture != nullptr && texture->GetTexelSize().y < 0;
}

// The filter run in progress: blits from inside a filter see it.
struct FilterRun
{
    bool inside = false;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
};
FilterRun g_Run;

// Null stands for the back buffer. A target not yet created is created here; if that fails, ok is
// false and the colour and depth outputs are not written, so callers must test ok before using
// them.
void ResolveSurfaces(RenderTexture* target, RenderSurfaceBase*& color, RenderSurfaceBase*& depth, bool& ok)
{
    GfxDevice& device = GetGfxDevice();
    ok = true;
    if (target == nullptr)
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        return;
    }
    if (!target->IsCreated() && !target->Create())
    {
        ok = false;
        return;
    }
    color = target->GetColorSurface();
    depth = target->GetDepthSurface();
    // The final target of a running filter chain borrows the depth surface of the chain's current
    // source when both have the same size, so that draws into it test against that depth. With
    // different sizes the target keeps its own.
    if (target == g_Run.destination && g_Run.source != nullptr && g_Run.source->GetWidth() == target->GetWidth() &&
        g_Run.source->GetHeight() == target->GetHeight())
        depth = g_Run.source->GetDepthSurface();
}

// clang-format off
const float kCubeCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};
// clang-format on

// One face of a cube level: the quad's corners (0,0), (0,1), (1,1), (1,0)
// carry c0, c3, c2, c1.
void DrawCubeFace(GfxDevice& device, ShaderPropertySheet& sheet, RenderTexture* target, int mip, int face, float z)
{
    // The target is made active before the properties are sent. The sheet is emptied once the
    // device has its copy, so callers must fill it again for the next face.
    RenderTexture::SetActive(target, mip, face);
    device.SetShaderPropertiesCopied(sheet);
    sheet.Clear(true);
    const float(*c)[3] = kCubeCorners[face];
    const int order[4] = {0, 3, 2, 1};
    const float xy[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    device.ImmediateBegin(2);
    for (int i = 0; i < 4; ++i)
    {
        const float* t = c[order[i]];
        device.ImmediateTexCoordAll(t[0], t[1], t[2]);
        device.ImmediateVertex(xy[i][0], xy[i][1], z);
    }
    device.ImmediateEnd();
}

} // namespace

namespace ImageFilters
{
// Calling this again makes nothing new while both materials exist; one that was destroyed is
// remade.
void InitBlitMaterials()
{
    if (Existing(g_BlitCopy) == nullptr)
        MakeBlitMaterial(g_BlitCopy);
    if (Existing(g_BlitCopyDepth) == nullptr)
        MakeBlitMaterial(g_BlitCopyDepth);
}

// Returns null until InitBlitMaterials or a Blit has made the material; asking for it does not
// make it.
Material* GetBlitCopyMaterial()
{
    return Existing(g_BlitCopy);
}

Material* GetBlitCopyDepthMaterial()
{
    return Existing(g_BlitCopyDepth);
}

// If the target cannot be created, the active target stays as it was and draws that follow go
// there.
void SetBlitRenderTarget(RenderTexture* target, uint32_t flags, int depthSlice)
{
    if (!IsGfxDevicePresent())
        return;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    bool ok;
    ResolveSurfaces(target, color, depth, ok);
    if (!ok)
        return;
    // Slice 0 and negative slices are all passed as -1; slice 3 is passed as 3.
    RenderTexture::SetActiveTargets(1, &color, depth, target, 0, std::max(depthSlice, 0) > 0 ? depthSlice : -1, 0,
                                    flags);
}

void BlitWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* target, SharedMaterialData& material,
                      Shader* shader, const char* materialName, int pass, uint32_t flags, int depthSlice,
                      const Vector2f& scale, const Vector2f& offset)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    ShaderLab::SubShader* sub = ActiveSubShader(shader);
    if (device == nullptr)
        return;
    // Without a usable subshader the count is 0: pass -1 then runs an empty loop and an explicit
    // pass is rejected below, so `sub` is not dereferenced in the loop when it is null.
    const int passCount = sub != nullptr ? int(sub->passes.size()) : 0;
    int first = 0, end = passCount;
    if (pass != -1)
    {
        if (pass < 0 || pass >= passCount)
        {
            LogErrorF("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                      materialName != nullptr ? materialName : "", passCount);
            return;
        }
        // A single pass becomes a range of one: pass 2 of 3 gives first 2 and end 3.
        first = pass;
        end = pass + 1;
    }
    RenderTexture* active = RenderTexture::GetActive(0);
    const bool activeMultisampled = active != nullptr && active->GetAntiAliasing() > 1;
    // Without kBlitSetRenderTarget the quad goes to whatever is active and `target` is ignored,
    // except that a multisampled active target always leads to `target` being set.
    if ((flags & kBlitSetRenderTarget) || activeMultisampled)
        SetBlitRenderTarget(target, activeMultisampled ? 2 : 0, depthSlice);
    DeviceMatricesScope matrices(*device);
    const bool flip = IsFlipped(source);
    float w = 1.0f, h = 1.0f;
    if (source != nullptr && source->GetLightmapFormat() == 6 && source->GetGPUWidth() > 0 &&
        source->GetGPUHeight() > 0)
    {
        // Such a texture may be held larger than its picture, and the quad should cover the used
        // part. A picture 100 wide in a texture 128 wide gives w = 0.78125.
        w = float(source->GetDataWidth()) / float(source->GetGPUWidth());
        h = float(source->GetDataHeight()) / float(source->GetGPUHeight());
    }
    // The material's keywords are added for these passes and taken out again below, so the
    // caller's context comes back unchanged.
    const ShaderKeywordMask saved = context.keywords;
    context.keywords |= material.shaderKeywords;
    ShaderPropertySheet sheet(kMemTempAlloc);
    if ((flags & kBlitUsesMainTex) && source != nullptr)
        SetTexture(sheet, IDs().mainTex, source, scale, offset);
    for (int p = first; p < end; ++p)
    {
        if (Material::ApplyPassWithSharedData(material, context, shader, sub->passes[size_t(p)], p, nullptr, nullptr) ==
            nullptr)
            continue;
        device->SetShaderPropertiesCopied(sheet);
        GraphicsHelper::DrawBlitQuad(*device, p, flip, 0.0f, 0.0f, w, h);
    }
    context.keywords = saved;
}

void BlitWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* target, Material* material, int pass,
                      bool setRenderTarget, int depthSlice, const Vector2f& scale, const Vector2f& offset)
{
    // Wraps the overload above for a whole Material. It holds a reference to the shared data for
    // the length of the blit, and the release at the end pairs with the acquire, so a return added
    // between them would leak it.
    if (material == nullptr)
        return;
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    if (data == nullptr)
        return;
    uint32_t flags = setRenderTarget ? uint32_t(kBlitSetRenderTarget) : 0u;
    // The source is bound only when the material has a _MainTex to receive it.
    if (material->HasProperty(IDs().mainTex))
        flags |= kBlitUsesMainTex;
    BlitWithMaterial(context, source, target, *data, material->GetShader(), material->GetName(), pass, flags,
                     depthSlice, scale, offset);
    data->ReleaseReference();
}

void Blit(ShaderPassContext& context, Texture* source, RenderTexture* target)
{
    const bool depth = source != nullptr && source->IsDepthTexture();
    // Depth textures need the copy shader of their own. Looking for an existing material first
    // avoids the error log that MakeBlitMaterial writes when the shader is missing.
    Material* material = Existing(depth ? g_BlitCopyDepth : g_BlitCopy);
    if (material == nullptr)
        material = MakeBlitMaterial(depth ? g_BlitCopyDepth : g_BlitCopy);
    if (material == nullptr)
        return;
    BlitWithMaterial(context, source, target, material, -1, true, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

bool BlitMultiTap(ShaderPassContext& context, Texture* source, RenderTexture* target, Material* material,
                  int offsetCount, const Vector2f* offsets, int depthSlice)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || material == nullptr)
        return false;
    // A quad has kMaxBlitTaps texture-coordinate sets: more offsets would
    // write past them.
    if (offsetCount < 0 || offsetCount > kMaxBlitTaps || (offsetCount > 0 && offsets == nullptr))
    {
        LogErrorF("Graphics.BlitMultiTap takes at most %d offsets, got %d", int(kMaxBlitTaps), offsetCount);
        return false;
    }
    RenderTexture* active = RenderTexture::GetActive(0);
    const bool activeMultisampled = active != nullptr && active->GetAntiAliasing() > 1;
    // The target is set on every call here; there is no flag to keep the active one, as
    // BlitWithMaterial has.
    SetBlitRenderTarget(target, activeMultisampled ? 2 : 0, depthSlice);
    ShaderPropertySheet sheet(kMemTempAlloc);
    const bool bindMain = source != nullptr && material->HasProperty(IDs().mainTex);
    if (bindMain)
        SetTexture(sheet, IDs().mainTex, source, Vector2f(1, 1), Vector2f(0, 0));
    const float w = source != nullptr ? float(source->GetDataWidth()) : 0.0f;
    const float h = source != nullptr ? float(source->GetDataHeight()) : 0.0f;
    const bool flip = IsFlipped(source);
    DeviceMatricesScope matrices(*device);
    static const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int p = 0; p < material->GetPassCount(); ++p)
    {
        // The shader receives the first offset in x and y, and 1 in w when the source is upside
        // down. This is written into the material itself, so the values stay there after the call.
        const float first[4] = {offsetCount > 0 ? offsets[0].x : 0.0f, offsetCount > 0 ? offsets[0].y : 0.0f, 0.0f,
                                flip ? 1.0f : 0.0f};
        material->SetColor(IDs().blurOffsets, first);
        if (material->SetPass(p, context) == nullptr)
            continue;
        device->SetShaderPropertiesCopied(sheet);
        device->ImmediateBegin(2);
        device->ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        for (const auto& corner : kCorners)
        {
            const float v = flip ? 1.0f - corner[1] : corner[1];
            for (int k = 0; k < offsetCount; ++k)
            {
                // Offsets are in texels: 2 on a source 256 wide moves the coordinate by 2 / 256 =
                // 0.0078125. A flipped source has v running the other way, so dv is subtracted to
                // shift the tap in the same direction of the picture. Without a source the sizes
                // are 0 and the taps do not move.
                const float du = w > 0 ? offsets[k].x / w : 0.0f;
                const float dv = h > 0 ? offsets[k].y / h : 0.0f;
                device->ImmediateTexCoord(k, corner[0] + du, flip ? v - dv : v + dv, 0.0f);
            }
            device->ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device->ImmediateEnd();
    }
    // Clears the material's own _MainTex reference, so a texture the caller had set there is gone
    // after the call.
    if (bindMain)
        material->SetTextureInstanceID(IDs().mainTex, 0);
    return true;
}

// ---- image filters ----

ImageFilterState::ImageFilterState() : opaque(kMemRenderer), regular(kMemRenderer) {}

// True just while a filter function is being called from Run, not for the copying and cleaning up
// around it.
bool IsInsideFilter()
{
    return g_Run.inside;
}

// Null without a device or when no buffer is available. The caller owns the result and has to give
// it back through ReleaseTemp or the render buffer manager.
RenderTexture* GetTempTexture(bool withDepth, bool hdr, int antiAliasing)
{
    if (!IsGfxDevicePresent())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const int format = hdr ? device.GetDefaultHDRRenderTextureFormat() : device.GetDefaultRenderTextureFormat();
    RenderTexture* t =
        GetRenderBufferManager().GetTempBuffer(-1, -1, withDepth ? 2 : 0, format, 0, 0, 0, std::max(antiAliasing, 1));
    if (t == nullptr)
        return nullptr;
    t->CorrectVerticalTexelSize(false);
    t->SetName("ImageEffects Temp");
    return t;
}

RenderTexture* ReplaceTemp(ImageFilterState& state, RenderTexture* texture)
{
    // A texture that is not state.first is taken to be state.second. The slot's buffer goes back
    // to the pool and is replaced by one without depth in the default, non-HDR format.
    RenderTexture*& slot = texture == state.first ? state.first : state.second;
    if (slot != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(slot);
    slot = GetTempTexture(false, false, 1);
    return slot;
}

void ReleaseTemp(ImageFilterState& state, RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // The texture need not be one of the state's two; when it is, the slot is cleared so that the
    // buffer is not released a second time.
    GetRenderBufferManager().ReleaseTempBuffer(texture);
    if (state.first == texture)
        state.first = nullptr;
    if (state.second == texture)
        state.second = nullptr;
}

// Takes one list of filters through its chain. The opaque run comes first and leaves its buffers
// in `state` for the regular run, which releases them. Without a device or render texture support
// the call returns before touching `state`.
void Run(ImageFilterState& state, ShaderPassContext& context, RenderTexture* final, int fromCamera, bool opaque,
         bool direct, bool hdr)
{
    if (!IsGfxDevicePresent() || GetGraphicsCaps().renderTextureSupportLevel <= 0)
        return;
    dynamic_array<ImageFilterEntry>& list = opaque ? state.opaque : state.regular;
    state.lastFinal = RenderTexture::GetActive(0);
    RenderTexture* source;
    // The opaque run writes into state.second when bit 0 of fromCamera is set, or when regular
    // filters follow and the run is not direct. The regular run picks its source by the same
    // condition, provided there were opaque filters. The two tests must change together, or the
    // second run reads a buffer the first did not write.
    if (opaque)
    {
        source = state.first;
        if ((fromCamera & 1) || (!direct && !state.regular.empty()))
            final = state.second;
    }
    else
        source = !state.opaque.empty() && (!state.regular.empty() || (fromCamera & 1)) && ((fromCamera & 1) || !direct)
                     ? state.second
                     : state.first;
    // Saved and put back at the end, so that a run started from inside a filter does not disturb
    // the outer one.
    const FilterRun saved = g_Run;
    g_Run = FilterRun{false, source, final};
    RenderTexture* const firstSource = source;
    const bool startedHDR = hdr;
    dynamic_array<RenderTexture*> temporaries(kMemTempAlloc);
    RenderTexture* spare = nullptr;
    // Source and spare change places after each filter. With three filters A, B and C, A reads
    // state.first and writes a new temporary, B reads that and writes back over state.first, and C
    // reads state.first and writes `final`, so one temporary is enough.
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ImageFilterEntry& entry = list[i];
        RenderTexture* destination;
        if (i + 1 == list.size())
            destination = final;
        else
        {
            // A filter that turns HDR into LDR must not write into an HDR buffer. The spare is
            // exchanged if there is one, and clearing hdr makes temporaries created from here on
            // non-HDR too.
            if (entry.transformsToLDR && hdr)
            {
                spare = spare != nullptr ? ReplaceTemp(state, spare) : nullptr;
                hdr = false;
            }
            if (spare == nullptr)
            {
                spare = GetTempTexture(false, hdr, 1);
                temporaries.push_back(spare);
            }
            destination = spare;
        }
        g_Run.inside = true;
        if (destination != nullptr && !destination->IsCreated())
            destination->Create();
        if (entry.function != nullptr)
            entry.function(entry.behaviour, source, destination);
        g_Run.inside = false;
        if (startedHDR && entry.transformsToLDR && !hdr && source != nullptr)
            ReleaseTemp(state, source);
        if (source != nullptr)
            source->CorrectVerticalTexelSize(true);
        spare = source;
        source = destination;
        // Keeps g_Run in step with the chain, so that the filter writing `final` borrows depth
        // from the buffer it actually reads.
        g_Run.source = source;
    }
    // With no regular filter nothing has moved the picture yet, so a run for a camera copies it to
    // `final`. This needs fromCamera to be exactly 1, not just bit 0 set.
    const bool copied = fromCamera == 1 && !opaque && list.empty();
    if (copied)
        Blit(context, source, final);
    GfxDevice& device = GetGfxDevice();
    // Filters may have left another depth surface bound. The scene's depth is bound again beside
    // the current colour surface so that later draws can test against it, but only when size and
    // sample count agree, as surfaces bound together must.
    if (firstSource != nullptr && firstSource->GetDepthSurface() != nullptr &&
        firstSource->GetDepthSurface() != device.GetActiveRenderDepthSurface())
    {
        RenderTexture* active = RenderTexture::GetActive(0);
        if (active != nullptr && active->GetWidth() == firstSource->GetWidth() &&
            active->GetHeight() == firstSource->GetHeight() &&
            active->GetAntiAliasing() == firstSource->GetAntiAliasing())
        {
            RenderSurfaceBase* color = device.GetActiveRenderColorSurface(0);
            RenderTexture::SetActiveTargets(1, &color, firstSource->GetDepthSurface(), final, 0, -1, 0, 0);
        }
    }
    // If nothing was drawn, lastFinal keeps the target that was active when the run began.
    if (!list.empty() || copied)
        state.lastFinal = final;
    // Buffers held by `state` or equal to `final` are left out, because they are released below or
    // belong to the caller.
    for (RenderTexture* t : temporaries)
        if (t != state.first && t != state.second && t != final)
            GetRenderBufferManager().ReleaseTempBuffer(t);
    // The regular run is the last reader of both buffers; after an opaque run they stay for it.
    if (!opaque)
    {
        ReleaseTemp(state, state.first);
        ReleaseTemp(state, state.second);
    }
    g_Run = saved;
}
} // namespace ImageFilters

// ---- cubemaps ----

const float (*GetCubeFaceCorners(int face))[3]
{
    // Out-of-range faces are clamped: -1 gives face 0 and 7 gives face 5. The pointer is to a
    // static table of four corners.
    return kCubeCorners[std::clamp(face, 0, 5)];
}

Material* GetCubeBlendMaterial()
{
    return Existing(g_CubeBlend);
}

bool CubemapBlend(Texture* a, Texture* b, RenderTexture* target, float t)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    Material* material = Make(g_CubeBlend);
    if (device == nullptr || material == nullptr || target == nullptr)
        return false;
    const PropertyIDs& ids = IDs();
    if (a != nullptr)
        material->SetTextureInstanceID(ids.texA, a->GetInstanceID());
    if (b != nullptr)
        material->SetTextureInstanceID(ids.texB, b->GetInstanceID());
    material->SetFloat(ids.value, std::clamp(t, 0.0f, 1.0f));
    DeviceMatricesScope matrices(*device);
    ShaderPassContext& context = GetDefaultPassContext();
    ShaderPropertySheet sheet(kMemTempAlloc);
    if (!target->IsCreated())
        target->Create();
    // Runs until the width reaches zero: a cube 128 wide with mipmaps gets levels 0 to 7, one
    // without stops after level 0.
    for (int level = 0; (target->GetWidth() >> level) > 0; ++level)
    {
        for (int face = 0; face < 6; ++face)
        {
            // The pass is applied per face so that the level reaches it.
            material->SetFloat(ids.level, float(level));
            material->SetPass(0, context);
            // Set again for each face because DrawCubeFace empties the sheet.
            sheet.SetFloat(ids.level, float(level));
            // The material keeps only the texture references: the draw
            // binds the textures through the sheet.
            if (a != nullptr)
                SetTexture(sheet, ids.texA, a, Vector2f(1, 1), Vector2f(0, 0));
            if (b != nullptr)
                SetTexture(sheet, ids.texB, b, Vector2f(1, 1), Vector2f(0, 0));
            DrawCubeFace(*device, sheet, target, level, face, kCubeFaceZ);
        }
        if (!target->GetMipMap())
            break;
    }
    RenderTexture::SetActive(nullptr);
    return true;
}

// Blurs a mip chain by passing it between two cubes: odd levels are drawn from s into d, even ones
// from d into s, each reading the level above it. `first` and `last` bound the levels and `mask`
// picks the faces, so the work can be split over calls. Returns -1 when a cube, the device or a
// material is missing, 1 when the chain was completed including face 5, and otherwise 0.
int CubemapFilter(RenderTexture* s, RenderTexture* d, uint32_t flags, uint32_t mask, uint32_t first, uint32_t last,
                  bool finalize)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || s == nullptr || d == nullptr)
        return -1;
    Material* copy = Make(g_CubeCopy);
    Material* blur = Make(g_CubeBlur);
    if (copy == nullptr || blur == nullptr)
        return -1;
    const PropertyIDs& ids = IDs();
    s->SetFilterMode(0);
    d->SetFilterMode(0);
    // A frame is begun only when none is running, and then ended here too; a caller already inside
    // a frame keeps its own.
    const bool began = !device->IsInsideFrame();
    if (began)
        device->BeginFrame();
    int result = 0;
    {
        // The inner block ends the matrix scope before EndFrame, so the matrices are restored
        // while the frame is still open.
        DeviceMatricesScope matrices(*device);
        ShaderPassContext& context = GetDefaultPassContext();
        ShaderPropertySheet sheet(kMemTempAlloc);
        const int n = s->GetWidth();
        float z = kCubeFaceZ;
        auto faces = [&](Material* material, RenderTexture* read, RenderTexture* write, int level, float sourceLevel)
        {
            material->SetTextureInstanceID(ids.mainTex, read->GetInstanceID());
            material->SetFloat(ids.level, sourceLevel);
            material->SetPass(0, context);
            for (int face = 0; face < 6; ++face)
                if (mask & (1u << face))
                {
                    SetTexture(sheet, ids.mainTex, read, Vector2f(1, 1), Vector2f(0, 0));
                    DrawCubeFace(*device, sheet, write, level, face, z);
                    z -= 1.0f / 65536.0f;
                }
        };
        bool lastWasOne = false;
        float texel = 2.0f / float(std::max(n, 1));
        // The step starts at 2 / n and doubles with the level, matching one texel of the level
        // being written: for n = 128, 0.015625 at level 1 and 0.03125 at level 2. It sits in the
        // loop header so that skipped levels double it as well.
        for (uint32_t i = 1; (n >> i) >= 1; ++i, texel *= 2.0f)
        {
            if (i < first || i > last)
            {
                // A range starting at an even level reads d at the odd level before it. For first
                // = 4, level 3 is therefore copied from s to d, unless bit 0 of flags says to
                // leave it out.
                if (i + 1 == first && s != d && (i & 1) && (flags & 1) == 0)
                    faces(copy, s, d, int(i), float(i));
                continue;
            }
            blur->SetFloat(ids.texel, texel);
            blur->SetFloat(ids.scale, 1.0f);
            blur->SetFloat(ids.radius, 3.0f);
            if (i & 1)
                faces(blur, s, d, int(i), float(i - 1));
            else
                faces(blur, d, s, int(i), float(i - 1));
            lastWasOne = (n >> i) == 1;
        }
        if (lastWasOne && finalize)
        {
            // The even levels were blurred into s, and those below `first` were not blurred in
            // this call, so both are copied to give d a full chain to read from.
            for (int j = 0; (n >> j) >= 1; ++j)
                if (uint32_t(j) < first || (j & 1) == 0)
                    faces(copy, s, d, j, float(j));
            d->SetFilterMode(2);
            for (int level = 1; (n >> level) >= 1; ++level)
            {
                float sourceLevel = 7.0f;
                if ((n >> level) > 1)
                {
                    // Maps the output level to a blurrier one, roughly log2(k) - 1 with straight
                    // lines between powers of two. For n = 128 and level 3, r = 0.5 and k is about
                    // 68.6, so l = 6 and the level read is 5 + 4.6 / 64, about 5.07. At level 6, k
                    // = 256 gives exactly 7, the value used for the last level.
                    const float r = float(level) / 6.0f;
                    const float k = std::pow(r, 1.9f) * float(n) * 2.0f;
                    int l = 0;
                    while (l < 8 && float(1 << (l + 1)) <= k)
                        ++l;
                    sourceLevel = float(l) - 1.0f + (k - float(1 << l)) / float(1 << l);
                }
                faces(copy, d, s, level, sourceLevel);
            }
            // Bit 5 is the last face, so when faces are spread over calls, the one that includes
            // it reports completion.
            result = (mask >> 5) & 1;
        }
        else if (!finalize && s != d && n >= 2)
        {
            // Odd levels ended up in d, so they are copied back to complete s. For n = 128 the
            // widths are 64, 16, 4 and 1; at 3 or less the loop stops, as two levels further down
            // nothing is left.
            for (uint32_t i = 1;; i += 2)
            {
                const int w = n >> i;
                if (w < 1)
                    break;
                if (i >= first && i <= last)
                {
                    faces(copy, d, s, int(i), float(i));
                    result = (w == 1 && (mask & 32)) ? 1 : 0;
                }
                if (w <= 3)
                    break;
            }
        }
        RenderTexture::SetActive(nullptr);
    }
    if (result == 1)
        s->SetFilterMode(2);
    if (began)
        device->EndFrame();
    return result;
}

// Clears to the camera's plain background colour, with depth added on request. Without a camera
// the colour is left alone, and if depth is not wanted either the call does nothing.
void ClearWithSkybox(bool clearDepth, Camera* camera)
{
    uint32_t flags = clearDepth ? 6u : 0u;
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (camera != nullptr)
    {
        const ColorRGBAf& background = camera->GetBackgroundColor();
        color[0] = background.r;
        color[1] = background.g;
        color[2] = background.b;
        color[3] = background.a;
        flags |= 1u;
    }
    if (flags == 0)
        return;
    ShaderPassContext* context = GetGlobalShaderPassContextPtr();
    GraphicsHelper::Clear(flags, color, 0, context != nullptr ? &context->properties : nullptr, 1.0f);
}
