#include "Runtime/Camera/ImageFilters.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/FullScreenOrtho.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr int kMaxTaps = 8;
constexpr int kHiddenDontSave = 61;

// The device's matrices around a full-target draw in the 0..1 ortho space.
class SavedMatrices
{
public:
    explicit SavedMatrices(GfxDevice& device)
        : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
          m_Projection(device.GetProjectionMatrix())
    {
        LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
        device.SetWorldMatrix(Matrix4x4f::identity);
    }
    ~SavedMatrices()
    {
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetWorldMatrix(m_World);
    }

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

void BindSource(Material& material, Texture* source, const Vector2f& scale, const Vector2f& offset)
{
    const int mainTex = PropertyNameToID("_MainTex");
    if (source != nullptr)
        material.SetTextureInstanceID(mainTex, source->GetInstanceID());
    const float s[2] = {scale.x, scale.y}, o[2] = {offset.x, offset.y};
    material.SetTextureScaleAndOffset(mainTex, s, o);
}

// The passes to draw: all for -1, else the one asked for when it exists.
void PassRange(Material& material, int pass, int& first, int& end)
{
    const int count = material.GetPassCount();
    if (pass < 0)
    {
        first = 0;
        end = count;
        return;
    }
    first = pass;
    end = pass < count ? pass + 1 : pass;
}
} // namespace

namespace ImageFilters
{
void BlitWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination, Material* material,
                      int pass, bool setRenderTarget, int depthSlice, const Vector2f& scale, const Vector2f& offset)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || material == nullptr)
        return;
    if (setRenderTarget)
        RenderTexture::SetActive(destination, 0, -1, std::max(depthSlice, 0));
    BindSource(*material, source, scale, offset);
    SavedMatrices saved(*device);
    int first, end;
    PassRange(*material, pass, first, end);
    for (int p = first; p < end; ++p)
    {
        material->SetPass(p, context);
        GraphicsHelper::DrawBlitQuad(*device, p, false, 0.0f, 0.0f, 1.0f, 1.0f);
    }
}

void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* copy = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
    if (copy == nullptr)
    {
        RenderTexture::SetActive(destination);
        return;
    }
    // A material of its own per blit: nothing of the copy survives the call.
    Material* material = Material::CreateMaterial(copy, kHiddenDontSave);
    if (material == nullptr)
        return;
    BlitWithMaterial(context, source, destination, material, -1, true, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    DestroySingleObject(material);
}

void BlitMultiTap(ShaderPassContext& context, Texture* source, RenderTexture* destination, Material* material,
                  int offsetCount, const Vector2f* offsets, int depthSlice)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || material == nullptr)
        return;
    RenderTexture::SetActive(destination, 0, -1, std::max(depthSlice, 0));
    BindSource(*material, source, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    const int taps = std::clamp(offsetCount, 0, kMaxTaps);
    SavedMatrices saved(*device);
    static const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int p = 0; p < material->GetPassCount(); ++p)
    {
        material->SetPass(p, context);
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        for (const auto& corner : kCorners)
        {
            for (int t = 0; t < taps; ++t)
                device->ImmediateTexCoord(t, corner[0] + offsets[t].x, corner[1] + offsets[t].y, 0.0f);
            device->ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device->ImmediateEnd();
    }
}
} // namespace ImageFilters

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
