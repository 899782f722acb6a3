/*
 * Describes the CombineInstance value type to the script image, its three fields first and then
 * the accessors over them. The mesh gets a setter and no getter, as only its id is stored.
 */
#include "engine-api/CombineInstance.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterCombineInstance(script::ImageBuilder& image)
{
    using C = CombineInstance;
    image.ValueType<C>("ZazavEngine", "CombineInstance")
        .Field(ZZ_MEMBER(C, m_MeshInstanceID))
        .Field(ZZ_MEMBER(C, m_SubMeshIndex))
        .Field(ZZ_MEMBER(C, m_Transform))
        .Method(ZZ_MEMBER(C, set_mesh))
        .Method(ZZ_MEMBER(C, get_subMeshIndex))
        .Method(ZZ_MEMBER(C, set_subMeshIndex))
        .Method(ZZ_MEMBER(C, get_transform))
        .Method(ZZ_MEMBER(C, set_transform));
}
} // namespace ZazavEngine
