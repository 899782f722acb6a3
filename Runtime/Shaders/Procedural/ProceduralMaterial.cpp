/*
 * Keeps a material whose textures are computed from a package and a list of inputs. Loading
 * resolves the references into m_Data and may queue the work; setting an input just stores the
 * value and raises flags, and RebuildTextures then queues the material. The worker uses a snapshot
 * taken by CopyProceduralMaterialData, and ApplyGeneratedData brings it back without undoing
 * values set meanwhile. The flags of the inputs and of m_Data are the shared state: kInputMustSend
 * and kProceduralRegenerateAll make the next run start afresh.
 */
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"

#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/Procedural/SubstanceSystem.h"

// Sections: stored form; loading and clean-up; clones; inputs and
// animation; reload; snapshots.

IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)

ProceduralMaterial::ProceduralMaterial(MemLabelIdentifier label, ObjectCreationMode mode) : Material(label, mode)
{
}

// Nothing is released here; CleanupOnDestroy gives up the kit link and the archive data.
ProceduralMaterial::~ProceduralMaterial() = default;

namespace
{
void ReloadHook(bool unload, bool upload, bool)
{
    ProceduralMaterial::ReloadAll(unload, upload);
}
// Returns null for a material of another class as well as for a failed clone.
Material* InstanceFactory(Material& source)
{
    return source.Is<ProceduralMaterial>() ? ProceduralMaterial::Clone(static_cast<ProceduralMaterial&>(source))
                                           : nullptr;
}
// The hooks are set once the system exists, and DestroySystem takes them away before the system
// goes, so neither hook is installed without it.
void CreateSystem()
{
    SubstanceSystem::Create();
    SetTextureReloadHook(&ReloadHook);
    SetMaterialInstanceFactory(&InstanceFactory);
}
void DestroySystem()
{
    SetMaterialInstanceFactory(nullptr);
    SetTextureReloadHook(nullptr);
    SubstanceSystem::Destroy();
}

// Gives null for an id without an object and for an object of another class, so callers can walk
// m_Textures with a single null test.
ProceduralTexture* ResolveTexture(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<ProceduralTexture>() ? static_cast<ProceduralTexture*>(o) : nullptr;
}

// The inputs covered by kProceduralFixedSizeAndSeed; setting one of them makes SetInputValue drop
// that flag.
bool IsFixedInput(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}
} // namespace

void ProceduralMaterial::RegisterClass()
{
    RegisterObjectClass<ProceduralMaterial, Material>("ProceduralMaterial", "", 185, false, false, &CreateSystem,
                                                      nullptr, &DestroySystem);
}

void RegisterProceduralClasses()
{
    SubstanceArchive::RegisterClass();
    ProceduralMaterial::RegisterClass();
    ProceduralTexture::RegisterClass();
}

// ---- stored form ----
template <class TF> void ProceduralMaterial::Transfer(TF& transfer)
{
    Material::Transfer(transfer);
    // A remapping pass visits the object references and nothing else, so the plain fields are left
    // out. References inside the inputs must be listed here too, or they would keep their old ids.
    if constexpr (TF::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Textures, "m_Textures");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        for (SubstanceInput& input : m_Data.m_Inputs)
            transfer.Transfer(input.value.texture, "texture");
        if (m_Data.m_PrototypeName.empty())
            m_Data.m_PrototypeName = GetName();
        return;
    }
    else
    {
        constexpr bool kConverting = std::is_same_v<TF, ConvertingReadTransfer>;
        bool oldLayout = false;
        // Stored versions up to 2 hold one maximum size, which then serves as both width and
        // height.
        if constexpr (kConverting)
            oldLayout = transfer.IsStoredVersionAtMost(2);
        if (oldLayout)
        {
            // Unset in data that lacks it: the current width stands.
            int32_t maximumSize = m_Width;
            transfer.Transfer(maximumSize, "m_MaximumSize");
            m_Width = m_Height = maximumSize;
        }
        else
        {
            transfer.Transfer(m_Width, "m_Width");
            transfer.Transfer(m_Height, "m_Height");
        }
        // Set before the transfer so that data without the field ends up with mipmaps on.
        if constexpr (kConverting)
            m_GenerateMipmaps = true;
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
        transfer.Align();
        transfer.Transfer(m_Textures, "m_Textures");
        transfer.Transfer(m_Data.m_Flags, "m_Flags");
        if constexpr (TF::IsReading())
        {
            // The loading behaviour is first taken from the old flag bit and then overwritten by
            // m_LoadingBehavior where the data has that field. The flags must therefore be
            // transferred before it.
            m_Data.m_LoadingBehavior = int32_t(m_Data.m_Flags & kProceduralOldLoadingBit);
            m_Data.m_Flags &= ~uint32_t(0x20001);
        }
        else
            m_Data.m_Flags &= ~uint32_t(kProceduralCacheStale);
        transfer.Transfer(m_Data.m_LoadingBehavior, "m_LoadingBehavior");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        transfer.Transfer(m_Data.m_Inputs, "m_Inputs");
        transfer.Transfer(m_Data.m_PrototypeName, "m_PrototypeName");
        // An unnamed prototype takes the material's own name. Clone copies this name, so copies
        // keep pointing to the material they came from.
        if (m_Data.m_PrototypeName.empty())
            m_Data.m_PrototypeName = GetName();
        transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
        transfer.Transfer(m_Data.m_Hash, "m_Hash");
    }
}

// ---- loading and clean-up ----
void ProceduralMaterial::AfterLoad(int mode)
{
    Material::AfterLoad(mode);
    m_Data.materialInstanceID = GetInstanceID();
    // Has to run before ResolveOutputUIDs, which works on the outputs filled in here, and before
    // the IsBroken test below, whose flag it may set.
    RefreshTextures();
    m_Data.m_Flags |= kProceduralRegenerateAll;
    ResolveOutputUIDs();
    SubstanceSystem* system = SubstanceSystem::Get();
    if (system == nullptr)
        return;
    // Behaviours 1 and 4 are queued at load; the others wait for a later request.
    const int lb = m_Data.m_LoadingBehavior;
    if ((lb == 1 || lb == 4) && !IsBroken())
        system->QueueSubstance(*this, false);
    system->RegisterAnimated(*this);
}

// Rebuilds the archive data, image records and output descriptors in m_Data from the object
// references. It can set kProceduralBroken but does not clear it, and it stops at the first
// problem it cannot work around.
void ProceduralMaterial::RefreshTextures()
{
    if (m_Textures.empty())
    {
        m_Data.m_Flags |= kProceduralBroken;
        return;
    }
    Object* package = DereferenceInstanceID(m_SubstancePackage.GetInstanceID());
    if (package == nullptr || !package->Is<SubstanceArchive>())
    {
        // Behaviour 3 does without its package, since its textures are already baked, so a missing
        // one does not break the material. The outputs are not refreshed in that case.
        m_SubstancePackage = PPtr<SubstanceArchive>();
        if (m_Data.m_LoadingBehavior != 3)
            m_Data.m_Flags |= kProceduralBroken;
        return;
    }
    m_Data.SetArchiveData(static_cast<SubstanceArchive*>(package)->GetData());

    size_t imageIndex = 0;
    for (SubstanceInput& input : m_Data.m_Inputs)
    {
        if (input.internalType != 5)
            continue;
        Object* texture = DereferenceInstanceID(input.value.texture.GetInstanceID());
        if (texture == nullptr)
            input.value.texture = PPtr<Texture2D>();
        // The array grows when needed and existing records are kept, together with the images they
        // hold.
        if (m_Data.textureInputs.size() < imageIndex + 1)
            m_Data.textureInputs.resize(imageIndex + 1);
        // An id of 0 makes ApplyTextureInput supply zeros instead of pixels.
        m_Data.textureInputs[imageIndex].textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
        ++imageIndex;
    }

    // Entry i describes m_Textures[i], so both arrays keep the same length and order.
    m_Data.outputs.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = ResolveTexture(m_Textures[i].GetInstanceID());
        if (texture == nullptr)
        {
            m_Textures[i] = PPtr<ProceduralTexture>();
            m_Data.outputs[i] = ProceduralTextureDesc();
            // A missing texture leaves a default descriptor, and the loop ends there because the
            // material is broken anyway.
            m_Data.outputs[i].alphaSourceIsGrayscale = 1;
            m_Data.m_Flags |= kProceduralBroken;
            break;
        }
        ProceduralTextureDesc desc = texture->GetDesc();
        desc.usable = uint8_t(texture->HasData() && texture->GetTextureParameters().width != 0);
        m_Data.outputs[i] = desc;
        // A texture that has an owner keeps it: a fresh clone still lists its source's textures
        // and must not take them over.
        if (texture->GetOwner() == nullptr)
            texture->SetOwner(this);
    }
}

// Stores the package id of the output that supplies the alpha in the upper half of alphaSourceUID.
// With a lower half of 7 and a package id of 0x12 the result is 0x0000001200000007.
void ProceduralMaterial::ResolveOutputUIDs()
{
    for (ProceduralTextureDesc& out : m_Data.outputs)
    {
        // Skips outputs without an alpha source and those already resolved, so calling this again
        // does no harm. Without a match the upper half stays 0.
        if (out.alphaSource == 0 || (out.alphaSourceUID >> 32) != 0)
            continue;
        for (const ProceduralTextureDesc& other : m_Data.outputs)
            if (other.outputType == out.alphaSource)
            {
                out.alphaSourceUID = (out.alphaSourceUID & 0xFFFFFFFFull) | (uint64_t(other.PackageID()) << 32);
                break;
            }
    }
}

void ProceduralMaterial::CleanupOnDestroy()
{
    Material::CleanupOnDestroy();
    ReleaseLinkedData();
    m_Data.SetArchiveData(nullptr);
    // The system may already be gone when objects are destroyed late, hence the test.
    SubstanceSystem* system = SubstanceSystem::Get();
    if (system != nullptr && (m_Data.m_Flags & kProceduralAnimated))
        system->UnregisterAnimated(GetInstanceID());
}

// Gives up the kit handle and the archive data. A caller that goes on using the material has to
// set the archive data again.
void ProceduralMaterial::ReleaseLinkedData()
{
    if (m_Data.linkedData != nullptr)
    {
        // The handle is read through linkedData, so the user must be removed before the link is
        // dropped.
        if (SubstanceSystem* system = SubstanceSystem::Get())
            system->RemoveHandleUser(m_Data.linkedData->handle, GetInstanceID());
        m_Data.SetLinkedData(nullptr);
    }
    m_Data.SetArchiveData(nullptr);
    // A new handle knows none of the current values, so the whole set has to be sent and the
    // outputs computed again.
    for (SubstanceInput& input : m_Data.m_Inputs)
        input.flags |= kInputMustSend;
    m_Data.m_Flags |= kProceduralRegenerateAll;
}

// Returns true if the operation may go on; on false the error is already logged and the caller
// just has to leave.
bool ProceduralMaterial::CheckNotFrozen(const char* operation)
{
    if ((m_Data.m_Flags & kProceduralFrozen) == 0)
        return true;
    // Reported rather than thrown: the callers include load paths with no
    // managed frame to unwind to.
    // clang-format off
    LogFormatted(kLogError, GetInstanceID(), "ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot be used anymore.", GetName(), operation);
    // clang-format on
    return false;
}

// ---- clones ----
ProceduralMaterial* ProceduralMaterial::Clone(ProceduralMaterial& source)
{
    auto* copy = static_cast<ProceduralMaterial*>(
        Object::CreateByType(TypeOf<ProceduralMaterial>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (copy == nullptr)
        return nullptr;
    copy->Reset();
    // The copy has no textures yet, so this marks it broken; the assignment of m_Flags below
    // replaces that mark.
    copy->AfterLoad(4);
    copy->m_SubstancePackage = source.m_SubstancePackage;
    copy->m_Data.m_PrototypeName = source.m_Data.m_PrototypeName;
    copy->m_Width = source.m_Width;
    copy->m_Height = source.m_Height;
    copy->m_GenerateMipmaps = source.m_GenerateMipmaps;
    copy->m_Textures = source.m_Textures;
    copy->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    copy->m_Data.m_Inputs = source.m_Data.m_Inputs;
    // Until RebuildTextures sees kProceduralClonePending the copy shares its source's textures.
    // Dropping the fixed-size flag lets the copy push its own size and seed.
    copy->m_Data.m_Flags = (source.m_Data.m_Flags & ~uint32_t(kProceduralFixedSizeAndSeed)) |
                           kProceduralClonePending | kProceduralKeepLinkedData;
    copy->m_Data.SetArchiveData(source.m_Data.archiveData);
    copy->m_Data.m_LoadingBehavior = source.m_Data.m_LoadingBehavior;
    copy->m_Data.m_Hash = source.m_Data.m_Hash;
    // The kit link is not shared; CloneTextures queues a new one for the copy.
    copy->m_Data.SetLinkedData(nullptr);
    if ((source.m_Data.m_Flags & kProceduralFrozen) == 0)
        copy->RefreshTextures();
    return copy;
}

void ProceduralMaterial::RebuildTextures()
{
    // A clone needs textures of its own first. CloneTextures queues the link itself, so nothing
    // more is queued here.
    if (m_Data.m_Flags & kProceduralClonePending)
    {
        CloneTextures(false);
        return;
    }
    if (GetPlayModeFlag() && m_Data.m_LoadingBehavior == 3)
        return;
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->QueueSubstance(*this, false);
}

void ProceduralMaterial::CloneTextures(bool rename)
{
    // Cleared before the early return too, so the next RebuildTextures takes the normal path. In
    // play mode a clone with behaviour 3 goes on sharing the baked textures.
    m_Data.m_Flags &= ~uint32_t(kProceduralClonePending);
    if (GetPlayModeFlag() && m_Data.m_LoadingBehavior == 3)
        return;
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* source = ResolveTexture(entry.GetInstanceID());
        ProceduralTexture* copy = source != nullptr ? ProceduralTexture::CreateCopy(*source, this) : nullptr;
        if (copy != nullptr && rename)
            copy->SetName((std::string(source->GetName()) + " (Clone)").c_str());
        // A failed copy leaves an empty reference, which RefreshTextures below turns into a broken
        // material.
        entry = PPtr<ProceduralTexture>(copy != nullptr ? copy->GetInstanceID() : 0);
    }
    for (SubstanceInput& input : m_Data.m_Inputs)
        input.flags |= kInputMustSend;
    m_Data.m_Flags |= kProceduralRegenerateAll;
    // Must follow the loop above, so that the descriptors are those of the copies and not of the
    // source's textures.
    RefreshTextures();
    // AfterLoad does not queue behaviours 0 and 5, so generation is requested explicitly for their
    // clones.
    if (m_Data.m_LoadingBehavior == 0 || m_Data.m_LoadingBehavior == 5)
        m_Data.m_Flags |= kProceduralGenerationRequested;
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->QueueLink(*this);
}

// ---- inputs and animation ----
SubstanceInput* ProceduralMaterial::FindInput(const char* name)
{
    // Names are searched completely before labels, so a label cannot hide another input that has
    // the same text as its name. Among equal names the first wins.
    for (SubstanceInput& input : m_Data.m_Inputs)
        if (input.name == name)
            return &input;
    for (SubstanceInput& input : m_Data.m_Inputs)
        if (input.label == name)
            return &input;
    return nullptr;
}

namespace
{
float Round(float v)
{
    return std::trunc(v + 0.5f);
}
} // namespace

// Corrects the value to what the input accepts, stores it and raises flags. It does not queue any
// work; the caller follows with RebuildTextures, as UpdateAnimation does.
void ProceduralMaterial::SetInputValue(const char* name, const float valueIn[4])
{
    if (GetPlayModeFlag() && m_Data.m_LoadingBehavior == 3)
    {
        LogFormatted(kLogWarning, GetInstanceID(),
                     "ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.", GetName());
        return;
    }
    SubstanceInput* input = FindInput(name);
    if (input == nullptr || IsBroken())
        return;
    float value[4] = {valueIn[0], valueIn[1], valueIn[2], valueIn[3]};
    const int components = SubstanceComponentCount(input->internalType);
    const bool integer = IsSubstanceIntegerType(input->internalType);
    if (input->type == 7 && !input->enumValues.empty())
    {
        // A value missing from the list falls back to the first entry: with 0, 2 and 4 listed, 3
        // becomes 0.
        const int32_t wanted = proctex::FloatToInt(value[0]);
        bool listed = false;
        for (const SubstanceEnumItem& item : input->enumValues)
            listed = listed || item.value == wanted;
        if (!listed)
            value[0] = float(input->enumValues[0].value);
    }
    else if (input->flags & kInputClamp)
    {
        for (int c = 0; c < components; ++c)
        {
            if (integer)
            {
                // Rounding comes before clamping, and the limits lose their fraction: 7.6 with a
                // maximum of 7.9 rounds to 8 and is then held to 7. A NaN ends up at the minimum,
                // because fmax returns its other argument.
                float lo = std::trunc(input->minimum), hi = std::trunc(input->maximum);
                value[c] = std::fmin(std::fmax(Round(value[c]), lo), hi);
            }
            else
                value[c] = std::fmin(std::fmax(value[c], input->minimum), input->maximum);
        }
    }
    else if (integer)
        for (int c = 0; c < components; ++c)
            value[c] = Round(value[c]);

    bool changed = false;
    // Type 8 counts as changed without a comparison. SetInputTexture depends on this, as it passes
    // the stored numbers back unaltered.
    if (input->type == 8)
        changed = true;
    else if (std::memcmp(input->value.scalar, value, sizeof(float) * size_t(components)) != 0)
    {
        std::memcpy(input->value.scalar, value, sizeof(float) * size_t(components));
        changed = true;
    }
    if (changed)
    {
        input->flags |= kInputValueChanged;
        // These are the behaviours with an output cache. One changed input makes the cached files
        // stale, so the whole set of inputs is sent again and the outputs are regenerated.
        if (m_Data.m_LoadingBehavior == 4 || m_Data.m_LoadingBehavior == 5)
        {
            m_Data.m_Flags |= kProceduralCacheStale | kProceduralRegenerateAll;
            for (SubstanceInput& other : m_Data.m_Inputs)
                other.flags |= kInputMustSend;
        }
    }
    // Happens even when the value stayed the same. The present link is released and the next one
    // made without the flag; as ReleaseLinkedData also drops the archive data, it is fetched again
    // from the package.
    if ((m_Data.m_Flags & kProceduralFixedSizeAndSeed) && IsFixedInput(input->name))
    {
        m_Data.m_Flags &= ~uint32_t(kProceduralFixedSizeAndSeed);
        ReleaseLinkedData();
        Object* package = DereferenceInstanceID(m_SubstancePackage.GetInstanceID());
        if (package != nullptr && package->Is<SubstanceArchive>())
            m_Data.SetArchiveData(static_cast<SubstanceArchive*>(package)->GetData());
    }
}

void ProceduralMaterial::SetInputTexture(const char* name, int32_t textureInstanceID)
{
    SubstanceInput* input = FindInput(name);
    if (input == nullptr || IsBroken())
        return;
    input->value.texture = PPtr<Texture2D>(textureInstanceID);
    const float value[4] = {input->value.scalar[0], input->value.scalar[1], input->value.scalar[2],
                            input->value.scalar[3]};
    SetInputValue(name, value);
}

void ProceduralMaterial::UpdateAnimation(float t)
{
    if (m_AnimationUpdateRate < 1)
        return;
    // The rate is in milliseconds: with 100 and a last update at 2.0, a time of 2.05 is skipped
    // and 2.11 is taken. The first test restarts updates after the clock has jumped back.
    if (m_LastAnimationTime > t || m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f < t)
    {
        m_LastAnimationTime = t;
        const float value[4] = {t, 0, 0, 0};
        SetInputValue("$time", value);
        RebuildTextures();
    }
}

// ---- reload ----
void ProceduralMaterial::ReloadAll(bool unload, bool reload)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<ProceduralMaterial>(), materials, true);
    if (materials.empty())
        return;
    SubstanceSystem* system = SubstanceSystem::Get();
    // Queued work has to finish before the textures are touched.
    if (system != nullptr)
        system->WaitForAll();
    for (Object* o : materials)
    {
        ProceduralMaterial& m = *static_cast<ProceduralMaterial*>(o);
        bool keep = reload;
        if (unload)
            for (PPtr<ProceduralTexture>& entry : m.m_Textures)
                if (ProceduralTexture* t = ResolveTexture(entry.GetInstanceID()))
                {
                    // Textures in other upload states are left alone, and a single one of them
                    // excludes its material from the reload below.
                    if (t->GetDesc().uploadState == kUploadStored || t->GetDesc().uploadState == kUploadGenerated)
                        t->UnloadFromGfxDevice(false);
                    else
                        keep = false;
                }
        if (keep && reload)
        {
            // Baked textures are uploaded again from what they hold; the rest are computed anew.
            if (m.m_Data.m_LoadingBehavior == 3)
            {
                for (PPtr<ProceduralTexture>& entry : m.m_Textures)
                    if (ProceduralTexture* t = ResolveTexture(entry.GetInstanceID()))
                        t->UploadToGfxDevice();
            }
            else
            {
                for (SubstanceInput& input : m.m_Data.m_Inputs)
                    input.flags |= kInputMustSend;
                m.m_Data.m_Flags |= kProceduralRegenerateAll;
                m.RebuildTextures();
            }
        }
    }
    // The rebuilds above were merely queued, so this wait lets them finish before returning.
    if (system != nullptr)
        system->WaitForAll();
}

// ---- snapshots ----
void CopyProceduralMaterialData(ProceduralMaterialData& snapshot, ProceduralMaterial& material)
{
    snapshot.Assign(material.GetData());
    for (ProceduralTextureDesc& out : snapshot.outputs)
    {
        bool listed = false;
        for (const PPtr<ProceduralTexture>& t : material.GetTextures())
            listed = listed || (t.GetInstanceID() == out.textureInstanceID && out.textureInstanceID != 0);
        // Here usable means that the material still lists the texture and that it exists, unlike
        // in RefreshTextures, which looks at its data. An id of 0 does not match.
        out.usable = uint8_t(listed && ResolveTexture(out.textureInstanceID) != nullptr);
    }
}

void ProceduralMaterial::ApplyGeneratedData(ProceduralMaterialData& snapshot)
{
    // Inputs may have been set since the snapshot was taken, and Assign would put the old values
    // back.
    std::vector<SubstanceValue> kept;
    kept.reserve(m_Data.m_Inputs.size());
    for (const SubstanceInput& input : m_Data.m_Inputs)
        kept.push_back(input.value);
    // Images stay with the material: the snapshot's records carry none.
    std::vector<SubstanceTextureInput> ownInputs;
    // Moved aside before Assign and swapped back by index, so ownership of the images and buffers
    // stays with the material.
    ownInputs.swap(m_Data.textureInputs);
    m_Data.Assign(snapshot);
    for (size_t i = 0; i < m_Data.textureInputs.size() && i < ownInputs.size(); ++i)
    {
        std::swap(m_Data.textureInputs[i].image, ownInputs[i].image);
        std::swap(m_Data.textureInputs[i].buffer, ownInputs[i].buffer);
    }
    for (size_t i = 0; i < kept.size() && i < m_Data.m_Inputs.size(); ++i)
        m_Data.m_Inputs[i].value = kept[i];
    for (ProceduralTextureDesc& out : m_Data.outputs)
    {
        ProceduralTexture* t = ResolveTexture(out.textureInstanceID);
        if (t == nullptr)
            continue;
        // The texture's flags and upload state are its own and survive; the rest of the descriptor
        // comes from the snapshot.
        ProceduralTextureDesc& own = t->GetDesc();
        const uint32_t flags = own.textureFlags;
        const int32_t state = own.uploadState;
        own = out;
        own.textureFlags = flags;
        own.uploadState = state;
        // Worked out again from the texture's present data, and written to both descriptors so
        // that they agree.
        own.usable = out.usable = uint8_t(t->HasData() && t->GetTextureParameters().width != 0);
    }
}
