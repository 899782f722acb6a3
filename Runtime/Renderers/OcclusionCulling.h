#pragma once

// The engine objects around baked occlusion: the OcclusionCullingData asset
// (the kit's bytes and which part of them belongs to which scene), the
// per-scene OcclusionCullingSettings manager (the data it uses, its static
// renderers and portals), the OcclusionPortal component whose open state
// gates visibility through a doorway, and OcclusionArea. The renderer
// scene builds its static part from them.

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/GUID.h"

class Renderer;
class OcclusionPortal;
struct UmbraTome;

// The serialized "GUID": four unsigned words.
struct OcclusionGUID
{
    GUID value;
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.data[0], "data[0]");
        transfer.Transfer(value.data[1], "data[1]");
        transfer.Transfer(value.data[2], "data[2]");
        transfer.Transfer(value.data[3], "data[3]");
    }
};

struct OcclusionScene
{
    int32_t indexRenderers = 0;
    int32_t sizeRenderers = 0;
    int32_t indexPortals = 0;
    int32_t sizePortals = 0;
    OcclusionGUID scene;

    static const char* GetTypeString() { return "OcclusionScene"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(indexRenderers, "indexRenderers");
        transfer.Transfer(sizeRenderers, "sizeRenderers");
        transfer.Transfer(indexPortals, "indexPortals");
        transfer.Transfer(sizePortals, "sizePortals");
        transfer.Transfer(scene, "scene");
    }
};

class OcclusionCullingData : public NamedObject
{
    DECLARE_OBJECT_CLASS(OcclusionCullingData)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit OcclusionCullingData(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~OcclusionCullingData() override;
    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;

    const OcclusionScene* FindScene(const GUID& guid) const;
    int GetStaticRendererCount() const;
    UmbraTome* GetTome() const { return m_Tome; }
    // Replaces the loaded data with the kit's tome of these bytes (none
    // for no bytes).
    void SetBytes(const void* data, size_t size);
    dynamic_array<OcclusionScene>& GetScenes() { return m_Scenes; }

private:
    void ReleaseTome();
    UmbraTome* m_Tome = nullptr;
    dynamic_array<OcclusionScene> m_Scenes{kMemDynamicArray};
};

class OcclusionCullingSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(OcclusionCullingSettings)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit OcclusionCullingSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void CleanupOnDestroy() override;
    bool HasData() const { return GetData() != nullptr; }
    OcclusionCullingData* GetData() const;

    GUID m_SceneGUID;
    PPtr<OcclusionCullingData> m_OcclusionCullingData;
    dynamic_array<PPtr<Renderer>> m_StaticRenderers{kMemDynamicArray};
    dynamic_array<PPtr<OcclusionPortal>> m_Portals{kMemDynamicArray};
};

// The current scene's settings (manager-context slot 24), or null.
OcclusionCullingSettings* GetOcclusionCullingSettingsIfExists();
inline OcclusionCullingSettings* GetOcclusionCullingSettings() { return GetOcclusionCullingSettingsIfExists(); }

class OcclusionPortal : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(OcclusionPortal)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit OcclusionPortal(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~OcclusionPortal() override;
    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override { AwakeFromLoad(mode); }
    void AwakeFromLoad(int mode);
    void Deactivate(int mode) override;
    void CleanupOnDestroy() override;

    bool IsOpen() const;
    void SetOpen(bool open);
    int GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int index) { m_PortalIndex = index; }
    bool IsListed() const { return m_Next != nullptr; }

    Vector3f m_Center{0, 0, 0};
    Vector3f m_Size{1, 1, 1};

private:
    friend struct PortalList;
    OcclusionPortal* m_Previous = nullptr;
    OcclusionPortal* m_Next = nullptr;
    int32_t m_PortalIndex = -1;
    bool m_Open = true;
};

// Every portal in the process-wide list, front first.
void CollectListedPortals(dynamic_array<OcclusionPortal*>& out);

class OcclusionArea : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(OcclusionArea)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit OcclusionArea(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;

    Vector3f m_Size{1, 1, 1};
    Vector3f m_Center{0, 0, 0};
    bool m_IsViewVolume = true;
};

void RegisterOcclusionClasses();
// The occlusion module and the renderer scene's hooks into it (start-up
// and clean-up run these).
void InstallOcclusionModule();
void RemoveOcclusionModule();
