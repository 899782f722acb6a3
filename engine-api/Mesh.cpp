/*
 * Guards and forwards the operations of a mesh that need a check before the engine may act.
 * Channel writes all meet in SetSizedArrayForChannel, which tests readability once for arrays and
 * lists alike. Index operations on one submesh go through CheckCanAccessSubmesh, which logs the
 * reason when it refuses, while the whole-mesh triangles property tests readability alone. The two
 * registration functions at the end bind the mesh and its filter component to script names.
 */
#include "engine-api/Mesh.h"

#include "engine-api/Debug.h"

namespace ZazavEngine
{
// Gives the number of floats per vertex that goes with kFormatFloat: 3 for a position, 2 for a
// texture coordinate, 4 for a colour or tangent. A new channel needs a case here, or the short
// array and list forms raise for it.
int32_t Mesh::DefaultDimensionForChannel(int32_t channel)
{
    switch (channel)
    {
    case kVertices:
    case kNormals:
        return 3;
    case kUV:
    case kUV2:
    case kUV3:
    case kUV4:
        return 2;
    case kColors:
    case kTangents:
        return 4;
    default:
        // The raise must not return, as no value follows it.
        script::RaiseArgument("The channel is not a vertex channel", "channel");
    }
}

int32_t Mesh::GetUVChannel(int32_t uvIndex)
{
    if (uvIndex < 0 || uvIndex > 3)
        script::RaiseArgument("The uv index is invalid (must be in [0..3])", "uvIndex");
    // Relies on the four uv channels being numbered in a row: index 2 gives 3 + 2 = 5, which is
    // kUV3.
    return kUV + uvIndex;
}

void Mesh::LogBadUVSet()
{
    // Logs and returns, unlike GetUVChannel, which raises for the same mistake.
    Debug::LogError(script::StringNew(kBadUVSetError));
}

void Mesh::SetSizedArrayForChannel(int32_t channel, int32_t format, int32_t dimension, script::Array* values,
                                   int32_t count)
{
    // The count travels apart from the array because a list's backing array may be longer than the
    // list. A null array arrives here with count 0 and is still passed on to the engine.
    if (get_canAccess())
        s_SetArrayForChannelImpl(this, channel, format, dimension, values, count);
    else
        s_PrintErrorCantAccessMesh(this, channel);
}

bool Mesh::CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles)
{
    // Readability comes first, so an unreadable mesh logs that one error and its submesh index is
    // not judged.
    if (!get_canAccess())
    {
        s_PrintErrorCantAccessMeshForIndices(this);
        return false;
    }
    // Valid indices run from 0 to the count minus 1: with two submeshes, 1 passes and 2 or -1 is
    // refused.
    if (submesh >= 0 && submesh < get_subMeshCount())
        return true;
    // The flag changes only which message is logged, never the outcome.
    if (errorAboutTriangles)
        s_PrintErrorBadSubmeshIndexTriangles(this);
    else
        s_PrintErrorBadSubmeshIndexIndices(this);
    return false;
}

script::ArrayOf<int32_t> Mesh::get_triangles()
{
    // The -1 goes straight to the engine; CheckCanAccessSubmesh would refuse it as out of range,
    // so only readability is tested here.
    if (get_canAccess())
        return s_GetTrianglesImpl(this, -1);
    s_PrintErrorCantAccessMeshForIndices(this);
    // An empty array rather than null lets the caller read its length without a test.
    return script::ArrayOf<int32_t>::New(0);
}

void Mesh::set_triangles(script::ArrayOf<int32_t> triangles)
{
    // Bounds recalculation is always requested here, as a property has no room for the option. The
    // bool result is dropped, and a null array is sent with count 0.
    if (get_canAccess())
        SetTrianglesImpl(-1, triangles.Get(), SafeLength(triangles.Get()), true);
    else
        s_PrintErrorCantAccessMeshForIndices(this);
}

script::ArrayOf<int32_t> Mesh::GetTriangles(int32_t submesh)
{
    // The engine is asked for data only after the check passes; a refused submesh has already been
    // logged and yields an empty array.
    return CheckCanAccessSubmeshTriangles(submesh) ? s_GetTrianglesImpl(this, submesh)
                                                   : script::ArrayOf<int32_t>::New(0);
}

script::ArrayOf<int32_t> Mesh::GetIndices(int32_t submesh)
{
    // Same pattern as GetTriangles, but a bad submesh is logged with the wording for indices.
    return CheckCanAccessSubmeshIndices(submesh) ? s_GetIndicesImpl(this, submesh) : script::ArrayOf<int32_t>::New(0);
}

void Mesh::SetTriangles(script::ArrayOf<int32_t> triangles, int32_t submesh, bool calculateBounds)
{
    // A refused submesh leaves the mesh as it was.
    if (CheckCanAccessSubmeshTriangles(submesh))
        SetTrianglesImpl(submesh, triangles.Get(), SafeLength(triangles.Get()), calculateBounds);
}

void Mesh::SetTriangles(script::List<int32_t>* triangles, int32_t submesh, bool calculateBounds)
{
    // The list is unpacked only after the check. The count comes from the list, not from its
    // array: six indices in a backing array of eight are sent as six.
    if (CheckCanAccessSubmeshTriangles(submesh))
        SetTrianglesImpl(submesh, s_ExtractArrayFromList(triangles), SafeLength(triangles), calculateBounds);
}

void Mesh::SetIndices(script::ArrayOf<int32_t> indices, int32_t topology, int32_t submesh, bool calculateBounds)
{
    // Topology and submesh swap places between this method and the engine call. Both are int32_t,
    // so the compiler would not notice a mix-up.
    if (CheckCanAccessSubmeshIndices(submesh))
        s_SetIndicesImpl(this, submesh, topology, indices.Get(), SafeLength(indices.Get()), calculateBounds ? 1 : 0);
}

void RegisterMesh(script::ImageBuilder& image)
{
    using M = Mesh;
    using Ints = script::ArrayOf<int32_t>;
    using IntList = script::List<int32_t>*;
    // Flags that mark Construct as an instance constructor under the name .ctor.
    constexpr uint32_t kCtor =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    // Sets the visibility that scripts see; the C++ members given this flag are public in the
    // class.
    constexpr uint32_t kPrivate = script::kMethodPrivate | script::kMethodHideBySig;
    // Properties with one accessor are read-only to scripts. Overloads are cast to choose one, and
    // the channel templates are absent because a template has no single address to register. The
    // third and fourth uv sets have no property, but SetUVs reaches them with index 2 or 3.
    image.Class<M>("ZazavEngine", "Mesh")
        .Parent<Object>()
        .Sealed()
        .Method(".ctor", &M::Construct, kCtor)
        .Method("Clear", static_cast<void (M::*)()>(&M::Clear))
        .Method("Clear", static_cast<void (M::*)(bool)>(&M::Clear))
        .Property("isReadable", &M::get_isReadable)
        .Property("canAccess", &M::get_canAccess)
        .Property("vertexCount", &M::get_vertexCount)
        .Property("subMeshCount", &M::get_subMeshCount, &M::set_subMeshCount)
        .Method("RecalculateBounds", &M::RecalculateBounds)
        .Method("RecalculateNormals", &M::RecalculateNormals)
        .Method("MarkDynamic", &M::MarkDynamic)
        .Property("boneWeights", &M::get_boneWeights, &M::set_boneWeights)
        .Property("bindposes", &M::get_bindposes, &M::set_bindposes)
        .Method("CombineMeshes", &M::CombineMeshes)
        .Method("DefaultDimensionForChannel", &M::DefaultDimensionForChannel, kPrivate)
        .Method("GetUVChannel", &M::GetUVChannel, kPrivate)
        .Method("SetSizedArrayForChannel", &M::SetSizedArrayForChannel, kPrivate)
        .Property("vertices", &M::get_vertices, &M::set_vertices)
        .Property("normals", &M::get_normals, &M::set_normals)
        .Property("tangents", &M::get_tangents, &M::set_tangents)
        .Property("uv", &M::get_uv, &M::set_uv)
        .Property("uv2", &M::get_uv2, &M::set_uv2)
        .Property("colors", &M::get_colors, &M::set_colors)
        .Property("colors32", &M::get_colors32, &M::set_colors32)
        .Method("SetVertices", &M::SetVertices)
        .Method("SetNormals", &M::SetNormals)
        .Method("SetTangents", &M::SetTangents)
        .Method("SetColors", &M::SetColors)
        .Method("SetUVs", &M::SetUVs)
        .Property("triangles", &M::get_triangles, &M::set_triangles)
        .Method("GetTriangles", &M::GetTriangles)
        .Method("GetIndices", &M::GetIndices)
        .Method("SetTriangles", static_cast<void (M::*)(Ints, int32_t)>(&M::SetTriangles))
        .Method("SetTriangles", static_cast<void (M::*)(Ints, int32_t, bool)>(&M::SetTriangles))
        .Method("SetTriangles", static_cast<void (M::*)(IntList, int32_t)>(&M::SetTriangles))
        .Method("SetTriangles", static_cast<void (M::*)(IntList, int32_t, bool)>(&M::SetTriangles))
        .Method("SetIndices", static_cast<void (M::*)(Ints, int32_t, int32_t)>(&M::SetIndices))
        .Method("SetIndices", static_cast<void (M::*)(Ints, int32_t, int32_t, bool)>(&M::SetIndices))
        .Method("SetTrianglesImpl", static_cast<bool (M::*)(int32_t, script::Array*, int32_t)>(&M::SetTrianglesImpl),
                kPrivate)
        .Method("CheckCanAccessSubmesh", &M::CheckCanAccessSubmesh, kPrivate)
        .Method("CheckCanAccessSubmeshTriangles", &M::CheckCanAccessSubmeshTriangles, kPrivate)
        .Method("CheckCanAccessSubmeshIndices", &M::CheckCanAccessSubmeshIndices, kPrivate);
}

void RegisterMeshFilter(script::ImageBuilder& image)
{
    using F = MeshFilter;
    // Both properties can be read and written, and each is bound to its own pair of engine calls.
    image.Class<F>("ZazavEngine", "MeshFilter")
        .Parent<Component>()
        .Sealed()
        .Property("mesh", &F::get_mesh, &F::set_mesh)
        .Property("sharedMesh", &F::get_sharedMesh, &F::set_sharedMesh);
}
} // namespace ZazavEngine
