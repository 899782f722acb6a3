/*
 * Keeps each light's settings in a reference-counted record that may be shared, and changes them
 * by copy on write: a setter first makes the record private, then recomputes derived values and
 * updates the light's halo and flare. Those two live in external services reached through function
 * pointers, with the light holding only handles. Active lights are linked into one circular list
 * through a node inside each light, which the manager walks for its queries. Transform changes
 * arrive through a message callback set up at class initialization and refresh the matrices before
 * anything derived from them.
 */
#include "Runtime/Lighting/Light.h"

#include <algorithm>

#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightPropertyBinding.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Any of the function pointers may be null; the code tests each one before calling it, so lights
// also work with no services installed.
LightHaloFlareServices g_HaloFlare;
LightManager* g_LightManager = nullptr;

// "BitField" with one "m_Bits", node version 2.
struct LightCullingMaskField
{
    // Wraps the plain integer mask so that it is serialized as a nested node rather than as a bare
    // number.
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
    }
};
} // namespace

void SetLightHaloFlareServices(const LightHaloFlareServices& services)
{
    // Handles that lights already hold are left alone and would be passed to the new functions, so
    // replace the services only while no light has a halo or flare.
    g_HaloFlare = services;
}

const LightHaloFlareServices& GetLightHaloFlareServices()
{
    return g_HaloFlare;
}

Light::Light(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_LightData(SharedLightData::Create(label))
{
    m_ListNode.owner = this;
}

Light::~Light()
{
    // Does nothing when the light is already unlinked. The record is likewise null here if
    // CleanupOnDestroy has run, so its reference is dropped just once.
    LightManager::RemoveLight(*this);
    if (m_LightData != nullptr)
        m_LightData->ReleaseReference();
}

// Call this before every write to the record. With a count of 3 the light gets its own clone and
// the other two holders keep the old values; with a count of 1 the record is used as it is. A
// reference to the record taken earlier may be stale afterwards. The record must not be null.
SharedLightData& Light::UnshareLightData()
{
    if (m_LightData->GetRefCount() != 1)
    {
        SharedLightData* copy = SharedLightData::Clone(*m_LightData, m_LightData->m_MemLabel);
        m_LightData->ReleaseReference();
        m_LightData = copy;
    }
    return *m_LightData;
}

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    // Only transfers that may change fields need a private record; a plain write leaves the
    // sharing intact.
    if constexpr (TransferFunction::IsReading())
        UnshareLightData();
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        if (transfer.IsWriteBack())
            UnshareLightData();
    }
    Behaviour::Transfer(transfer);
    transfer.SetVersion(7);
    SharedLightData& d = *m_LightData;
    transfer.Transfer(d.m_Type, "m_Type");
    transfer.Transfer(d.m_Color, "m_Color");
    transfer.Transfer(d.m_Intensity, "m_Intensity");
    transfer.Transfer(d.m_Range, "m_Range");
    transfer.Transfer(d.m_SpotAngle, "m_SpotAngle");
    transfer.Transfer(d.m_CookieSize, "m_CookieSize");
    transfer.Transfer(d.m_Shadows, "m_Shadows");
    // The record stores bare instance ids, so cookie, flare and culling mask travel in local
    // wrappers and are copied back further down.
    PPtr<Object> cookie(d.m_Cookie);
    transfer.Transfer(cookie, "m_Cookie");
    transfer.Transfer(d.m_DrawHalo, "m_DrawHalo");
    transfer.Align();
    bool upgradeBaked = false;
    // Seeded from the current index, so that if the old data lacks the flag the result still
    // follows the present state.
    bool actuallyLightmapped = d.m_BakedIndex >= 0;
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // Data up to version 6 has a boolean in place of the index, so exactly one of the two
        // names is asked for.
        if (transfer.IsVersionSmallerOrEqual(6))
        {
            transfer.Transfer(actuallyLightmapped, "m_ActuallyLightmapped");
            upgradeBaked = true;
        }
        else
            transfer.Transfer(d.m_BakedIndex, "m_BakedIndex", 0x800001);
    }
    else
        transfer.Transfer(d.m_BakedIndex, "m_BakedIndex", 0x800001);
    transfer.Align();
    PPtr<Object> flare(m_Flare);
    transfer.Transfer(flare, "m_Flare");
    transfer.Transfer(d.m_RenderMode, "m_RenderMode");
    LightCullingMaskField mask;
    mask.m_Bits = d.m_CullingMask;
    transfer.Transfer(mask, "m_CullingMask");
    transfer.Transfer(d.m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(d.m_AreaSize, "m_AreaSize", 0x200000);
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");
    // A plain write skips the copy back, since nothing can have changed and the record may be
    // shared.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        d.m_Cookie = cookie.GetInstanceID();
        m_Flare = flare.GetInstanceID();
        d.m_CullingMask = mask.m_Bits;
    }
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // The old flag cannot supply a real index: true becomes -1 and false becomes -2.
        if (upgradeBaked)
            d.m_BakedIndex = actuallyLightmapped ? -1 : -2;
        // The upgrades run after all fields are read because they derive from them: a spot angle
        // of 30 gives a cookie size of 60. Version 2 data passes through the intensity step below
        // as well.
        if (transfer.IsVersionSmallerOrEqual(2))
            d.m_CookieSize = d.m_SpotAngle * 2.0f;
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            // Doubling comes before the conversion, so the conversion sees the doubled value: 0.5
            // enters it as 1.
            d.m_Intensity *= 2.0f;
            if (GetActiveColorSpace() == 1)
                d.m_Intensity = LightLinearToGamma(d.m_Intensity);
        }
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Light)

void Light::Reset()
{
    Behaviour::Reset();
    UnshareLightData().Reset();
    m_BounceIntensity = 1.0f;
}

void Light::CheckConsistency()
{
    Behaviour::CheckConsistency();
    UnshareLightData().CheckConsistency();
}

void Light::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    UnshareLightData().m_OwnerInstanceID = GetInstanceID();
    // The matrices are copied before Precalc, which places the halo and flare using the record's
    // position.
    if ((mode & 1) == 0 && IsLit())
        CopyTransformMatrices();
    Precalc();
}

void Light::CleanupOnDestroy()
{
    LightManager::RemoveLight(*this);
    if (m_LightData != nullptr)
    {
        // A snapshot may keep the record alive; it then holds no buffers.
        UnshareLightData().ReleaseCommandBuffers();
        m_LightData->ReleaseReference();
        // Null marks the light as cleaned up; Precalc, OnTransformChanged and the destructor test
        // for it.
        m_LightData = nullptr;
    }
    Behaviour::CleanupOnDestroy();
}

void Light::CopyTransformMatrices()
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    // Without a transform the previous matrices stay, and the record is not cloned needlessly.
    if (t == nullptr)
        return;
    Matrix4x4f toWorld, toLocal;
    t->GetLocalToWorldMatrixNoScale(toWorld);
    t->GetWorldToLocalMatrixNoScale(toLocal);
    UnshareLightData().UpdateTransform(toWorld, toLocal);
}

void Light::Precalc()
{
    if (m_LightData == nullptr)
        return;
    UnshareLightData().Precalc();
    SetupHalo();
    SetupFlare();
}

void Light::SetColor(const ColorRGBAf& color)
{
    UnshareLightData().m_Color = color;
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    // Limits the value to 0 through 8: -1 is stored as 0 and 12 as 8.
    UnshareLightData().m_Intensity = intensity < 0.0f ? 0.0f : std::min(intensity, 8.0f);
    Precalc();
}

void Light::SetType(int type)
{
    UnshareLightData().m_Type = type;
    // The line above has made the record private, so it can be changed directly here. The check
    // comes before Precalc so that derived values are built from corrected settings.
    m_LightData->CheckConsistency();
    Precalc();
}

void Light::SetRange(float range)
{
    UnshareLightData().m_Range = std::max(range, 0.0f);
    Precalc();
}

void Light::SetSpotAngle(float angle)
{
    UnshareLightData().m_SpotAngle = angle;
    m_LightData->CheckConsistency();
    Precalc();
}

void Light::SetShadowType(int type)
{
    UnshareLightData().m_Shadows.m_Type = type;
    Precalc();
}

void Light::SetRenderMode(int mode)
{
    UnshareLightData().m_RenderMode = mode;
    Precalc();
}

void Light::SetCullingMask(uint32_t mask)
{
    UnshareLightData().m_CullingMask = mask;
    Precalc();
}

void Light::SetCookie(int32_t textureInstanceID)
{
    UnshareLightData().m_Cookie = textureInstanceID;
    m_LightData->CheckConsistency();
    Precalc();
}

void Light::SetDrawHalo(bool draw)
{
    UnshareLightData().m_DrawHalo = draw;
    // Only the halo depends on this flag, so the full Precalc is not needed.
    SetupHalo();
}

void Light::SetBakedIndex(int32_t index)
{
    UnshareLightData().m_BakedIndex = index;
    Precalc();
}

void Light::SetLightmapping(int32_t mode)
{
    UnshareLightData().m_Lightmapping = mode;
    m_LightData->CheckConsistency();
    Precalc();
}

void Light::SetupHalo()
{
    const SharedLightData& d = *m_LightData;
    if (!(d.m_DrawHalo && IsLit()))
    {
        if (m_HaloHandle != 0 && g_HaloFlare.removeHalo != nullptr)
            g_HaloFlare.removeHalo(m_HaloHandle);
        // Handle 0 means no halo. It is reset even without a remove function, so the next call
        // that wants a halo asks for a new one.
        m_HaloHandle = 0;
        return;
    }
    if (m_HaloHandle == 0 && g_HaloFlare.addHalo != nullptr)
        m_HaloHandle = g_HaloFlare.addHalo();
    if (m_HaloHandle == 0 || g_HaloFlare.updateHalo == nullptr)
        return;
    // These values are used when no service supplies strengths.
    float halo = 0.5f, flare = 1.0f, fade = 3.0f;
    if (g_HaloFlare.getStrengths != nullptr)
        g_HaloFlare.getStrengths(halo, flare, fade);
    ColorRGBAf c = d.m_Color * (d.m_Intensity * LightLinearToGamma(halo));
    // Size scales with range, or with the longer side for an area light: strength 0.5 gives 5 for
    // a range of 10, and 2 for an area of 2 by 4.
    float size = halo * (d.m_Type == kLightArea ? std::max(d.m_AreaSize.x, d.m_AreaSize.y) : d.m_Range);
    g_HaloFlare.updateHalo(m_HaloHandle, d.GetPosition(), ColorToRGBA32(c), size, 1u << GetGameObject().GetLayer());
}

void Light::SetupFlare()
{
    const SharedLightData& d = *m_LightData;
    // An id whose object cannot be found counts as no flare, so a flare shown earlier is removed.
    // Unlike the halo, the empty handle is -1 and 0 is a usable one.
    bool hasFlare = m_Flare != 0 && PPtr<Object>::Dereference(m_Flare) != nullptr;
    if (!(hasFlare && IsLit()))
    {
        if (m_FlareHandle != -1 && g_HaloFlare.removeFlare != nullptr)
            g_HaloFlare.removeFlare(m_FlareHandle);
        m_FlareHandle = -1;
        return;
    }
    if (m_FlareHandle == -1 && g_HaloFlare.addFlare != nullptr)
        m_FlareHandle = g_HaloFlare.addFlare();
    if (m_FlareHandle == -1 || g_HaloFlare.updateFlare == nullptr)
        return;
    float halo = 0.5f, flare = 1.0f, fade = 3.0f;
    if (g_HaloFlare.getStrengths != nullptr)
        g_HaloFlare.getStrengths(halo, flare, fade);
    bool directional = d.m_Type == kLightDirectional;
    // A directional light passes its direction in place of a position, and the flag after it tells
    // the service which of the two it received.
    g_HaloFlare.updateFlare(m_FlareHandle, m_Flare, directional ? d.GetForward() : d.GetPosition(), directional,
                            d.m_Color * d.m_Intensity, flare, fade, 1u << GetGameObject().GetLayer(), 6);
}

void Light::AddToManager()
{
    // Transform changes are ignored while the light is not in the list, so the matrices may be old
    // and must be refreshed before anything is derived from them.
    CopyTransformMatrices();
    UnshareLightData().Precalc();
    if (g_LightManager != nullptr)
        g_LightManager->AddLight(*this);
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    LightManager::RemoveLight(*this);
    if (m_HaloHandle != 0 && g_HaloFlare.removeHalo != nullptr)
        g_HaloFlare.removeHalo(m_HaloHandle);
    m_HaloHandle = 0;
    if (m_FlareHandle != -1 && g_HaloFlare.removeFlare != nullptr)
        g_HaloFlare.removeFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

void Light::OnTransformChanged()
{
    if (!IsAddedToManager() || m_LightData == nullptr)
        return;
    CopyTransformMatrices();
    Precalc();
}

// ---- the light list ----

LightManager::LightManager()
{
    // The head is a sentinel linked to itself when empty, so inserting and unlinking never meet a
    // null neighbour.
    m_Head.prev = m_Head.next = &m_Head;
}

LightManager::~LightManager()
{
    // Unlinks the lights without deleting them. Clearing their pointers lets a later RemoveLight
    // return early instead of writing into the destroyed head.
    while (m_Head.next != &m_Head)
    {
        LightListNode* n = m_Head.next;
        n->prev->next = n->next;
        n->next->prev = n->prev;
        n->prev = n->next = nullptr;
    }
}

void LightManager::AddLight(Light& light)
{
    // Adding a light twice moves it to the end instead of corrupting the links. New lights go just
    // before the sentinel, so the list keeps the order of adding.
    RemoveLight(light);
    LightListNode& n = light.m_ListNode;
    n.prev = m_Head.prev;
    n.next = &m_Head;
    m_Head.prev->next = &n;
    m_Head.prev = &n;
}

void LightManager::RemoveLight(Light& light)
{
    LightListNode& n = light.m_ListNode;
    if (!n.IsLinked())
        return;
    // Only the neighbours are touched, so this works without knowing the manager.
    n.prev->next = n.next;
    n.next->prev = n.prev;
    n.prev = n.next = nullptr;
}

int LightManager::Count() const
{
    int count = 0;
    for (LightListNode* n = m_Head.next; n != &m_Head; n = n->next)
        ++count;
    return count;
}

void LightManager::GetLights(int type, int layer, std::vector<Light*>& out) const
{
    out.clear();
    // The layer is wrapped to 0 through 31 to keep the shift valid: layer 33 tests the same bit as
    // layer 1.
    uint32_t bit = 1u << (layer & 31);
    ForEach([&](Light& l) {
        const SharedLightData& d = l.GetLightData();
        if (d.m_Type == type && (d.m_CullingMask & bit) != 0)
            out.push_back(&l);
    });
}

float MainLightImportance(const SharedLightData& d)
{
    float importance = d.GetLuminance();
    // Shadows outweigh brightness: a shadowed light of luminance 0.5 scores 8 and beats an
    // unshadowed one of 7.
    if (d.m_Shadows.m_Type != 0)
        importance *= 16.0f;
    return importance;
}

Light* LightManager::FindMainLight(bool onlyValid) const
{
    Light* best = nullptr;
    // Starting below zero lets a black light still be chosen. The strict comparison below keeps
    // the earlier light on a tie, and null is returned when none qualifies.
    float bestImportance = -1.0f;
    ForEach([&](Light& l) {
        const SharedLightData& d = l.GetLightData();
        if (d.m_Type != kLightDirectional || d.m_RenderMode == kLightRenderModeNotImportant)
            return;
        if (onlyValid && !IsValidLightForCulling(d, 0xFFFFFFFFu))
            return;
        float importance = MainLightImportance(d);
        if (importance > bestImportance)
        {
            bestImportance = importance;
            best = &l;
        }
    });
    return best;
}

void LightManager::OnRenderSettingsChanged(int what)
{
    ForEach([&](Light& l) {
        // 1 refreshes halos, 2 refreshes flares, 0 does both, and other values do nothing.
        if (what == 0 || what == 1)
            l.SetupHalo();
        if (what == 0 || what == 2)
            l.SetupFlare();
    });
}

LightManager* GetLightManagerPtr()
{
    return g_LightManager;
}

LightManager& GetLightManager()
{
    // Needs a prior CreateLightManager; use GetLightManagerPtr where the manager may not exist.
    return *g_LightManager;
}

void CreateLightManager()
{
    if (g_LightManager == nullptr)
        g_LightManager = new LightManager();
}

void DestroyLightManager()
{
    delete g_LightManager;
    g_LightManager = nullptr;
}

// ---- class registration ----

namespace
{
void OnLightTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<Light*>(receiver)->OnTransformChanged();
}

void InitializeLightClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Taken before registering: if the handler already knows classes, its callbacks are resolved
    // again so that the new one takes effect.
    bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnLightTransformChanged>(handler, TypeOf<Light>(), kOnTransformChanged, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
    // Data stored under the first name is matched to the field that Transfer calls by the second.
    RegisterFieldRename("Light", "m_IndirectIntensity", "m_BounceIntensity");
    CreateLightPropertyBinding();
}

void CleanupLightClass()
{
    DestroyLightPropertyBinding();
}
} // namespace

void Light::RegisterClass()
{
    RegisterObjectClass<Light, Behaviour>("Light", "", 108, false, false, &InitializeLightClass, nullptr,
                                          &CleanupLightClass);
}
