// A camera's image filters: the ordered opaque and final lists that script
// behaviours with "OnRenderImage" join, the intermediate textures the
// camera renders into while it has filters, and the two phases the render
// loop and the camera's render run.

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// -1 for a behaviour without a game object.
int ComponentIndex(void* behaviour)
{
    auto* component = static_cast<Zazav::Component*>(behaviour);
    const GameObject* go = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return go != nullptr ? go->GetComponentIndex(component) : -1;
}

bool SameFilter(const ImageFilters::ImageFilterEntry& a, const ImageFilters::ImageFilterEntry& b)
{
    return a.behaviour == b.behaviour && a.function == b.function;
}

void RemoveFrom(dynamic_array<ImageFilters::ImageFilterEntry>& list, const ImageFilters::ImageFilterEntry& entry)
{
    auto end = std::remove_if(list.begin(), list.end(),
                              [&](const ImageFilters::ImageFilterEntry& e) { return SameFilter(e, entry); });
    if (end != list.end())
        list.erase(end, list.end());
}

bool g_LoggedNoRenderTextures = false;
} // namespace

void Camera::AddImageFilter(const ImageFilters::ImageFilterEntry& entry)
{
    RemoveImageFilter(entry);
    dynamic_array<ImageFilters::ImageFilterEntry>& list = entry.opaque ? m_ImageFilters->opaque : m_ImageFilters->regular;
    // After the last entry whose index is not greater: component order, and
    // equal indices in the order they came.
    const int index = ComponentIndex(entry.behaviour);
    size_t at = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (ComponentIndex(list[i].behaviour) <= index)
            at = i + 1;
    list.insert(list.begin() + at, entry);
}

void Camera::RemoveImageFilter(const ImageFilters::ImageFilterEntry& entry)
{
    RemoveFrom(m_ImageFilters->opaque, entry);
    RemoveFrom(m_ImageFilters->regular, entry);
}

bool Camera::HasImageFilters(bool opaque) const
{
    return !(opaque ? m_ImageFilters->opaque : m_ImageFilters->regular).empty();
}

void Camera::PrepareImageFilters(bool needsFilterTexture)
{
    ImageFilters::ImageFilterState& state = *m_ImageFilters;
    if (!HasImageFilters(true) && !HasImageFilters(false) && !needsFilterTexture)
        return;
    if (!IsGfxDevicePresent() || GetGraphicsCaps().renderTextureSupportLevel <= 0)
    {
        if (!g_LoggedNoRenderTextures)
            WriteLogMessage("can't use image filters (npot-RT are not supported or RT are disabled completely)", 0, "",
                            0, kLogError, GetInstanceID());
        g_LoggedNoRenderTextures = true;
        return;
    }
    // A render that ended early (no final phase) leaves its textures here.
    ImageFilters::ReleaseTemp(state, state.first);
    ImageFilters::ReleaseTemp(state, state.second);
    int antiAliasing = 1;
    const int path = CalculateRenderingPath();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (path != kRenderPathLightPrePass && path != kRenderPathDeferredShading && caps.hasMultiSample)
    {
        if (RenderTexture* target = GetTargetTexture())
            antiAliasing = target->GetAntiAliasing();
        else if (caps.hasAutoMultiSampleResolve)
            if (QualitySettings* quality = GetQualitySettingsPtr())
                antiAliasing = std::max(quality->GetCurrent().antiAliasing, 1);
    }
    bool opaqueToLDR = false;
    for (const ImageFilters::ImageFilterEntry& e : state.opaque)
        opaqueToLDR = opaqueToLDR || e.transformsToLDR;
    state.first = ImageFilters::GetTempTexture(true, m_UsingHDR, antiAliasing);
    state.second = ImageFilters::GetTempTexture(false, m_UsingHDR && !opaqueToLDR, antiAliasing);
    // A texture the device cannot make leaves the camera drawing into its
    // own target, unfiltered, rather than into nothing.
    auto usable = [](RenderTexture* t) { return t != nullptr && (t->IsCreated() || t->Create()); };
    if (!usable(state.first) || !usable(state.second))
    {
        ImageFilters::ReleaseTemp(state, state.first);
        ImageFilters::ReleaseTemp(state, state.second);
    }
}

void Camera::RunImageFilters(bool opaque, RenderTexture* source)
{
    ImageFilters::ImageFilterState& state = *m_ImageFilters;
    const bool intermediate =
        m_CurrentTargetTexture != nullptr && (m_CurrentTargetTexture == state.first || m_CurrentTargetTexture == state.second);
    if (!intermediate || source == nullptr)
        return;
    ShaderPassContext& context = GetDefaultPassContext();
    if (opaque)
    {
        if (state.opaque.empty())
            return;
        ImageFilters::Run(state, context, state.second, 1, true, false, m_UsingHDR);
        // The transparent geometry and the final phase carry on from the
        // opaque filters' output.
        m_CurrentTargetTexture = state.second;
        return;
    }
    RenderTexture* final = GetTargetTexture();
    ImageFilters::Run(state, context, final, 1, false, false, m_UsingHDR);
    m_CurrentTargetTexture = final;
}
