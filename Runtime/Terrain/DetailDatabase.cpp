#include "Runtime/Terrain/DetailDatabase.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// clang-format off
const char kPatchesMismatch[] = "Detail patches do not match the detail settings: please resave the terrain asset.";
// clang-format on

// The most counts a repair fills into one patch.
const uint64_t kMaxFilledCounts = 1u << 20;
} // namespace

bool DetailDatabase::RepairPatchArrays()
{
    // Stored sizes come from files. A patch count past the stored patches
    // shrinks to what they hold; missing counts are filled with zeros
    // unless that would make a patch's array vast (the readers skip a
    // layer whose counts are missing).
    bool repaired = false;
    if (m_PatchCount < 0)
        m_PatchCount = 0, repaired = true;
    if (uint64_t(m_PatchCount) * uint64_t(m_PatchCount) > m_Patches.size())
    {
        m_PatchCount = int32_t(std::sqrt(double(m_Patches.size())));
        while (uint64_t(m_PatchCount) * uint64_t(m_PatchCount) > m_Patches.size())
            --m_PatchCount;
        repaired = true;
    }
    if (m_PatchSamples < 0)
        m_PatchSamples = 0, repaired = true;
    const uint64_t cells = uint64_t(m_PatchSamples) * uint64_t(m_PatchSamples);
    for (DetailPatch& patch : m_Patches)
    {
        const uint64_t wanted = cells * patch.layerIndices.size();
        if (patch.numberOfObjects.size() >= wanted || wanted > kMaxFilledCounts)
            continue;
        patch.numberOfObjects.resize(size_t(wanted), 0);
        patch.m_Dirty = true;
        repaired = true;
    }
    return repaired;
}

void DetailDatabase::RemoveInvalidLayers()
{
    if (RepairPatchArrays())
        LogErrorObjectF(m_Owner != nullptr ? m_Owner->GetInstanceID() : 0, "%s", kPatchesMismatch);
    const size_t prototypes = m_DetailPrototypes.size();
    const size_t cells = m_PatchSamples > 0 ? size_t(m_PatchSamples) * size_t(m_PatchSamples) : 0;
    std::set<int> removed;
    for (DetailPatch& patch : m_Patches)
    {
        std::vector<uint8_t> layers;
        std::vector<uint8_t> counts;
        for (size_t l = 0; l < patch.layerIndices.size(); ++l)
        {
            const uint8_t index = patch.layerIndices[l];
            if (index >= prototypes)
            {
                removed.insert(index);
                continue;
            }
            layers.push_back(index);
            // Only stored counts are kept: a sample count from a file never
            // makes the array grow.
            const size_t stored = patch.numberOfObjects.size();
            for (size_t k = 0; k < cells && l * cells + k < stored; ++k)
                counts.push_back(patch.numberOfObjects[l * cells + k]);
        }
        if (layers.size() != patch.layerIndices.size() || counts.size() != patch.numberOfObjects.size())
        {
            patch.layerIndices.swap(layers);
            patch.numberOfObjects.swap(counts);
            patch.m_Dirty = true;
        }
    }
    const int id = m_Owner != nullptr ? m_Owner->GetInstanceID() : 0;
    for (int index : removed)
        LogErrorObjectF(id, "Detail removed: invalid detail layer %d", index);
}
