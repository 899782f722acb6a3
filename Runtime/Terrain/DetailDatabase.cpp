#include "Runtime/Terrain/DetailDatabase.h"

#include <set>

#include "Runtime/Logging/LogAssert.h"

void DetailDatabase::RemoveInvalidLayers()
{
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
