#pragma once

// The LOD group manager: a flat record per registered LOD group (world
// reference point, world size, per-level thresholds and fade parameters)
// and, per camera, the selected level mask and fade of every record.
// Record 0 is reserved and stands for no group. Main thread only; culling
// reads the arrays a selection returned while the camera renders.

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"

class LODGroup;

enum
{
    kMaximumLODLevels = 8,
};

// Fade parameter tags, stored as float bit patterns.
enum : uint32_t
{
    kLODFadePercentageTag = 0x80000000u,
    kLODFadeAnimatedFirstTag = 0x80000001u,
    kLODFadeAnimatedTag = 0x80000003u,
};

struct LODGroupRecord
{
    Vector3f worldReferencePoint{0, 0, 0};
    float worldSize = 0;
    float largestThreshold = 0;
    int32_t levelCount = 0;
    float thresholds[kMaximumLODLevels] = {};
    float fadeParameters[kMaximumLODLevels] = {};
    LODGroup* group = nullptr;
    int32_t forcedMask = 0;
};

// What a group's record is computed from.
struct LODGroupDescription
{
    int levelCount = 0;
    float screenRelativeHeights[kMaximumLODLevels] = {};
    float fadeTransitionWidths[kMaximumLODLevels] = {};
    int fadeMode = 0;
    bool animateCrossFading = false;
    bool billboardTail = false;
    int32_t instanceID = 0; // names the group in messages
};

struct CameraLODParameters
{
    bool orthographic = false;
    Vector3f lodPosition{0, 0, 0};
    float fieldOfView = 60;
    float orthoSize = 5;
};

class LODGroupManager
{
public:
    explicit LODGroupManager(MemLabelIdentifier label = kMemRenderer);
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    int AddGroup(LODGroup* group, const LODGroupDescription& description, const Vector3f& worldReferencePoint,
                 float worldSize);
    void UpdateGroup(int index, LODGroup* group, const LODGroupDescription& description,
                     const Vector3f& worldReferencePoint, float worldSize);
    void SetGroupPosition(int index, const Vector3f& worldReferencePoint);
    void RemoveGroup(int index);
    LODGroupRecord& GetRecord(int index) { return m_Records[size_t(index)]; }
    int GetRecordCount() const { return int(m_Records.size()); }
    void Resize(int count);
    void Clear();

    // Masks and fades of every record for the camera (count entries each).
    void ComputeCameraLOD(const CameraLODParameters& parameters, const void* camera, float deltaTime,
                          const uint8_t*& masks, const float*& fades, int& count);
    void RemoveCamera(const void* camera);
    void PurgeIdleCameras();
    int GetCameraStateCount() const { return int(m_CameraStates.size()); }

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }
    int GetRegistryIndex() const { return m_RegistryIndex; }
    float GetFadeAnimationDuration() const { return m_FadeAnimationDuration; }

    // The clock selections are timed with (seconds since start-up, the
    // platform clock's by default); tests install theirs, null restores it.
    static void SetTimeSource(double (*now)());

private:
    struct CameraState;
    CameraState* FindOrCreateState(const void* camera);
    void SelectRecord(const LODGroupRecord& record, float metric, int startLevel, uint32_t startBit, float step,
                      uint8_t& mask, float& fade) const;

    int32_t m_RegistryIndex = -1;
    dynamic_array<LODGroupRecord> m_Records;
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
    float m_FadeAnimationDuration = 0.5f;
    dynamic_array<CameraState*> m_CameraStates;
};

LODGroupManager* GetLODGroupManager();
void CreateLODGroupManager();
void DestroyLODGroupManager();

// Every registered LOD manager for a camera: index 0 is the LOD group
// manager; the terrain's managers fill the rest unless skipTerrain.
void CollectLODManagers(const void* camera, dynamic_array<LODGroupManager*>& out, bool skipTerrain);
typedef void (*TerrainLODManagerCollector)(const void* camera, dynamic_array<LODGroupManager*>& out);
void SetTerrainLODManagerCollector(TerrainLODManagerCollector collector);

// The fade a renderer draws with, from its level mask and its group's
// active mask and fade.
float CalculateLODFade(uint32_t rendererMask, uint8_t activeMask, float fade);
