/*
 * Combines the lightmaps, light probes and realtime GI mapping of the loaded scenes into one
 * current settings object and keeps renderer lightmap indices in step with it. Three scene
 * callbacks drive this: a load appends the new scene's data and raises its renderers' indices, an
 * unload erases that scene's range and moves higher indices down, and a change of active scene
 * copies the merged state to the new settings. Texture ids and probe records live in a
 * reference-counted snapshot, so its setters call MakeSharedDataPrivate before they write. A
 * change to m_Lightmaps must be followed by RebuildTextureIds, since the snapshot holds ids
 * derived from that list.
 */
#include "Runtime/Renderers/LightmapSettings.h"

#include <algorithm>
#include <cassert>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

namespace
{
BlackTextureIdProvider g_BlackTexture = nullptr;
SceneRendererCollector g_SceneRenderers = nullptr;
RendererLightmapIndicesGetter g_IndicesOf = nullptr;
// The settings that were current when the scene callbacks last looked: the
// previous active scene's when the active scene changes (the scene manager
// installs the new scene's settings before it tells).
int32_t g_LastCurrentSettings = 0;

// MergeLoadedScene tests the same two values itself, so a new additive mode has to be added in
// both places.
bool IsAdditiveLoad(int loadMode)
{
    return loadMode == 1 || loadMode == 5;
}

// Goes through the instance id rather than a kept pointer, so settings destroyed in the meantime,
// or an id that names an object of another type, come back as null.
LightmapSettings* LiveSettings(int32_t instanceID)
{
    Object* object = instanceID != 0 ? PPtr<Object>::Dereference(instanceID) : nullptr;
    return object != nullptr && object->Is<LightmapSettings>() ? static_cast<LightmapSettings*>(object) : nullptr;
}

// A missing texture gets the black texture's id instead of being skipped, which keeps the id list
// the same length and order as the lightmaps.
uint32_t TextureIdOf(const PPtr<Texture2D>& texture)
{
    Object* object = PPtr<Texture2D>::Dereference(texture.GetInstanceID());
    if (object == nullptr || !object->Is(TypeOf<Texture2D>()))
        return GetBuiltinBlackTextureId();
    return uint32_t(static_cast<Texture2D*>(object)->GetTextureID());
}

SharedLightmapSettingsData* NewSharedData()
{
    return NewWithLabel<SharedLightmapSettingsData>(kMemDefault);
}

// The sum is made in 32 bits so that it can't wrap. Index 3 raised by 10 becomes 13; 0xFFF0 raised
// by 0x20 gives 0x10010, which is past the limit and becomes 0xFFFF. Indices 0xFFFE and 0xFFFF are
// markers, not positions, and stay as they are.
void RaiseIndex(uint16_t& index, uint32_t by)
{
    if (index >= kFirstUnshiftedLightmapIndex)
        return;
    const uint32_t raised = uint32_t(index) + by;
    // Past the limit the index would name another scene's lightmap.
    index = raised >= kFirstUnshiftedLightmapIndex ? uint16_t(kNoLightmap) : uint16_t(raised);
}
} // namespace

const char* GetLightmapsModeName(int mode)
{
    switch (mode)
    {
    case 0:
        return "Non-Directional";
    case 1:
        return "Directional";
    case 2:
        return "Directional Specular";
    default:
        return "Unknown";
    }
}

void SetLightmapBlackTextureProvider(BlackTextureIdProvider provider)
{
    g_BlackTexture = provider;
}

uint32_t GetBuiltinBlackTextureId()
{
    return g_BlackTexture != nullptr ? g_BlackTexture() : 0;
}

void SetSceneRendererCollector(SceneRendererCollector collector)
{
    g_SceneRenderers = collector;
}

// The list is emptied before the collector is looked up, so without a collector the caller gets no
// renderers rather than leftovers from an earlier call.
void CollectSceneRenderers(std::vector<RendererLightmapIndices*>& out)
{
    out.clear();
    if (g_SceneRenderers != nullptr)
        g_SceneRenderers(out);
}

void SetRendererLightmapIndicesGetter(RendererLightmapIndicesGetter getter)
{
    g_IndicesOf = getter;
}

void MergeLightmapSettingsOfLoadedScene(int sceneHandle, AwakeQueue& loaded, int loadMode)
{
    LightmapSettings* current = GetLightmapSettingsPtr();
    if (current == nullptr)
        return;
    // Noted before the merge so that a following change of active scene can find these settings by
    // id, even after the scene manager has installed others.
    g_LastCurrentSettings = current->GetInstanceID();
    LightmapSettings* settings = nullptr;
    // The first settings object found ends the search: the break leaves the inner loop, and the
    // non-null pointer stops the outer one.
    for (int q = 0; q < AwakeQueue::kQueueCount && settings == nullptr; ++q)
        for (const AwakeQueueItem& item : loaded.Queue(q))
            if (item.object != nullptr && item.object->Is<LightmapSettings>())
            {
                settings = static_cast<LightmapSettings*>(item.object);
                break;
            }
    // An additive load leaves the scene's own settings uninstalled; were
    // they current there would be nothing to append them to.
    if (settings == nullptr || (settings == current && IsAdditiveLoad(loadMode)))
        return;
    // Stays empty for a load that isn't additive, because MergeLoadedScene then only resets the
    // scene ranges of the mapping and leaves before it uses the renderers.
    std::vector<RendererLightmapIndices*> renderers;
    if (g_IndicesOf != nullptr && IsAdditiveLoad(loadMode))
        for (int q = 0; q < AwakeQueue::kQueueCount; ++q)
            for (const AwakeQueueItem& item : loaded.Queue(q))
                if (item.object != nullptr)
                    if (RendererLightmapIndices* indices = g_IndicesOf(*item.object))
                        renderers.push_back(indices);
    current->MergeLoadedScene(uint32_t(sceneHandle), loadMode, *settings, renderers);
}

void RemoveLightmapSettingsOfUnloadedScene(int sceneHandle)
{
    if (LightmapSettings* current = GetLightmapSettingsPtr())
        current->UnloadScene(uint32_t(sceneHandle));
}

// Both scene handles are ignored. The previous settings come from the remembered id and the next
// ones from the manager slot, which therefore must already hold the new scene's settings. The id
// is updated at the end even when nothing was copied, ready for the next change.
void HandOverLightmapSettingsToActiveScene(int, int)
{
    LightmapSettings* next = GetLightmapSettingsPtr();
    LightmapSettings* previous = LiveSettings(g_LastCurrentSettings);
    if (next != nullptr && previous != nullptr && previous != next)
        previous->HandOverTo(*next);
    g_LastCurrentSettings = next != nullptr ? next->GetInstanceID() : 0;
}

Object* LightmapSettings::GetLightProbes() const
{
    return PPtr<Object>::Dereference(m_LightProbes.instanceID);
}

void LightmapSettings::UnloadScene(uint32_t sceneHandle)
{
    std::vector<RendererLightmapIndices*> live;
    CollectSceneRenderers(live);
    UnloadScene(sceneHandle, live);
}

LightmapSettings::LightmapSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_SharedData(NewSharedData())
{
}

// Gives up this object's own reference only; a holder that got the snapshot from GetSharedData
// keeps it until it releases its own.
LightmapSettings::~LightmapSettings()
{
    m_SharedData->Release(kMemDefault);
}

void LightmapSettings::RegisterClass()
{
    RegisterObjectClass<LightmapSettings, LevelGameManager>("LightmapSettings", "", 157, false, false,
                                                            &LightmapSettings::InitializeClass, nullptr,
                                                            &LightmapSettings::CleanupClass);
}

// The IsRegistered checks make a repeated call harmless. A callback registered twice would append
// a loaded scene's lightmaps twice.
void LightmapSettings::InitializeClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.beforeAwakeOfLoadedScene.IsRegistered(&MergeLightmapSettingsOfLoadedScene))
        callbacks.beforeAwakeOfLoadedScene.Register(&MergeLightmapSettingsOfLoadedScene);
    if (!callbacks.sceneUnloaded.IsRegistered(&RemoveLightmapSettingsOfUnloadedScene))
        callbacks.sceneUnloaded.Register(&RemoveLightmapSettingsOfUnloadedScene);
    if (!callbacks.activeSceneChanged.IsRegistered(&HandOverLightmapSettingsToActiveScene))
        callbacks.activeSceneChanged.Register(&HandOverLightmapSettingsToActiveScene);
}

void LightmapSettings::CleanupClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.beforeAwakeOfLoadedScene.Unregister(&MergeLightmapSettingsOfLoadedScene);
    callbacks.sceneUnloaded.Unregister(&RemoveLightmapSettingsOfUnloadedScene);
    callbacks.activeSceneChanged.Unregister(&HandOverLightmapSettingsToActiveScene);
    // Forgets the id, so that after a new initialisation the first change of active scene doesn't
    // copy from settings of the earlier session.
    g_LastCurrentSettings = 0;
}

void LightmapSettings::Reset()
{
    LevelGameManager::Reset();
    m_RuntimeCPUUsage = 25;
    m_GISettings = GISettings();
}

// With a count of 1 this object is the sole holder and may write in place. Otherwise the fields
// are copied to a new object and this object's reference moves there, so the other holders go on
// reading the old values. References into the snapshot taken before this call may then point at
// the old object.
void LightmapSettings::MakeSharedDataPrivate()
{
    if (m_SharedData->GetRefCount() == 1)
        return;
    SharedLightmapSettingsData* copy = NewSharedData();
    copy->lightmapsMode = m_SharedData->lightmapsMode;
    copy->secondMode = m_SharedData->secondMode;
    copy->textureIds = m_SharedData->textureIds;
    copy->probeRecords = m_SharedData->probeRecords;
    m_SharedData->Release(kMemDefault);
    m_SharedData = copy;
}

SharedLightmapSettingsData* LightmapSettings::GetSharedData() const
{
    m_SharedData->AddRef();
    return m_SharedData;
}

void LightmapSettings::SetProbeData(const SharedLightmapSettingsData::ProbeRecord* records, size_t count)
{
    MakeSharedDataPrivate();
    // With null records the range runs from null to null, so the list is cleared whatever the
    // count says.
    m_SharedData->probeRecords.assign(records, records + (records != nullptr ? count : 0));
}

void LightmapSettings::SetRealtimeLightmaps(const int32_t* triples, size_t count)
{
    MakeSharedDataPrivate();
    // The count is in triples while the vector holds single values: 2 triples copy 6 integers. A
    // null pointer clears the list.
    m_SharedData->realtimeLightmaps.assign(triples, triples + (triples != nullptr ? count * 3 : 0));
}

void LightmapSettings::SetLightmapsMode(int mode)
{
    MakeSharedDataPrivate();
    m_SharedData->lightmapsMode = mode;
}

void LightmapSettings::SetSecondModeValue(int value)
{
    MakeSharedDataPrivate();
    m_SharedData->secondMode = value;
}

// Transfer sets the second mode to 2 when it reads data of version 1 or older and then calls this,
// which turns that value into baked lightmaps on and realtime lightmaps off. Once the mode is 1
// further calls change nothing, so later edits of the two switches survive.
void LightmapSettings::FoldSecondMode()
{
    if (m_SharedData->secondMode != 2)
        return;
    m_SharedData->secondMode = 1;
    m_GISettings.m_EnableBakedLightmaps = true;
    m_GISettings.m_EnableRealtimeLightmaps = false;
}

void LightmapSettings::RebuildTextureIds()
{
    MakeSharedDataPrivate();
    std::vector<uint64_t>& ids = m_SharedData->textureIds;
    ids.clear();
    ids.reserve(m_Lightmaps.size());
    // Each id is widened to 64 bits before the shift, which would otherwise lose the high half.
    // Lightmap id 7 with indirect id 9 gives 0x0000000900000007.
    for (const LightmapData& data : m_Lightmaps)
        ids.push_back(uint64_t(TextureIdOf(data.m_Lightmap)) | uint64_t(TextureIdOf(data.m_IndirectLightmap)) << 32);
}

void LightmapSettings::AfterLoad()
{
    RebuildTextureIds();
}

bool LightmapSettings::AppendLightmaps(uint32_t sceneHandle, const std::vector<LightmapData>& lightmaps)
{
    const size_t n = lightmaps.size();
    // The total may reach 0xFFFD, so the highest index is 0xFFFC and stays clear of the markers
    // 0xFFFE and 0xFFFF. An empty list is refused too, so MergeLoadedScene asks only when there is
    // something to append.
    if (n == 0 || m_Lightmaps.size() + n >= kFirstUnshiftedLightmapIndex)
    {
        LogErrorF("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", int(n),
                  int(kMaxLightmaps));
        return false;
    }
    // The range must be recorded before the insert, while the list's size is still the position of
    // the scene's first lightmap.
    m_SceneRanges.push_back(SceneRange{sceneHandle, uint32_t(m_Lightmaps.size()), uint32_t(n)});
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    RebuildTextureIds();
    return true;
}

// Erases one scene's lightmaps and closes the gap. With ranges A at 0 (3 lightmaps), B at 3 (2)
// and C at 5 (4), removing B erases 3 and 4, moves C's start to 3 and returns end 5 with delta -2,
// so index 5 becomes 3. An unknown scene returns a shift that does nothing.
LightmapIndexShift LightmapSettings::RemoveSceneLightmaps(uint32_t sceneHandle)
{
    LightmapIndexShift shift;
    auto found = std::find_if(m_SceneRanges.begin(), m_SceneRanges.end(),
                              [&](const SceneRange& r) { return r.sceneHandle == sceneHandle; });
    if (found == m_SceneRanges.end())
        return shift;
    // Copied by value, and the last-range test made here, because erasing from the vector below
    // invalidates the iterator and moves later ranges into its place.
    const SceneRange range = *found;
    const bool wasLast = found + 1 == m_SceneRanges.end();
    // Both ends are clamped to the list's size, so the erase stays in bounds even if the list has
    // been made shorter through GetLightmaps or a transfer.
    const size_t first = std::min<size_t>(range.firstLightmap, m_Lightmaps.size());
    const size_t last = std::min<size_t>(first + range.lightmapCount, m_Lightmaps.size());
    m_Lightmaps.erase(m_Lightmaps.begin() + std::ptrdiff_t(first), m_Lightmaps.begin() + std::ptrdiff_t(last));
    auto next = m_SceneRanges.erase(found);
    for (; next != m_SceneRanges.end(); ++next)
        next->firstLightmap -= range.lightmapCount;
    RebuildTextureIds();
    // When the last range goes, no lightmaps lie behind it and no index has to move.
    if (!wasLast)
    {
        shift.any = true;
        shift.end = range.firstLightmap + range.lightmapCount;
        shift.delta = -int32_t(range.lightmapCount);
    }
    return shift;
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    const bool linear = GetActiveColorSpace() == 1;
    int encoding = 0;
    // The first lightmap's format stands for the whole list. With no lightmaps, or when the first
    // texture can't be resolved, encoding 0 is used.
    if (!m_Lightmaps.empty())
    {
        Object* object = PPtr<Texture2D>::Dereference(m_Lightmaps[0].m_Lightmap.GetInstanceID());
        if (object != nullptr && object->Is(TypeOf<Texture2D>()))
            encoding = static_cast<Texture2D*>(object)->GetLightmapFormat();
    }
    return GetHDRDecodeValues(encoding, linear);
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues()
{
    return Vector4f(5.0f, GetActiveColorSpace() == 1 ? 1.0f : 0.45454547f, 0.0f, 0.0f);
}

void RaiseLoadedLightmapIndices(const std::vector<RendererLightmapIndices*>& renderers, uint32_t lightmapCount,
                                uint32_t systemCount, bool lightmapsFit)
{
    for (RendererLightmapIndices* renderer : renderers)
    {
        // A refused append must not leave indices that name other scenes' lightmaps, so the static
        // ones become none. The realtime index is raised either way, because the system mapping is
        // appended even when the lightmaps are not.
        if (lightmapsFit)
            RaiseIndex(renderer->staticIndex, lightmapCount);
        else if (renderer->staticIndex < kFirstUnshiftedLightmapIndex)
            renderer->staticIndex = uint16_t(kNoLightmap);
        RaiseIndex(renderer->realtimeIndex, systemCount);
    }
}

void ApplyLightmapIndexShift(const std::vector<RendererLightmapIndices*>& renderers, const LightmapIndexShift& shift,
                             bool realtime)
{
    if (!shift.any)
        return;
    for (RendererLightmapIndices* renderer : renderers)
    {
        uint16_t& index = realtime ? renderer->realtimeIndex : renderer->staticIndex;
        // With end 5 and delta -2, index 5 becomes 3 and index 4 stays. The upper bound keeps
        // 0xFFFE and 0xFFFF from being moved as if they were positions.
        if (index >= shift.end && index <= kMaxLightmaps)
            index = uint16_t(int32_t(index) + shift.delta);
    }
}

void LightmapSettings::MergeLoadedScene(uint32_t sceneHandle, int loadKind, LightmapSettings& loaded,
                                        const std::vector<RendererLightmapIndices*>& loadedRenderers)
{
    if (loadKind != 1 && loadKind != 5)
    {
        loaded.m_EnlightenSceneMapping.ResetSceneRanges(sceneHandle);
        return;
    }
    if (loaded.m_Lightmaps.empty() && loaded.m_EnlightenSceneMapping.IsEmpty())
        return;
    if (loaded.GetLightmapsMode() != GetLightmapsMode())
        // clang-format off
        LogWarningF("The loaded level has a different lightmaps mode than the current one. Current: %s. Loaded: %s. Will use: %s.",
                    GetLightmapsModeName(GetLightmapsMode()), GetLightmapsModeName(loaded.GetLightmapsMode()),
                    GetLightmapsModeName(GetLightmapsMode()));
    // clang-format on
    const uint32_t s = uint32_t(m_Lightmaps.size());
    // Both counts are read before the appends, since they are the positions where the loaded data
    // will start. With 4 lightmaps present, a loaded renderer's index 2 becomes 6, which is where
    // its lightmap ends up.
    const uint32_t r = uint32_t(m_EnlightenSceneMapping.GetSystems().size());
    // The indices must not name other scenes' lightmaps when the append
    // below is refused.
    const bool fits = loaded.m_Lightmaps.empty() ||
                      m_Lightmaps.size() + loaded.m_Lightmaps.size() < kFirstUnshiftedLightmapIndex;
    // When both counts are zero and the lightmaps fit, raising would add zero to each index, so
    // the pass is skipped.
    if (s != 0 || r != 0 || !fits)
        RaiseLoadedLightmapIndices(loadedRenderers, s, r, fits);
    if (!loaded.m_Lightmaps.empty())
        AppendLightmaps(sceneHandle, loaded.m_Lightmaps);
    m_EnlightenSceneMapping.AppendSceneMapping(sceneHandle, loaded.m_EnlightenSceneMapping);
    if (loaded.m_LightProbes.instanceID != 0)
        m_LightProbes = loaded.m_LightProbes;
}

void LightmapSettings::UnloadScene(uint32_t sceneHandle, const std::vector<RendererLightmapIndices*>& liveRenderers)
{
    LightmapIndexShift realtime;
    const int range = m_EnlightenSceneMapping.FindSceneRange(sceneHandle);
    if (range >= 0)
    {
        // The result packs the end in the low 32 bits and the signed delta in the high 32; -1
        // means nothing has to move. End 5 with delta -2 arrives as 0xFFFFFFFE00000005.
        const int64_t result = m_EnlightenSceneMapping.RemoveSceneRange(range);
        if (result != -1)
        {
            realtime.any = true;
            realtime.end = uint32_t(uint64_t(result) & 0xFFFFFFFFu);
            realtime.delta = int32_t(uint32_t(uint64_t(result) >> 32));
        }
    }
    const LightmapIndexShift baked = RemoveSceneLightmaps(sceneHandle);
    ApplyLightmapIndexShift(liveRenderers, baked, false);
    ApplyLightmapIndexShift(liveRenderers, realtime, true);
}

void LightmapSettings::HandOverTo(LightmapSettings& next)
{
    if (&next == this)
        return;
    next.m_LightProbes = m_LightProbes;
    next.m_Lightmaps = m_Lightmaps;
    next.m_SceneRanges = m_SceneRanges;
    next.m_EnlightenSceneMapping = m_EnlightenSceneMapping;
    next.m_GISettings = m_GISettings;
    // The ids are rebuilt from the copied lightmaps instead of taken from the old snapshot. This
    // and the probe call below make the next settings' snapshot private first, so its other
    // holders don't see the change.
    next.RebuildTextureIds();
    next.SetProbeData(m_SharedData->probeRecords.data(), m_SharedData->probeRecords.size());
}

LightmapSettings* GetLightmapSettingsPtr()
{
    return static_cast<LightmapSettings*>(GetManagerIfExists(kManagerLightmapSettings));
}

// For callers that know settings are installed; where there may be none, use
// GetLightmapSettingsPtr and test for null.
LightmapSettings& GetLightmapSettings()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    assert(settings != nullptr && "no lightmap settings registered");
    return *settings;
}

void SetLightmapSettings(LightmapSettings* settings)
{
    SetManagerInSlot(kManagerLightmapSettings, settings);
}

const GISettings& GetGISettings()
{
    // Static, so the returned reference stays valid when no settings are installed. With settings
    // installed it lives only as long as that object.
    static const GISettings kDefaults;
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetGISettings() : kDefaults;
}
