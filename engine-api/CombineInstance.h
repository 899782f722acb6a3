#pragma once

// ZazavEngine.CombineInstance: one input of the mesh-combining binding, the
// mesh by instance id, one of its submeshes and a transform (72 bytes, as
// the binding reads the array).

#include "engine-api/Matrix4x4.h"
#include "engine-api/Object.h"

namespace ZazavEngine
{
struct CombineInstance
{
    int32_t m_MeshInstanceID;
    int32_t m_SubMeshIndex;
    Matrix4x4 m_Transform;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    // A live mesh gives its instance id; null or destroyed gives 0.
    void set_mesh(Object* mesh) { m_MeshInstanceID = mesh != nullptr ? mesh->GetInstanceID() : 0; }
    int32_t get_subMeshIndex() const { return m_SubMeshIndex; }
    void set_subMeshIndex(int32_t value) { m_SubMeshIndex = value; }
    Matrix4x4 get_transform() const { return m_Transform; }
    void set_transform(Matrix4x4 value) { m_Transform = value; }
};
static_assert(sizeof(CombineInstance) == 72, "the combine binding reads 72 bytes per element");

void RegisterCombineInstance(script::ImageBuilder& image);
} // namespace ZazavEngine
