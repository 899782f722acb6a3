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
            // Counts of a layer the stored array is too short for read as 0.
            for (size_t k = 0; k < cells; ++k)
            {
                const size_t at = l * cells + k;
                counts.push_back(at < patch.numberOfObjects.size() ? patch.numberOfObjects[at] : 0);
            }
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
