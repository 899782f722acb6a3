#pragma once

// The quality levels the game can switch between and the current one, kept
// across runs in the preference "ZazavGraphicsQuality". Other systems read
// the current level's values when they need them; only the texture limits,
// the LOD bias and the back buffer are pushed when the level changes.
//
// Main thread only. The global game manager of manager-context slot 11
// (persistent type id 47), loaded from "globalgamemanagers".

#include <string>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include "Runtime/Strings/CoreString.h"

struct QualitySetting
{
    std::string name = "Fastest";
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split{1.0f / 15.0f, 1.0f / 5.0f, 7.0f / 15.0f};
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    int32_t vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    // Kept with the level, never stored.
    float unstoredDistance = 512.0f;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The platform's preference store, as the player preferences offer it.
struct QualityPreferences
{
    int (*getInt)(const CoreString& key, int defaultValue) = nullptr;
    bool (*setInt)(const CoreString& key, int value) = nullptr;
};
// Installed by the platform layer at start-up; without it the level is not
// remembered across runs.
void SetQualityPreferences(const QualityPreferences& preferences);
const QualityPreferences& GetQualityPreferences();

// The LOD group manager's two values the level pushes; the manager installs
// the hook when it exists.
typedef void (*QualityLODHook)(float lodBias, int maximumLODLevel);
void SetQualityLODHook(QualityLODHook hook);
// Told when a level change alters the back buffer (the VR device).
typedef void (*QualityBackBufferHook)();
void SetQualityBackBufferHook(QualityBackBufferHook hook);

class QualitySettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(QualitySettings)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kDefaultLevelCount = 6
    };
    QualitySettings(MemLabelIdentifier label, ObjectCreationMode mode);

    static void RegisterClass();
    static std::vector<QualitySetting> MakeDefaultLevels();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void AfterLoad(int) override { AfterLoad(); }
    void AfterLoad();

    const QualitySetting& GetCurrent() const;
    QualitySetting& GetCurrentMutable();
    int GetCurrentIndex() const { return m_CurrentQuality; }
    // Clamps, remembers in the preferences and applies.
    void SetCurrentIndex(int index, bool applyExpensiveChanges);
    void ApplySettings(int previousIndex, bool checkChanges);
    void SetShadowDistance(float distance);
    float GetShadowDistance() const;

    int GetLevelCount() const { return int(m_QualitySettings.size()); }
    const std::vector<QualitySetting>& GetLevels() const { return m_QualitySettings; }
    std::vector<QualitySetting>& GetLevels() { return m_QualitySettings; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }
    // Stores the index as read, without clamping (data as loaded).
    void SetCurrentIndexRaw(int index) { m_CurrentQuality = index; }

private:
    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;
};

extern const char kGraphicsQualityPreference[];

// Manager-context slot 11: the registered instance or null.
QualitySettings* GetQualitySettingsPtr();
QualitySettings& GetQualitySettings();
void SetQualitySettings(QualitySettings* settings);

// Script calls "ZazavEngine.QualitySettings::SetQualityLevel" and
// "ZazavEngine.QualitySettings::GetQualityLevel".
void QualitySettings_SetQualityLevel(int index, bool applyExpensiveChanges);
int QualitySettings_GetQualityLevel();

// The immediate-mode matrix stack behind "ZazavEngine.GL::PushMatrix" and
// "ZazavEngine.GL::PopMatrix": sixteen slots, slot 0 the identity.
class MatrixStack
{
public:
    enum
    {
        kCapacity = 16
    };
    MatrixStack() { Reset(); }
    void Reset();
    // At full depth logs "Matrix stack full depth reached" and keeps the stack.
    void Push(const Matrix4x4f& matrix);
    // At depth 1 logs "Matrix stack empty" and keeps the stack.
    void Pop();
    const Matrix4x4f& Top() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kCapacity];
    int m_Depth = 1;
};

template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kHideInEditorMask);
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split", 0x200000);
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", kHideInEditorMask);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    transfer.Align();
    // Stored after the bools although it precedes them in memory.
    transfer.Transfer(vSyncCount, "vSyncCount");
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            vSyncCount = syncToVBL ? 1 : 0;
        }
    }
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            int32_t defaultMobile = 2;
            transfer.Transfer(defaultMobile, "m_DefaultMobileQuality");
            m_CurrentQuality = defaultMobile;
            if (m_QualitySettings.size() == kDefaultLevelCount)
            {
                static const char* const kNames[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
                for (size_t i = 0; i < kDefaultLevelCount; ++i)
                    m_QualitySettings[i].name = kNames[i];
            }
        }
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            std::vector<QualitySetting> levels = MakeDefaultLevels();
            static const char* const kOldFields[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
            for (size_t i = 0; i < kDefaultLevelCount; ++i)
                transfer.Transfer(levels[i], kOldFields[i]);
            if (transfer.IsVersionSmallerOrEqual(2))
                for (QualitySetting& level : levels)
                    level.shadowProjection = 0;
            m_QualitySettings = std::move(levels);
        }
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}
