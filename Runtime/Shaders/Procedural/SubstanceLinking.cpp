// PackSubstances: links one batch of snapshots on the worker into one block
// of linked data and one engine handle that they all share.

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Procedural/SubstanceSystem.h"

namespace
{
// The snapshot the collision callback renames in; worker only.
ProceduralMaterialData* g_Colliding = nullptr;

// The linker calls this when it renames an identifier. The user pointer is null, so g_Colliding is
// what tells it which snapshot to update. It matches on the package identifiers, which a rename
// leaves alone, and writes the new value into the linked ones, so a later rename of the same entry
// still finds it.
uint32_t OnIdentifierCollision(uint32_t kind, uint32_t previous, uint32_t renamed, void*)
{
    ProceduralMaterialData* s = g_Colliding;
    if (s == nullptr)
        return kind;
    if (kind == 0)
    {
        for (ProceduralTextureDesc& out : s->outputs)
        {
            if (out.PackageID() == previous)
                out.SetLinkedID(renamed);
            // The high half of alphaSourceUID keeps the package identifier and the low half the
            // linked one. With 0x0000000700000007, previous 7 and renamed 12, the result is
            // 0x000000070000000C.
            if (uint32_t(out.alphaSourceUID >> 32) == previous)
                out.alphaSourceUID = (out.alphaSourceUID & 0xFFFFFFFF00000000ull) | renamed;
        }
    }
    else if (kind == 1)
    {
        for (SubstanceInput& in : s->m_Inputs)
            if (in.internalIdentifier == previous)
            {
                in.linkedIdentifier = renamed;
                break;
            }
    }
    return kind;
}

// PackSubstances turns these two inputs into constants when kProceduralFixedSizeAndSeed is set,
// and for that reason accepts later that the linked handle does not list them.
bool IsFixedInput(const SubstanceInput& in)
{
    return in.name == "$outputsize" || in.name == "$randomseed";
}

// The flag travels with the snapshot: LinkPending sends a flagged one back to the main thread
// without asking for a generation.
void MarkBroken(std::vector<ProceduralMaterialData*>& list)
{
    for (ProceduralMaterialData* s : list)
        s->m_Flags |= kProceduralBroken;
}

// Fills "internalIdentifier" from a throw-away link of the package.
bool FindInputIdentifiers(ProceduralMaterialData& s)
{
    // All three start as null because the shared exit below passes them to the release calls
    // whichever step broke out of the block.
    proctex::LinkerContext* ctx = nullptr;
    proctex::LinkerHandle* linker = nullptr;
    proctex::EngineHandle* handle = nullptr;
    bool ok = false;
    do
    {
        if (proctex::LinkerContextCreate(proctex::kLinkerVersion, proctex::kLinkerPlatform, &ctx) != 0 ||
            proctex::LinkerHandleCreate(ctx, &linker) != 0)
            break;
        const std::vector<uint8_t>& bytes = s.archiveData->packageBytes;
        if (proctex::substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size()) != 0)
            break;
        proctex::OutputDesc first{};
        (void)first;
        // Every output of the package: the temporary link only serves the
        // input descriptions.
        for (uint32_t id = 1; id != 0; ++id)
        {
            if (proctex::LinkerSelectOutputs(linker, 1, id) == 0)
                break;
            if (id > 0x10000)
                break;
        }
        const void* data = nullptr;
        size_t size = 0;
        if (proctex::LinkerLink(linker, &data, &size) != 0)
            break;
        SubstanceSystem* system = SubstanceSystem::Get();
        if (system == nullptr || proctex::EngineHandleCreate(system->GetContext(), data, size, nullptr, &handle) != 0)
            break;
        // internalIndex is still the input's position in its own package, and this link holds that
        // package alone. PackSubstances later overwrites it with the position in the shared
        // handle, so this lookup has to come first.
        for (SubstanceInput& in : s.m_Inputs)
        {
            proctex::InputDesc desc;
            if (proctex::EngineInputDescription(handle, in.internalIndex, &desc) == 0)
                in.internalIdentifier = desc.identifier;
        }
        ok = true;
    } while (false);
    // The handle was built directly on the linker's memory, with no copy in between, so it goes
    // before the linker that supplied the block.
    proctex::EngineHandleRelease(handle);
    proctex::LinkerHandleRelease(linker);
    proctex::LinkerContextRelease(ctx);
    return ok;
}

// Gives each output a linker copy with the channel layout, pixel format and mip count the texture
// needs, and makes that copy the output's linked identifier. The first linker error is returned at
// once; outputs handled before it keep their copies, and the caller marks the whole snapshot
// broken.
int ShuffleOutputs(proctex::LinkerHandle* linker, ProceduralMaterialData& s)
{
    for (ProceduralTextureDesc& out : s.outputs)
    {
        // SetLinkedID below replaces this identifier with the copy's, and PackSubstances still
        // needs the earlier one for its selection step.
        out.preShuffleIdentifier = out.LinkedID();
        const uint32_t own = out.LinkedID();
        proctex::ChannelRecord ch{};
        if (out.usage == 3)
        {
            // An entry holds source output, source channel, low level and high level. Low 1 with
            // high 0 inverts, as in the alphaSourceIsInverted case below. Here channel 1,
            // inverted, fills the first three channels and channel 0 goes to the fourth.
            for (int c = 0; c < 3; ++c)
                ch.entries[c] = {own, 1, 1.0f, 0.0f};
            ch.entries[3] = {own, 0, 0.0f, 1.0f};
            ch.levelsApply = 1;
        }
        else if (out.usage == 4)
        {
            // Channels stay in place and channel 1 alone is inverted.
            ch.entries[0] = {own, 0, 0.0f, 1.0f};
            ch.entries[1] = {own, 1, 1.0f, 0.0f};
            ch.entries[2] = {own, 2, 0.0f, 1.0f};
            ch.entries[3] = {own, 3, 0.0f, 1.0f};
            ch.levelsApply = 1;
        }
        else
        {
            // The low half is the alpha source's linked identifier from before any copy was made,
            // so the result does not depend on whether that output comes earlier or later in the
            // list. With no alpha source, or a zero low half, the output supplies its own alpha.
            const uint32_t alphaLow = uint32_t(out.alphaSourceUID);
            const uint32_t source = out.alphaSource != 0 && alphaLow != 0 ? alphaLow : own;
            ch.entries[0] = {own, 0, 0.0f, 1.0f};
            ch.entries[1] = {own, 1, 0.0f, 1.0f};
            ch.entries[2] = {own, 2, 0.0f, 1.0f};
            // A grayscale source is read from channel 0, another one from its own alpha, channel
            // 3.
            ch.entries[3] = {source, out.alphaSourceIsGrayscale ? 0u : 3u, 0.0f, 1.0f};
            if (out.alphaSourceIsInverted)
            {
                ch.entries[3].levelLow = 1.0f;
                ch.entries[3].levelHigh = 0.0f;
                ch.levelsApply = 1;
            }
        }
        uint32_t kitFormat;
        // Codes 32 and 33 share kit format 7, and a code with no case here, such as 4, becomes 0.
        switch (out.formatCode)
        {
        case 10: kitFormat = 1; break;
        case 12: kitFormat = 17; break;
        case 32:
        case 33: kitFormat = 7; break;
        case 34: kitFormat = 11; break;
        default: kitFormat = 0; break;
        }
        uint32_t copy = 0;
        int r = proctex::LinkerCreateOutputCopy(linker, &copy, kitFormat, uint32_t(out.mipmaps), 2, &ch);
        if (r != 0)
            return r;
        out.SetLinkedID(copy);
        if (out.alphaSource != 0)
        {
            // This output now also depends on whatever changes its alpha source. If an input
            // alters output 7 and output 9 takes its alpha from 7, then 9 joins that input's set.
            const uint32_t alphaPackage = uint32_t(out.alphaSourceUID >> 32);
            for (SubstanceInput& in : s.m_Inputs)
                if (in.alteredTexturesUID.values.count(alphaPackage) != 0)
                    in.alteredTexturesUID.values.insert(out.PackageID());
        }
    }
    return 0;
}
} // namespace

// Prepares the snapshots one by one on a single linker, links the survivors together, creates one
// engine handle over the result and then finds each input's position in that handle. A failure in
// one snapshot's own steps flags that snapshot and lets the others go on. Snapshots that succeed
// receive the same SubstanceLinkedData.
void PackSubstances(std::vector<ProceduralMaterialData*>& list)
{
    if (list.empty())
        return;
    SubstanceSystem* system = SubstanceSystem::Get();
    proctex::LinkerContext* ctx = nullptr;
    proctex::LinkerHandle* linker = nullptr;
    if (system == nullptr ||
        proctex::LinkerContextCreate(proctex::kLinkerVersion, proctex::kLinkerPlatform, &ctx) != 0 ||
        proctex::LinkerSetCallback(ctx, proctex::kLinkerCallbackCollision,
                                   reinterpret_cast<void*>(&OnIdentifierCollision), nullptr) != 0 ||
        proctex::LinkerHandleCreate(ctx, &linker) != 0)
    {
        LogFormatted(kLogError, 0, "Failed to initialize substance linker");
        MarkBroken(list);
        proctex::LinkerContextRelease(ctx);
        return;
    }
    std::vector<ProceduralMaterialData*> linked;
    linked.reserve(list.size());
    for (ProceduralMaterialData* s : list)
    {
        // Loading behaviour 3 is passed over without the broken flag, so such a snapshot simply
        // leaves with no new linked data.
        if (s->IsBroken() || s->m_LoadingBehavior == 3)
            continue;
        if (s->archiveData == nullptr)
        {
            s->m_Flags |= kProceduralBroken;
            continue;
        }
        // This has to be set before the package is pushed, or the collision callback would rename
        // in the previous snapshot.
        g_Colliding = s;
        // Start again from package identifiers, since an earlier link may have left the identifier
        // of an output copy here. The collision callback then overwrites those that clash.
        for (ProceduralTextureDesc& out : s->outputs)
            out.SetLinkedID(out.PackageID());
        // FindInputIdentifiers fills the whole list in one pass, so looking at the first input is
        // enough to tell whether it has run.
        if (!s->m_Inputs.empty() && s->m_Inputs[0].internalIdentifier == 0 && !FindInputIdentifiers(*s))
        {
            LogFormatted(kLogError, s->materialInstanceID, "Failed to initialize substance linker");
            s->m_Flags |= kProceduralBroken;
            continue;
        }
        // This reset must precede the push too, because a collision writes the renamed identifier
        // over it.
        for (SubstanceInput& in : s->m_Inputs)
            in.linkedIdentifier = in.internalIdentifier;
        // Copies the package identifier into the linked half: 0x0000000700000003 becomes
        // 0x0000000700000007.
        for (ProceduralTextureDesc& out : s->outputs)
            out.alphaSourceUID = (out.alphaSourceUID & 0xFFFFFFFF00000000ull) | (out.alphaSourceUID >> 32);
        SubstanceArchiveData& package = *s->archiveData;
        // Materials with different prototype names share one push of their package, while a
        // repeated name needs another instance of the graph and pushes again. The names are kept
        // after that second push, so the order A, B, A, B leads to three pushes.
        if (!package.pushed || package.pushedNames.count(s->m_PrototypeName) != 0)
        {
            if (proctex::substanceLinkerHandlePushAssemblyMemory(linker, package.packageBytes.data(),
                                                                 package.packageBytes.size()) != 0)
            {
                LogFormatted(kLogError, s->materialInstanceID,
                             "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)");
                s->m_Flags |= kProceduralBroken;
                continue;
            }
            package.pushed = true;
        }
        package.pushedNames.insert(s->m_PrototypeName);
        if (int r = ShuffleOutputs(linker, *s))
        {
            LogFormatted(kLogError, s->materialInstanceID, "Failed to pack substance (ShuffleOutputs, %d)", r);
            s->m_Flags |= kProceduralBroken;
            continue;
        }
        if (s->m_Flags & kProceduralFixedSizeAndSeed)
            for (SubstanceInput& in : s->m_Inputs)
                if (IsFixedInput(in))
                {
                    const int32_t v[4] = {proctex::FloatToInt(in.value.scalar[0]), proctex::FloatToInt(in.value.scalar[1]),
                                          proctex::FloatToInt(in.value.scalar[2]), proctex::FloatToInt(in.value.scalar[3])};
                    // An error here only ends the loop; the snapshot is still linked.
                    if (proctex::LinkerSetConstantInput(linker, in.linkedIdentifier, v) != 0)
                        break;
                }
        linked.push_back(s);
    }
    // The loop's last snapshot must not receive renames from the steps that follow.
    g_Colliding = nullptr;

    SubstanceLinkedData* record = nullptr;
    do
    {
        if (linked.empty())
            break;
        if (proctex::LinkerSelectOutputs(linker, 2, 0) != 0)
        {
            LogFormatted(kLogError, 0, "Failed to pack substances (substanceLinkerHandleSelectOutputs)");
            MarkBroken(linked);
            break;
        }
        // Walking backwards keeps the indices still to be visited valid when an entry is erased:
        // removing index 1 of 3 leaves index 0 where it was.
        for (size_t k = linked.size(); k-- > 0;)
        {
            ProceduralMaterialData* s = linked[k];
            for (const ProceduralTextureDesc& out : s->outputs)
                if (int r = proctex::LinkerSelectOutputs(linker, 1, out.preShuffleIdentifier))
                {
                    LogFormatted(kLogError, s->materialInstanceID,
                                 "Failed to pack substance (Substance_Linker_Select_Select, %d)", r);
                    s->m_Flags |= kProceduralBroken;
                    linked.erase(linked.begin() + ptrdiff_t(k));
                    break;
                }
        }
        if (linked.empty())
            break;
        record = NewSubstanceLinkedData();
        if (record == nullptr)
        {
            LogFormatted(kLogError, 0, "Could not allocate memory for Substance data (PackSubstances)");
            MarkBroken(linked);
            break;
        }
        ProceduralMaterialData* first = linked[0];
        // Linked data can be kept under a prototype name only if it holds that one material, so a
        // batch of two or more never uses the package's store.
        const bool single = linked.size() == 1 && (first->m_Flags & kProceduralKeepLinkedData);
        SubstanceArchiveData& package = *first->archiveData;
        auto stored = single ? package.storedLinkedData.find(first->m_PrototypeName) : package.storedLinkedData.end();
        const void* data = nullptr;
        size_t size = 0;
        if (stored == package.storedLinkedData.end())
        {
            if (proctex::LinkerLink(linker, &data, &size) != 0)
            {
                LogFormatted(kLogError, first->materialInstanceID, "Failed to pack substances (substanceLinkerHandleLink)");
                MarkBroken(linked);
                record->Release();
                record = nullptr;
                break;
            }
        }
        // The store returns a pointer without a size, so a block found there is passed to the
        // engine with size 0. packageOwned records that the block belongs to the package and not
        // to the record.
        size_t handleSize = size;
        if (single && stored != package.storedLinkedData.end())
        {
            record->data = stored->second;
            record->packageOwned = 1;
            handleSize = 0;
        }
        else if (single && package.StoreLinkedData(first->m_PrototypeName, data, size))
        {
            record->data = package.storedLinkedData[first->m_PrototypeName];
            record->packageOwned = 1;
        }
        else
        {
            if (single)
                LogFormatted(kLogWarning, 0, "Failed to save SBSBIN data for material %s",
                             first->m_PrototypeName.c_str());
            // The linker's block goes away with the linker, so the record needs its own copy. A
            // failed store also ends up here and costs a warning, not the link.
            record->data = AllocateAligned(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                           __LINE__);
            if (record->data == nullptr)
            {
                LogFormatted(kLogError, 0, "Could not allocate memory for Substance linked data");
                MarkBroken(linked);
                record->Release();
                record = nullptr;
                break;
            }
            std::memcpy(record->data, data, size);
        }
        // The push marks describe this linker alone. If they stayed set, the next batch would skip
        // pushing to its new linker. The same reset at the end serves the paths that leave early.
        for (ProceduralMaterialData* s : list)
            if (s->archiveData != nullptr)
            {
                s->archiveData->pushed = false;
                s->archiveData->pushedNames.clear();
            }
        proctex::LinkerHandleRelease(linker);
        proctex::LinkerContextRelease(ctx);
        // Cleared so that the releases at the end of the function do not free the same objects
        // twice.
        linker = nullptr;
        ctx = nullptr;
        if (proctex::EngineHandleCreate(system->GetContext(), record->data, handleSize, nullptr, &record->handle) != 0)
        {
            LogFormatted(kLogError, first->materialInstanceID, "Failed to pack substances (substanceHandleInit)");
            record->handle = nullptr;
            break;
        }
        for (ProceduralMaterialData* g : linked)
        {
            bool failed = false;
            for (SubstanceInput& in : g->m_Inputs)
            {
                int32_t found = -1;
                proctex::InputDesc desc;
                // Positions in the shared handle differ from those in a single package, so inputs
                // are matched by linked identifier. An input at position 0 of its package may sit
                // at 4 behind another material's inputs.
                for (uint32_t n = 0; proctex::EngineInputDescription(record->handle, n, &desc) == 0; ++n)
                    if (desc.identifier == in.linkedIdentifier)
                    {
                        found = int32_t(n);
                        break;
                    }
                // An input that was not found gets index 0xFFFFFFFF. That is accepted only for the
                // fixed size and seed inputs; another missing input breaks the material.
                in.internalIndex = uint32_t(found);
                if (found < 0 && !((g->m_Flags & kProceduralFixedSizeAndSeed) && IsFixedInput(in)))
                    failed = true;
            }
            if (failed)
            {
                LogFormatted(kLogError, g->materialInstanceID, "Failed to pack substances (SubstanceInputDesc)");
                g->m_Flags |= kProceduralBroken;
                continue;
            }
            g->SetLinkedData(record);
        }
    } while (false);
    // Drops the reference this function has held since creating the record; snapshots given the
    // record keep it alive from here.
    if (record != nullptr)
        record->Release();
    for (ProceduralMaterialData* s : list)
        if (s->archiveData != nullptr)
        {
            s->archiveData->pushed = false;
            s->archiveData->pushedNames.clear();
        }
    proctex::LinkerHandleRelease(linker);
    proctex::LinkerContextRelease(ctx);
}
