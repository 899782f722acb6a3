/*
 * Keeps a list of quality levels with one current index and pushes part of the current level into
 * other systems. A change of level goes through SetCurrentIndex, which clamps the index, stores it
 * in the preferences and calls ApplySettings; loading goes through AfterLoad, which lets the
 * stored preference override the loaded index. The preference functions and the two hooks are
 * file-level pointers that start null and are tested before use, so the code runs before they are
 * installed. Free functions reach the instance through its manager slot. A small fixed-size matrix
 * stack, independent of the levels, closes the code.
 */
#include "Runtime/Renderers/QualitySettings.h"

#include <algorithm>
#include <cassert>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Strings/CoreString.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"

IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

const char kGraphicsQualityPreference[] = "ZazavGraphicsQuality";

namespace
{
QualityPreferences g_Preferences;
QualityLODHook g_LODHook = nullptr;
QualityBackBufferHook g_BackBufferHook = nullptr;

struct DefaultLevel
{
    const char* name;
    int pixelLights, shadows, shadowResolution, cascades;
    float shadowDistance;
    int blendWeights, textureQuality, aniso, antiAliasing, vSync;
    bool softParticles, softVegetation, reflectionProbes, billboardsFaceCamera;
    float lodBias;
    int raycastBudget;
};

// Row order is the level index: CheckConsistency takes row 3 and Reset selects row 5, so moving a
// row changes both. Fields of QualitySetting without a column here, such as shadowProjection or
// maximumLODLevel, keep their member initialisers.
const DefaultLevel kDefaultLevels[QualitySettings::kDefaultLevelCount] = {
    {"Fastest", 0, 0, 0, 1, 15.0f, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
    {"Fast", 0, 0, 0, 1, 20.0f, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
    {"Simple", 1, 1, 0, 1, 20.0f, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
    {"Good", 2, 2, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
    {"Beautiful", 3, 2, 2, 2, 70.0f, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
    {"Fantastic", 4, 2, 2, 4, 150.0f, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
};

// Expects low <= high. A NaN would pass through both comparisons unchanged, which is why
// ClampLevel tests its floats differently.
template <class T>
T Clamp(T value, T low, T high)
{
    return std::min(std::max(value, low), high);
}

// With 6 levels, 9 becomes 5 and -1 becomes 0. With no levels the result is still 0, which is not
// a valid element, so callers that index the list must rule out an empty one first.
int ClampIndex(int index, int count)
{
    return count <= 0 ? 0 : Clamp(index, 0, count - 1);
}

// Forces the values into their ranges in place, without telling other systems; ApplySettings does
// that.
void ClampLevel(QualitySetting& q)
{
    q.pixelLightCount = std::max(q.pixelLightCount, 0);
    q.shadows = Clamp(q.shadows, 0, 2);
    q.shadowResolution = Clamp(q.shadowResolution, 0, 3);
    q.shadowProjection = Clamp(q.shadowProjection, 0, 1);
    q.shadowCascades = Clamp(q.shadowCascades, 1, 4);
    // Only 1, 2 and 4 cascades remain possible; 3 goes down rather than up.
    if (q.shadowCascades == 3)
        q.shadowCascades = 2;
    // Rounds down to 0, 2, 4 or 8 samples: 1 and negative values give 0, 5 gives 4 and 16 gives 8.
    if (q.antiAliasing < 2)
        q.antiAliasing = 0;
    else if (q.antiAliasing < 4)
        q.antiAliasing = 2;
    else if (q.antiAliasing < 8)
        q.antiAliasing = 4;
    else
        q.antiAliasing = 8;
    // Written so that a NaN ends at 0 too.
    if (!(q.shadowDistance >= 0.0f))
        q.shadowDistance = 0.0f;
    if (!(q.shadowNearPlaneOffset >= 0.0f))
        q.shadowNearPlaneOffset = 0.0f;
    q.blendWeights = Clamp(q.blendWeights, 1, 4);
    if (q.blendWeights == 3)
        q.blendWeights = 2;
    q.textureQuality = Clamp(q.textureQuality, 0, 10);
    q.anisotropicTextures = Clamp(q.anisotropicTextures, 0, 2);
    q.vSyncCount = Clamp(q.vSyncCount, 0, 2);
    // The negated test also catches a NaN, and the bias stays above zero.
    if (!(q.lodBias > 0.01f))
        q.lodBias = 0.01f;
    q.maximumLODLevel = Clamp(q.maximumLODLevel, 0, 7);
    // A budget of 0 would stop asynchronous texture loading for ever.
    q.asyncUploadTimeSlice = std::max(q.asyncUploadTimeSlice, 1);
    q.asyncUploadBufferSize = std::max(q.asyncUploadBufferSize, 1);
}
} // namespace

void SetQualityPreferences(const QualityPreferences& preferences)
{
    g_Preferences = preferences;
}

const QualityPreferences& GetQualityPreferences()
{
    return g_Preferences;
}

void SetQualityLODHook(QualityLODHook hook)
{
    g_LODHook = hook;
}

void SetQualityBackBufferHook(QualityBackBufferHook hook)
{
    g_BackBufferHook = hook;
}

QualitySettings::QualitySettings(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

void QualitySettings::RegisterClass()
{
    RegisterObjectClass<QualitySettings, GlobalGameManager>("QualitySettings", "", 47, false, false);
}

std::vector<QualitySetting> QualitySettings::MakeDefaultLevels()
{
    std::vector<QualitySetting> levels(kDefaultLevelCount);
    for (size_t i = 0; i < kDefaultLevelCount; ++i)
    {
        const DefaultLevel& d = kDefaultLevels[i];
        QualitySetting& q = levels[i];
        q.name = d.name;
        q.pixelLightCount = d.pixelLights;
        q.shadows = d.shadows;
        q.shadowResolution = d.shadowResolution;
        q.shadowCascades = d.cascades;
        q.shadowDistance = d.shadowDistance;
        q.blendWeights = d.blendWeights;
        q.textureQuality = d.textureQuality;
        q.anisotropicTextures = d.aniso;
        q.antiAliasing = d.antiAliasing;
        q.vSyncCount = d.vSync;
        q.softParticles = d.softParticles;
        q.softVegetation = d.softVegetation;
        q.realtimeReflectionProbes = d.reflectionProbes;
        q.billboardsFaceCameraPosition = d.billboardsFaceCamera;
        q.lodBias = d.lodBias;
        q.particleRaycastBudget = d.raycastBudget;
    }
    return levels;
}

// Selects the last default row, "Fantastic". Nothing is applied or written to the preferences
// here.
void QualitySettings::Reset()
{
    GlobalGameManager::Reset();
    m_QualitySettings = MakeDefaultLevels();
    m_CurrentQuality = 5;
}

// Establishes what GetCurrent relies on: at least one level and an index inside the list. The
// index is clamped last because the list may just have grown: an empty list with index 5 ends as
// one "Good" level with index 0.
void QualitySettings::CheckConsistency()
{
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(MakeDefaultLevels()[3]);
    for (QualitySetting& level : m_QualitySettings)
        ClampLevel(level);
    m_CurrentQuality = ClampIndex(m_CurrentQuality, GetLevelCount());
}

// The loaded index serves as the default when the preference has no value. The result is clamped
// because a stored value need not fit the number of levels now loaded.
void QualitySettings::AfterLoad()
{
    int index = m_CurrentQuality;
    if (g_Preferences.getInt != nullptr)
        index = g_Preferences.getInt(CoreString(kGraphicsQualityPreference), index);
    m_CurrentQuality = ClampIndex(index, GetLevelCount());
    // There is no previous level to compare with, so -1 and false leave the back buffer alone.
    ApplySettings(-1, false);
}

// Needs at least one level. The index is clamped again because SetCurrentIndexRaw can store one
// outside the list.
const QualitySetting& QualitySettings::GetCurrent() const
{
    assert(!m_QualitySettings.empty());
    return m_QualitySettings[size_t(ClampIndex(m_CurrentQuality, GetLevelCount()))];
}

QualitySetting& QualitySettings::GetCurrentMutable()
{
    assert(!m_QualitySettings.empty());
    return m_QualitySettings[size_t(ClampIndex(m_CurrentQuality, GetLevelCount()))];
}

void QualitySettings::SetCurrentIndex(int index, bool applyExpensiveChanges)
{
    // Read before the index is overwritten, since ApplySettings needs the old level for its
    // comparison.
    const int previous = m_CurrentQuality;
    m_CurrentQuality = ClampIndex(index, GetLevelCount());
    // The clamped index is stored, not the requested one: asking for 9 of 6 levels saves 5.
    if (g_Preferences.setInt != nullptr)
        g_Preferences.setInt(CoreString(kGraphicsQualityPreference), m_CurrentQuality);
    ApplySettings(previous, applyExpensiveChanges);
}

// The cheap values are pushed on each call, even if the level is unchanged. The back buffer is
// touched only if checkChanges is set, previousIndex names a level and the two levels differ in
// anti-aliasing or vertical sync.
void QualitySettings::ApplySettings(int previousIndex, bool checkChanges)
{
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& current = GetCurrent();
    SetAnisotropicFilteringMode(current.anisotropicTextures);
    SetMasterTextureLimit(current.textureQuality, true);
    if (g_LODHook != nullptr)
    {
        int maximumLOD = current.maximumLODLevel;
        // In play mode the larger value wins: a level maximum of 0 with a stripped maximum of 2
        // passes 2. Outside play mode the level's own value is passed.
        if (GetPlayModeFlag())
            maximumLOD = std::max(maximumLOD, m_StrippedMaximumLODLevel);
        g_LODHook(current.lodBias, maximumLOD);
    }
    if (!checkChanges || previousIndex < 0 || previousIndex >= GetLevelCount())
        return;
    const QualitySetting& previous = m_QualitySettings[size_t(previousIndex)];
    // With the default levels, "Fastest" to "Fast" stops here, while "Fast" to "Simple" goes on
    // because vSyncCount changes from 0 to 1.
    if (previous.antiAliasing == current.antiAliasing && previous.vSyncCount == current.vSyncCount)
        return;
    // The resolution is reapplied before the hook runs, so the hook's receiver is told after that
    // step.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ReapplyResolution();
    if (g_BackBufferHook != nullptr)
        g_BackBufferHook();
}

// Edits the current level in memory, so the value stays with that level when another is selected.
// A distance of -5 is stored as 0.
void QualitySettings::SetShadowDistance(float distance)
{
    if (m_QualitySettings.empty())
        return;
    GetCurrentMutable().shadowDistance = distance < 0.0f ? 0.0f : distance;
}

float QualitySettings::GetShadowDistance() const
{
    return m_QualitySettings.empty() ? 0.0f : GetCurrent().shadowDistance;
}

// The cast is unchecked: whatever is registered in this slot has to be a QualitySettings.
QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetManagerIfExists(kManagerQualitySettings));
}

QualitySettings& GetQualitySettings()
{
    QualitySettings* settings = GetQualitySettingsPtr();
    assert(settings != nullptr && "no quality settings registered");
    return *settings;
}

void SetQualitySettings(QualitySettings* settings)
{
    SetManagerInSlot(kManagerQualitySettings, settings);
}

void QualitySettings_SetQualityLevel(int index, bool applyExpensiveChanges)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetCurrentIndex(index, applyExpensiveChanges);
}

// Without a registered instance the answer is 0, the same as for the first level.
int QualitySettings_GetQualityLevel()
{
    QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrentIndex() : 0;
}

// Slots above 0 keep old matrices, but Top cannot reach them until Push has overwritten them. The
// depth stays between 1 and kCapacity.
void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Matrices[0] = Matrix4x4f::identity;
}

// The identity takes one of the sixteen slots, so fifteen pushes fit and the next is refused.
void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kCapacity)
    {
        LogErrorF("Matrix stack full depth reached");
        return;
    }
    // Stored above the current top, so slot 0 keeps the identity and Top
    // reads the matrix just pushed.
    m_Matrices[m_Depth] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    // Depth 1 must remain, as Top reads slot m_Depth - 1.
    if (m_Depth <= 1)
    {
        LogErrorF("Matrix stack empty");
        return;
    }
    --m_Depth;
}
