/*
 * Wraps engine mesh calls in typed methods, so that scripts and C++ share one path to the vertex
 * and index data. A typed setter picks the channel, format and dimension, then the array or list
 * templates reduce the value to an untyped array with a count for SetSizedArrayForChannel. Getters
 * run the other way: they test access, ask whether the channel exists, fetch an untyped array and
 * check its type before handing it out. The wrappers keep no mesh data of their own, so each query
 * goes to the engine.
 */
#pragma once

// ZazavEngine.Mesh: the handle of an engine mesh. Channel arrays move through
// the typed channel forms below; every index and channel operation checks
// readability first and falls back to an empty array (getters) or nothing
// (setters) after the engine has logged why. ZazavEngine.MeshFilter holds
// the mesh a renderer draws.

#include <cstdint>

#include "engine-api/Bounds.h"
#include "engine-api/Color.h"
#include "engine-api/CombineInstance.h"
#include "engine-api/Component.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Object.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "engine-api/Vector4.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
class Mesh;

// clang-format off
#define ZZ_MESH_INTERNAL_CALLS(ICALL)                                                                                  \
    ICALL(s_Internal_Create, "ZazavEngine.Mesh::Internal_Create(ZazavEngine.Mesh)", void(Mesh*))                       \
    ICALL(s_Clear, "ZazavEngine.Mesh::Clear(System.Boolean)", void(Mesh*, int32_t))                                    \
    ICALL(s_get_isReadable, "ZazavEngine.Mesh::get_isReadable()", int32_t(Mesh*))                                      \
    ICALL(s_get_canAccess, "ZazavEngine.Mesh::get_canAccess()", int32_t(Mesh*))                                        \
    ICALL(s_PrintErrorCantAccessMesh,                                                                                  \
          "ZazavEngine.Mesh::PrintErrorCantAccessMesh(ZazavEngine.Mesh/InternalShaderChannel)", void(Mesh*, int32_t))  \
    ICALL(s_PrintErrorCantAccessMeshForIndices, "ZazavEngine.Mesh::PrintErrorCantAccessMeshForIndices()", void(Mesh*)) \
    ICALL(s_PrintErrorBadSubmeshIndexTriangles, "ZazavEngine.Mesh::PrintErrorBadSubmeshIndexTriangles()", void(Mesh*)) \
    ICALL(s_PrintErrorBadSubmeshIndexIndices, "ZazavEngine.Mesh::PrintErrorBadSubmeshIndexIndices()", void(Mesh*))    \
    ICALL(s_SetArrayForChannelImpl,                                                                                    \
          "ZazavEngine.Mesh::SetArrayForChannelImpl(ZazavEngine.Mesh/InternalShaderChannel,"                          \
          "ZazavEngine.Mesh/InternalVertexChannelType,System.Int32,System.Array,System.Int32)",                        \
          void(Mesh*, int32_t, int32_t, int32_t, script::Array*, int32_t))                                             \
    ICALL(s_GetAllocArrayFromChannelImpl,                                                                              \
          "ZazavEngine.Mesh::GetAllocArrayFromChannelImpl(ZazavEngine.Mesh/InternalShaderChannel,ZazavEngine.Mesh/InternalVertexChannelType,System.Int32)", \
          script::Array*(Mesh*, int32_t, int32_t, int32_t))                                                            \
    ICALL(s_HasChannel, "ZazavEngine.Mesh::HasChannel(ZazavEngine.Mesh/InternalShaderChannel)", int32_t(Mesh*, int32_t)) \
    ICALL(s_ExtractArrayFromList, "ZazavEngine.Mesh::ExtractArrayFromList(System.Object)",                             \
          script::Array*(script::Object*))                                                                             \
    ICALL(s_GetTrianglesImpl, "ZazavEngine.Mesh::GetTrianglesImpl(System.Int32)",                                      \
          script::ArrayOf<int32_t>(Mesh*, int32_t))                                                                    \
    ICALL(s_GetIndicesImpl, "ZazavEngine.Mesh::GetIndicesImpl(System.Int32)", script::ArrayOf<int32_t>(Mesh*, int32_t)) \
    ICALL(s_SetTrianglesImpl,                                                                                          \
          "ZazavEngine.Mesh::SetTrianglesImpl(System.Int32,System.Array,System.Int32,System.Boolean)",                 \
          int32_t(Mesh*, int32_t, script::Array*, int32_t, int32_t))                                                   \
    ICALL(s_SetIndicesImpl,                                                                                            \
          "ZazavEngine.Mesh::SetIndicesImpl(System.Int32,ZazavEngine.MeshTopology,System.Array,System.Int32,"          \
          "System.Boolean)",                                                                                           \
          int32_t(Mesh*, int32_t, int32_t, script::Array*, int32_t, int32_t))                                          \
    ICALL(s_RecalculateBounds, "ZazavEngine.Mesh::RecalculateBounds()", void(Mesh*))                                   \
    ICALL(s_RecalculateNormals, "ZazavEngine.Mesh::RecalculateNormals()", void(Mesh*))                                 \
    ICALL(s_get_vertexCount, "ZazavEngine.Mesh::get_vertexCount()", int32_t(Mesh*))                                    \
    ICALL(s_get_subMeshCount, "ZazavEngine.Mesh::get_subMeshCount()", int32_t(Mesh*))                                  \
    ICALL(s_set_subMeshCount, "ZazavEngine.Mesh::set_subMeshCount(System.Int32)", void(Mesh*, int32_t))                \
    ICALL(s_CombineMeshes,                                                                                             \
          "ZazavEngine.Mesh::CombineMeshes(ZazavEngine.CombineInstance[],System.Boolean,System.Boolean)",              \
          void(Mesh*, script::ArrayOf<CombineInstance>, int32_t, int32_t))                                             \
    ICALL(s_get_boneWeights, "ZazavEngine.Mesh::get_boneWeights()", script::ArrayOf<BoneWeight>(Mesh*))                \
    ICALL(s_set_boneWeights, "ZazavEngine.Mesh::set_boneWeights(ZazavEngine.BoneWeight[])",                            \
          void(Mesh*, script::ArrayOf<BoneWeight>))                                                                    \
    ICALL(s_get_bindposes, "ZazavEngine.Mesh::get_bindposes()", script::ArrayOf<Matrix4x4>(Mesh*))                     \
    ICALL(s_set_bindposes, "ZazavEngine.Mesh::set_bindposes(ZazavEngine.Matrix4x4[])",                                 \
          void(Mesh*, script::ArrayOf<Matrix4x4>))                                                                     \
    ICALL(s_MarkDynamic, "ZazavEngine.Mesh::MarkDynamic()", void(Mesh*))
// clang-format on

class Mesh : public Object
{
public:
    // Source of the s_ functions called below. Flags cross this boundary as int32_t, which is why
    // the wrappers turn bool into 1 or 0 and compare returned flags with 0.
    ZZ_INTERNAL_CALLS(ZZ_MESH_INTERNAL_CALLS)

    enum Channel : int32_t
    {
        // These numbers are passed to the engine unchanged, where the call signatures name the
        // type InternalShaderChannel, so they must not be renumbered on this side alone.
        kVertices = 0,
        kNormals = 1,
        kColors = 2,
        // First of four consecutive values; GetUVChannel adds an index of 0 to 3 to it and must
        // end at kUV4, which is 6.
        kUV = 3,
        kUV2 = 4,
        kUV3 = 5,
        kUV4 = 6,
        // Comes after the uv sets, so an unchecked uv index of 4 would land here.
        kTangents = 7,
    };
    // With this format the dimension counts the floats of one vertex, as
    // DefaultDimensionForChannel returns them.
    static constexpr int32_t kFormatFloat = 0;
    // Used below with dimension 1: a whole Color32 counts as one unit, not as four.
    static constexpr int32_t kFormatByte = 2;
    static constexpr int32_t kTopologyTriangles = 0;
    // The same text as the exception in GetUVChannel; this copy is for the path that logs instead
    // of raising.
    static constexpr const char* kBadUVSetError = "The uv index is invalid (must be in [0..3])";

    // Registered as the script constructor. It hands the new object to the engine, so it has to
    // run before the other calls that pass this object.
    void Construct() { s_Internal_Create(this); }

    // Keeps the vertex layout unless the caller asks otherwise through the other overload.
    void Clear() { Clear(true); }
    void Clear(bool keepVertexLayout) { s_Clear(this, keepVertexLayout ? 1 : 0); }
    bool get_isReadable() { return s_get_isReadable(this) != 0; }
    // The guards in this class test this flag, not isReadable.
    bool get_canAccess() { return s_get_canAccess(this) != 0; }
    int32_t get_vertexCount() { return s_get_vertexCount(this); }
    // Asked of the engine on each call, so CheckCanAccessSubmesh judges an index by the current
    // count, even just after a change.
    int32_t get_subMeshCount() { return s_get_subMeshCount(this); }
    void set_subMeshCount(int32_t count) { s_set_subMeshCount(this, count); }
    void RecalculateBounds() { s_RecalculateBounds(this); }
    void RecalculateNormals() { s_RecalculateNormals(this); }
    void MarkDynamic() { s_MarkDynamic(this); }
    script::ArrayOf<BoneWeight> get_boneWeights() { return s_get_boneWeights(this); }
    // Bone weights and bind poses go directly to the engine: neither the readability test nor the
    // empty-array fallback of the channel methods applies on this path.
    void set_boneWeights(script::ArrayOf<BoneWeight> value) { s_set_boneWeights(this, value); }
    script::ArrayOf<Matrix4x4> get_bindposes() { return s_get_bindposes(this); }
    void set_bindposes(script::ArrayOf<Matrix4x4> value) { s_set_bindposes(this, value); }
    void CombineMeshes(script::ArrayOf<CombineInstance> combine, bool mergeSubMeshes, bool useMatrices)
    {
        s_CombineMeshes(this, combine, mergeSubMeshes ? 1 : 0, useMatrices ? 1 : 0);
    }

    static int32_t DefaultDimensionForChannel(int32_t channel);
    static int32_t GetUVChannel(int32_t uvIndex);
    // Lets a null array travel as count 0, so set_vertices(null) reaches the engine call instead
    // of failing on the length.
    static int32_t SafeLength(script::Array* values) { return values != nullptr ? values->Length() : 0; }
    // Counts the elements in use, which can be fewer than the backing array holds.
    template <class T> static int32_t SafeLength(script::List<T>* list) { return list != nullptr ? list->get_Count() : 0; }

    // Channel plumbing.
    void SetSizedArrayForChannel(int32_t channel, int32_t format, int32_t dimension, script::Array* values,
                                 int32_t count);
    // Takes the dimension from the channel, so T must consist of exactly that many floats, such as
    // Vector3 for kNormals. Nothing compares T with the channel at compile time.
    template <class T> void SetArrayForChannel(int32_t channel, script::ArrayOf<T> values)
    {
        SetSizedArrayForChannel(channel, kFormatFloat, DefaultDimensionForChannel(channel), values.Get(),
                                SafeLength(values.Get()));
    }
    // For data that is not in the channel's default float form; the caller is responsible for a
    // format and dimension that describe T.
    template <class T> void SetArrayForChannel(int32_t channel, int32_t format, int32_t dimension, script::ArrayOf<T> values)
    {
        SetSizedArrayForChannel(channel, format, dimension, values.Get(), SafeLength(values.Get()));
    }
    template <class T> void SetListForChannel(int32_t channel, int32_t format, int32_t dimension, script::List<T>* list)
    {
        // The array may have spare room at its end, so the list's own count must go with it. The
        // unpacking happens before SetSizedArrayForChannel tests access, because arguments are
        // evaluated first.
        SetSizedArrayForChannel(channel, format, dimension, s_ExtractArrayFromList(list), SafeLength(list));
    }
    template <class T> void SetListForChannel(int32_t channel, script::List<T>* list)
    {
        // The float counterpart for lists, with the same demand on T as the short array form.
        SetListForChannel(channel, kFormatFloat, DefaultDimensionForChannel(channel), list);
    }
    template <class T> void SetUvsImpl(int32_t uvIndex, int32_t dimension, script::List<T>* list)
    {
        // The unsigned cast catches negative values with one comparison: -1 becomes 4294967295 and
        // is refused along with 4 and above. GetUVChannel therefore does not raise when called
        // from here.
        if (uint32_t(uvIndex) >= 4u)
        {
            LogBadUVSet();
            return;
        }
        // The dimension comes from the caller rather than from the channel, so that it can follow
        // the element type of the list.
        SetListForChannel(GetUVChannel(uvIndex), kFormatFloat, dimension, list);
    }
    template <class T> script::ArrayOf<T> GetAllocArrayFromChannel(int32_t channel, int32_t format, int32_t dimension)
    {
        // An unreadable mesh is logged and answered with an empty array, before any question about
        // the channel.
        if (!get_canAccess())
        {
            s_PrintErrorCantAccessMesh(this, channel);
            return script::ArrayOf<T>::New(0);
        }
        // A channel the mesh does not have is a normal case: the result is empty and nothing is
        // logged.
        if (s_HasChannel(this, channel) == 0)
            return script::ArrayOf<T>::New(0);
        script::Array* array = s_GetAllocArrayFromChannelImpl(this, channel, format, dimension);
        // The engine returns an untyped array. This checks that it really is an array of T before
        // the typed wrapper is built, since a wrong channel, format and T combination would
        // otherwise be read with the wrong element size.
        script::ObjectCastChecked(array, script::ClassGetArrayClass(script::ClassOf<T>()));
        return script::ArrayOf<T>(array);
    }
    template <class T> script::ArrayOf<T> GetAllocArrayFromChannel(int32_t channel)
    {
        // The element type is named by the caller and has to agree with the channel's default:
        // Vector2 for the uv sets, 2 floats.
        return GetAllocArrayFromChannel<T>(channel, kFormatFloat, DefaultDimensionForChannel(channel));
    }

    // Channels.
    script::ArrayOf<Vector3> get_vertices() { return GetAllocArrayFromChannel<Vector3>(kVertices); }
    // Array length is taken as the number of vertices, with three floats each.
    void set_vertices(script::ArrayOf<Vector3> v) { SetArrayForChannel(kVertices, v); }
    script::ArrayOf<Vector3> get_normals() { return GetAllocArrayFromChannel<Vector3>(kNormals); }
    void set_normals(script::ArrayOf<Vector3> v) { SetArrayForChannel(kNormals, v); }
    script::ArrayOf<Vector4> get_tangents() { return GetAllocArrayFromChannel<Vector4>(kTangents); }
    // Four floats per vertex, one more than a normal.
    void set_tangents(script::ArrayOf<Vector4> v) { SetArrayForChannel(kTangents, v); }
    script::ArrayOf<Vector2> get_uv() { return GetAllocArrayFromChannel<Vector2>(kUV); }
    void set_uv(script::ArrayOf<Vector2> v) { SetArrayForChannel(kUV, v); }
    script::ArrayOf<Vector2> get_uv2() { return GetAllocArrayFromChannel<Vector2>(kUV2); }
    void set_uv2(script::ArrayOf<Vector2> v) { SetArrayForChannel(kUV2, v); }
    script::ArrayOf<Color> get_colors() { return GetAllocArrayFromChannel<Color>(kColors); }
    void set_colors(script::ArrayOf<Color> v) { SetArrayForChannel(kColors, v); }
    // Reads the same channel as get_colors, but asks for bytes instead of floats; the two
    // properties are views of one set of data, not two sets.
    script::ArrayOf<Color32> get_colors32() { return GetAllocArrayFromChannel<Color32>(kColors, kFormatByte, 1); }
    // Replaces what set_colors wrote, because both target kColors.
    void set_colors32(script::ArrayOf<Color32> v) { SetArrayForChannel(kColors, kFormatByte, 1, v); }

    void SetVertices(script::List<Vector3>* list) { SetListForChannel(kVertices, list); }
    void SetNormals(script::List<Vector3>* list) { SetListForChannel(kNormals, list); }
    void SetTangents(script::List<Vector4>* list) { SetListForChannel(kTangents, list); }
    // Takes Color32, so it needs the byte format; the short form would describe each entry as four
    // floats.
    void SetColors(script::List<Color32>* list) { SetListForChannel(kColors, kFormatByte, 1, list); }
    // Despite its name, channel is a uv set number from 0 to 3 and not a Channel value: 1 selects
    // kUV2, whose value is 4. The 2 matches the two floats of Vector2.
    void SetUVs(int32_t channel, script::List<Vector2>* uvs) { SetUvsImpl(channel, 2, uvs); }

    // Indices.
    script::ArrayOf<int32_t> get_triangles();
    // Works without a submesh index, so it skips the submesh range test that SetTriangles makes.
    void set_triangles(script::ArrayOf<int32_t> triangles);
    script::ArrayOf<int32_t> GetTriangles(int32_t submesh);
    script::ArrayOf<int32_t> GetIndices(int32_t submesh);
    // Leaving out the last argument requests new bounds. A caller that sets several submeshes can
    // pass false and call RecalculateBounds once at the end.
    void SetTriangles(script::ArrayOf<int32_t> triangles, int32_t submesh) { SetTriangles(triangles, submesh, true); }
    void SetTriangles(script::ArrayOf<int32_t> triangles, int32_t submesh, bool calculateBounds);
    // Separate from the array form because the list has to be unpacked; the default for bounds is
    // the same.
    void SetTriangles(script::List<int32_t>* triangles, int32_t submesh) { SetTriangles(triangles, submesh, true); }
    void SetTriangles(script::List<int32_t>* triangles, int32_t submesh, bool calculateBounds);
    void SetIndices(script::ArrayOf<int32_t> indices, int32_t topology, int32_t submesh)
    {
        // Passes topology before submesh, the order of this method and not that of the engine call
        // beneath it.
        SetIndices(indices, topology, submesh, true);
    }
    void SetIndices(script::ArrayOf<int32_t> indices, int32_t topology, int32_t submesh, bool calculateBounds);
    // This overload is the one registered for scripts, as a private method.
    bool SetTrianglesImpl(int32_t submesh, script::Array* triangles, int32_t count)
    {
        return SetTrianglesImpl(submesh, triangles, count, true);
    }
    bool SetTrianglesImpl(int32_t submesh, script::Array* triangles, int32_t count, bool calculateBounds)
    {
        // No check happens here: callers test readability, and the submesh where there is one,
        // beforehand. The result tells what the engine reported, but the setters in this class do
        // not pass it on.
        return s_SetTrianglesImpl(this, submesh, triangles, count, calculateBounds ? 1 : 0) != 0;
    }
    bool CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles);
    // Chooses the triangle wording for a bad submesh index; the test itself is shared with the
    // indices form.
    bool CheckCanAccessSubmeshTriangles(int32_t submesh) { return CheckCanAccessSubmesh(submesh, true); }
    bool CheckCanAccessSubmeshIndices(int32_t submesh) { return CheckCanAccessSubmesh(submesh, false); }

private:
    // Not a template, so its body can live in the source file and this header does without
    // Debug.h.
    void LogBadUVSet();
};

class MeshFilter;
#define ZZ_MESHFILTER_INTERNAL_CALLS(ICALL)                                                                            \
    ICALL(s_get_mesh, "ZazavEngine.MeshFilter::get_mesh()", Mesh*(MeshFilter*))                                        \
    ICALL(s_set_mesh, "ZazavEngine.MeshFilter::set_mesh(ZazavEngine.Mesh)", void(MeshFilter*, Mesh*))                  \
    ICALL(s_get_sharedMesh, "ZazavEngine.MeshFilter::get_sharedMesh()", Mesh*(MeshFilter*))                            \
    ICALL(s_set_sharedMesh, "ZazavEngine.MeshFilter::set_sharedMesh(ZazavEngine.Mesh)", void(MeshFilter*, Mesh*))

// A thin handle that stores no mesh pointer: what a getter returns is whatever the engine holds at
// that moment.
class MeshFilter : public Component
{
public:
    ZZ_INTERNAL_CALLS(ZZ_MESHFILTER_INTERNAL_CALLS)
    Mesh* get_mesh() { return s_get_mesh(this); }
    // Forwards the pointer as it is, null included, with no test on this side.
    void set_mesh(Mesh* mesh) { s_set_mesh(this, mesh); }
    Mesh* get_sharedMesh() { return s_get_sharedMesh(this); }
    // Uses a different engine call from set_mesh, so the two must not be merged into one.
    void set_sharedMesh(Mesh* mesh) { s_set_sharedMesh(this, mesh); }
};

void RegisterMesh(script::ImageBuilder& image);
void RegisterMeshFilter(script::ImageBuilder& image);
} // namespace ZazavEngine
