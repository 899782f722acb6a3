#pragma once

// Light: the scene component that lights renderers (persistent type id 108).
// Its parameters live in a SharedLightData record that it edits copy on
// write; while enabled and active it is in the LightManager list, which
// light culling walks every time a camera culls, and it keeps its halo and
// lens-flare entries in step through the installed halo and flare services.

#include <cstdint>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Light;

struct LightListNode
{
    LightListNode* prev = nullptr;
    LightListNode* next = nullptr;
    Light* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
};

// The halo and lens-flare managers sit above this module; they install
// their entry points here. Without them lights keep no entries.
struct LightHaloFlareServices
{
    int (*addHalo)() = nullptr;         // a new halo handle, 0 when none
    void (*removeHalo)(int handle) = nullptr;
    void (*updateHalo)(int handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layerMask) = nullptr;
    int (*addFlare)() = nullptr;        // a new flare handle, -1 when none
    void (*removeFlare)(int handle) = nullptr;
    void (*updateFlare)(int handle, int32_t flare, const Vector3f& position, bool directional, const ColorRGBAf& color,
                        float brightness, float fadeSpeed, uint32_t layerMask, uint32_t ignoreLayers) = nullptr;
    // The render settings' halo strength, flare strength and fade speed.
    void (*getStrengths)(float& halo, float& flare, float& fadeSpeed) = nullptr;
};
void SetLightHaloFlareServices(const LightHaloFlareServices& services);
const LightHaloFlareServices& GetLightHaloFlareServices();

class Light : public Behaviour
{
    DECLARE_OBJECT_CLASS(Light)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Light(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Light() override;

    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void AfterLoad(int mode) override;
    void CleanupOnDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const SharedLightData& GetLightData() const { return *m_LightData; }
    // A reference for a snapshot; the holder releases it.
    SharedLightData* AcquireLightData() const
    {
        m_LightData->AddRef();
        return m_LightData;
    }
    // Makes the record private (copies it when someone else holds it) and
    // answers it for writing.
    SharedLightData& UnshareLightData();

    void SetColor(const ColorRGBAf& color);
    void SetIntensity(float intensity);
    void SetType(int type);
    void SetRange(float range);
    void SetSpotAngle(float angle);
    void SetShadowType(int type);
    void SetRenderMode(int mode);
    void SetCullingMask(uint32_t mask);
    void SetCookie(int32_t textureInstanceID);
    void SetDrawHalo(bool draw);
    void SetBakedIndex(int32_t index);
    void SetLightmapping(int32_t mode);
    void SetFlare(int32_t flareInstanceID) { m_Flare = flareInstanceID; }
    float GetBounceIntensity() const { return m_BounceIntensity; }
    void SetBounceIntensity(float intensity) { m_BounceIntensity = intensity; }

    void Precalc();
    void SetupHalo();
    void SetupFlare();
    void OnTransformChanged();
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }

    LightListNode m_ListNode;

private:
    void CopyTransformMatrices();
    bool IsLit() const { return GetEnabled() && IsActiveInHierarchy(); }

    SharedLightData* m_LightData;
    int32_t m_Flare = 0;
    float m_BounceIntensity = 0.0f;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
};

class LightManager
{
public:
    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    void AddLight(Light& light);
    static void RemoveLight(Light& light);
    void GetLights(int type, int layer, std::vector<Light*>& out) const;
    Light* FindMainLight(bool onlyValid) const;
    void OnRenderSettingsChanged(int what);
    int Count() const;

    // List order is the order of AddLight calls. Do not change the list
    // while walking it.
    template <class F>
    void ForEach(F f) const
    {
        for (LightListNode* n = m_Head.next; n != &m_Head; n = n->next)
            f(*n->owner);
    }

private:
    mutable LightListNode m_Head;
};

// Null outside the render settings' class lifetime.
LightManager* GetLightManagerPtr();
LightManager& GetLightManager();
void CreateLightManager();
void DestroyLightManager();

// The importance the main-light choice ranks by: intensity × luminance of
// the colour, ×16 with shadows.
float MainLightImportance(const SharedLightData& data);
