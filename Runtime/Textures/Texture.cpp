/*
 * Turns a texture's stored sampler settings into parameters for the graphics device and holds the
 * process-wide state that bears on them. A changed setting passes through ApplySettings, which
 * adds size, mip and colour space facts, to ApplyTextureSettings, which applies the anisotropy
 * limits and device capabilities. Process-wide changes go the other way: the new global value is
 * stored first, then the live textures are visited to upload again or to resend their parameters.
 * After a reload the procedural-texture hook runs and sprites are marked, in that order. The id
 * map is filled by explicit registration, not by the constructor, and an entry goes away when its
 * texture is cleaned up.
 */
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <map>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

IMPLEMENT_OBJECT_SERIALIZE(Texture)

namespace
{
// Holds plain pointers and owns no texture, so an entry must be removed before its texture goes
// away; CleanupOnDestroy does that. Null outside the span between InitializeTextureState and
// CleanupTextureState.
std::map<TextureID, Texture*>* g_TextureIDMap = nullptr;
int g_MasterTextureLimit = 0;
int g_AnisoMode = 1;
int g_AnisoMin = 1;
int g_AnisoMax = 16;
const int kForcedAnisoMin = 9;
const int kForcedAnisoMax = 16;
TextureReloadHook g_ReloadHook = nullptr;

void InitializeState(void*)
{
    InitializeTextureState();
}
void CleanupState(void*)
{
    CleanupTextureState();
}
RegisterInitializeCleanup s_TextureStateRecord(&InitializeState, &CleanupState, 0);

// Clearing the lowest set bit leaves zero when there was at most one: 8 & 7 is 0, while 100 & 99
// is 96. Zero also passes, so an empty texture does not count as NPOT.
bool IsPowerOfTwo(int v)
{
    return (v & (v - 1)) == 0;
}

// Prefers the real device and falls back to the current one. The result can be null, which is why
// both the constructor and CleanupOnDestroy test it.
GfxDevice* RealDevice()
{
    GfxDevice* real = GetRealGfxDeviceUnchecked();
    return real != nullptr ? real : GetGfxDeviceUnchecked();
}

// Gathers ids rather than pointers, so a texture that disappears during an earlier visit no longer
// resolves and is skipped instead of being dereferenced. The visitor is a plain function pointer,
// hence the separate user argument for state.
void ForEachLiveTexture(void (*visit)(Texture& texture, void* user), void* user)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedInstanceIDs(TypeOf<Texture>(), ids, false);
    for (int32_t id : ids)
        if (Object* o = PPtr<Object>(id))
            visit(static_cast<Texture&>(*o), user);
}

// Procedural textures answer through the reload hook, not here.
bool IsProceduralTexture(const Texture& texture)
{
    const TypeRecord* type = texture.GetTypeRecord();
    return type != nullptr && type->className != nullptr && std::string(type->className) == "ProceduralTexture";
}
// The textures were uploaded again: every sprite's texture rectangle and
// uvs are computed anew on their next use.
void MarkSpritesForTextureRefresh()
{
    const TypeRecord* sprite = TypeOf<Sprite>();
    if (sprite == nullptr)
        return;
    dynamic_array<Object*> sprites(kMemTempAlloc);
    Object::FindAllDerivedObjects(sprite, sprites, false);
    for (Object* o : sprites)
        static_cast<Sprite*>(o)->GetRenderData().uvDirty = true;
}
} // namespace

// Pulls out-of-range enum values to the nearest valid one, so a filter mode of 7 becomes 2.
// Anisotropy and mip bias are left alone; anisotropy is limited later, when the parameters are
// built.
void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

// With no device the id stays 0.
Texture::Texture(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    if (GfxDevice* device = RealDevice())
        m_TexID = device->CreateTextureID();
}

Texture::~Texture() = default;

// The map entry goes first, so a lookup cannot find this object under an id the device has already
// taken back. Unregistering an id that was never registered does nothing.
void Texture::CleanupOnDestroy()
{
    UnregisterTextureID(m_TexID);
    if (GfxDevice* device = RealDevice())
        device->FreeTextureID(m_TexID);
    m_TexID = 0;
}

void Texture::CheckConsistency()
{
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    NamedObject::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

// The NPOT test uses the GPU size, which a subclass may report differently from the data size. The
// stored colour space reaches the device only while the active colour space is 1; otherwise 0 is
// sent.
void Texture::ApplySettings()
{
    const bool npot = !IsPowerOfTwo(GetGPUWidth()) || !IsPowerOfTwo(GetGPUHeight());
    const int sRGB = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    ApplyTextureSettings(m_TextureSettings, m_TexID, GetDimension(), HasMipMap(), sRGB, GetSamplerCompareMode(), npot);
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

// A NaN bias never equals itself, so passing one stores and applies it on each call.
void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetLightmapFormat(int value)
{
    if (m_LightmapFormat == value)
        return;
    m_LightmapFormat = value;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int value)
{
    if (m_ColorSpace == value)
        return;
    m_ColorSpace = value;
    ApplySettings();
}

// The file index and local id are only needed to make the call; whether the lookup succeeds is the
// answer.
bool Texture::IsBackedByFile() const
{
    if (!IsPersistent())
        return false;
    PersistentManager* pm = GetPersistentManager();
    int32_t fileIndex = 0;
    int64_t localID = 0;
    return pm != nullptr && pm->InstanceIDToIdentifier(GetInstanceID(), fileIndex, localID);
}

bool Texture::ReloadFromFile(bool hasCPUData, bool readable)
{
    if (hasCPUData || readable)
        return false;
    // Keeps sampler changes made at run time from being lost if the reload overwrites the
    // settings; they are put back and sent to the device afterwards.
    const GLTextureSettings saved = m_TextureSettings;
    if (IsPersistent())
        if (PersistentManager* pm = GetPersistentManager())
            pm->ReloadFromDisk(*this);
    m_TextureSettings = saved;
    ApplySettings();
    return true;
}

namespace
{
// What a material's property sheet takes of a texture it references.
bool ResolveTextureForSheet(int32_t instanceID, ShaderTextureInfo& out)
{
    Object* o = instance_id_map_detail::FindLive(instanceID);
    // The id may name an object of another class, so the type is checked before the cast. On
    // failure the output is left untouched.
    if (o == nullptr || !IsDerivedFrom(o->GetRuntimeTypeIndex(), TypeOf<Texture>()))
        return false;
    const Texture& t = *static_cast<Texture*>(o);
    out.ownTextureId = int32_t(t.GetTextureID());
    out.reportedTextureId = int32_t(t.GetUnscaledTextureID());
    out.dimension = t.GetDimension();
    out.width = t.GetDataWidth();
    out.height = t.GetDataHeight();
    out.dataWidth = t.GetGPUWidth();
    out.dataHeight = t.GetGPUHeight();
    const Vector2f texel = t.GetTexelSize();
    out.texelWidth = texel.x;
    out.texelHeight = texel.y;
    out.usageMode = t.GetLightmapFormat();
    out.colorSpace = t.GetStoredColorSpace();
    return true;
}

// Passed to the type registry in RegisterClass together with its cleanup counterpart, so property
// sheets can resolve textures only between the two calls.
void InitializeTextureClass()
{
    SetShaderTextureResolver(&ResolveTextureForSheet);
}

void CleanupTextureClass()
{
    SetShaderTextureResolver(nullptr);
}
} // namespace

void Texture::RegisterClass()
{
    // Abstract with pure operations: registered without a factory.
    TypeRegistration reg = {
        TypeOf<NamedObject>(), nullptr, "Texture", "",     27, int32_t(sizeof(Texture)), true, false,
        TypeOf<Texture>(),     &InitializeTextureClass, nullptr,   &CleanupTextureClass};
    TypeRegistry::RegisterType(reg);
}

// ---- process-wide texture state ----

void InitializeTextureState()
{
    if (g_TextureIDMap == nullptr)
        g_TextureIDMap = NewWithLabel<std::map<TextureID, Texture*>>(kMemTexture);
}

void CleanupTextureState()
{
    DeleteObjectWithLabel(g_TextureIDMap, kMemTexture);
    g_TextureIDMap = nullptr;
}

// An id that is already present is pointed at the new texture.
void RegisterTextureID(TextureID id, Texture* texture)
{
    InitializeTextureState();
    (*g_TextureIDMap)[id] = texture;
}

void UnregisterTextureID(TextureID id)
{
    if (g_TextureIDMap != nullptr)
        g_TextureIDMap->erase(id);
}

Texture* FindTextureByID(TextureID id)
{
    if (g_TextureIDMap == nullptr)
        return nullptr;
    auto it = g_TextureIDMap->find(id);
    return it != g_TextureIDMap->end() ? it->second : nullptr;
}

void SetTextureReloadHook(TextureReloadHook hook)
{
    g_ReloadHook = hook;
}

int GetMasterTextureLimit()
{
    return g_MasterTextureLimit;
}

void SetMasterTextureLimit(int limit, bool reload)
{
    if (limit == g_MasterTextureLimit)
        return;
    // Stored before the reload so that upload code asking GetMasterTextureLimit sees the new
    // value. Without a reload, textures already on the device stay as they are.
    g_MasterTextureLimit = limit;
    if (!reload)
        return;
    ForEachLiveTexture(
        [](Texture& t, void*)
        {
            if (IsProceduralTexture(t) || !t.IsReloadable())
                return;
            t.UnloadFromGfxDevice(false);
            t.UploadToGfxDevice();
        },
        nullptr);
    if (g_ReloadHook != nullptr)
        g_ReloadHook(true, true, false);
    MarkSpritesForTextureRefresh();
}

void SetAnisotropicFilteringMode(int mode)
{
    SetAnisotropicFilteringMode(mode, false);
}

// The force flag resends the parameters even when the mode is unchanged. Modes 2 and 0 overwrite
// both limits, including values set through SetAnisotropicLimits.
void SetAnisotropicFilteringMode(int mode, bool force)
{
    if (mode == g_AnisoMode && !force)
        return;
    g_AnisoMode = mode;
    if (mode == 2)
    {
        g_AnisoMin = kForcedAnisoMin;
        g_AnisoMax = kForcedAnisoMax;
    }
    else if (mode == 0)
    {
        g_AnisoMin = 1;
        g_AnisoMax = 1;
    }
    else
        g_AnisoMin = 1;
    // Only sampler parameters are resent; no texture data is uploaded, so procedural and
    // non-reloadable textures are included.
    ForEachLiveTexture([](Texture& t, void*) { t.ApplySettings(); }, nullptr);
}

int GetAnisotropicFilteringMode()
{
    return g_AnisoMode;
}

// Changes only the stored limits. A texture picks them up the next time its settings are applied.
void SetAnisotropicLimits(int minimum, int maximum)
{
    g_AnisoMin = minimum;
    g_AnisoMax = maximum;
    if (minimum <= 0)
        WriteLogMessage("gUserMinAniso < 1", 0, __FILE__, __LINE__, kLogError);
    if (maximum > 16)
        WriteLogMessage("gUserMaxAniso > 16", 0, __FILE__, __LINE__, kLogError);
}

void GetAnisotropicLimits(int& minimum, int& maximum)
{
    minimum = g_AnisoMin;
    maximum = g_AnisoMax;
}

// Unlike SetMasterTextureLimit, this does not ask IsReloadable. Unload comes before upload, so
// passing both replaces the device copy. The arguments can live on the stack because the visits
// finish before the function returns.
void ReloadAllTextures(bool unload, bool upload, bool force)
{
    struct Args
    {
        bool unload, upload, force;
    } args = {unload, upload, force};
    ForEachLiveTexture(
        [](Texture& t, void* user)
        {
            const Args& a = *static_cast<Args*>(user);
            if (IsProceduralTexture(t))
                return;
            if (a.unload)
                t.UnloadFromGfxDevice(a.force);
            if (a.upload)
                t.UploadToGfxDevice();
        },
        &args);
    if (g_ReloadHook != nullptr)
        g_ReloadHook(unload, upload, force);
    MarkSpritesForTextureRefresh();
}

// Level 1 allows NPOT textures without mipmaps only; level 2 allows both kinds.
bool IsNPOTSupportedByDevice(bool mipmapped)
{
    const int level = GetGraphicsCaps().npot;
    return mipmapped ? level == 2 : level > 0;
}

void ApplyTextureSettings(const GLTextureSettings& settings, TextureID id, int dimension, bool hasMips, int sRGB,
                          int compareMode, bool npot)
{
    GfxTextureParams params;
    params.dimension = dimension;
    params.filter = settings.m_FilterMode;
    params.wrap = settings.m_WrapMode;
    // Without full NPOT support a 2D texture is clamped instead of repeated. Only the outgoing
    // parameters change, so the stored wrap mode survives.
    if (npot && GetGraphicsCaps().npot < 2 && dimension == 2)
        params.wrap = 1;
    // Point filtering or a level of 0 opts out, even when a minimum is forced. Otherwise, with
    // limits 9 and 16, level 1 becomes 9, 12 stays 12 and 20 becomes 16.
    if (settings.m_FilterMode == 0 || settings.m_Aniso == 0)
        params.anisotropy = 1;
    else if (settings.m_Aniso < g_AnisoMin)
        params.anisotropy = g_AnisoMin;
    else
        params.anisotropy = std::min(settings.m_Aniso, g_AnisoMax);
    params.hasMipMaps = hasMips;
    params.sRGB = uint32_t(sRGB);
    params.mipBias = settings.m_MipBias;
    params.shadowCompare = uint32_t(compareMode);
    if (GfxDevice* device = GetGfxDeviceUnchecked())
        device->SetTextureParams(id, params);
}

// Changes the caller's settings, not just the parameters sent, so the original filter mode is lost
// once it falls back to point. Nothing reaches the device until the settings are applied.
void ApplyTextureSettingsFallbacks(GLTextureSettings& settings, int format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (format >= 15 && format <= 17 && !caps.hasHalfFloatFiltering)
        settings.m_FilterMode = 0;
    if ((format == 6 || (format >= 18 && format <= 20) || format == 23) && !caps.hasFloatFiltering)
        settings.m_FilterMode = 0;
}

// The format numbers here are render texture formats, a separate numbering from the one in
// ApplyTextureSettingsFallbacks.
void ApplyRenderTextureSettingsFallbacks(GLTextureSettings& settings, int format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    switch (format)
    {
    case 1:
    case 2:
    case 3:
    case 13:
    case 15:
        if (!caps.hasHalfFloatFiltering)
            settings.m_FilterMode = 0;
        break;
    case 11:
    case 12:
    case 14:
        if (!caps.hasFloatFiltering)
            settings.m_FilterMode = 0;
        break;
    default:
        break;
    }
    // Format 1 has already been through the half-float test above, so it keeps its filter mode
    // only when the device has both capabilities.
    if (format == 1 && !caps.hasDepthFiltering)
        settings.m_FilterMode = 0;
}
