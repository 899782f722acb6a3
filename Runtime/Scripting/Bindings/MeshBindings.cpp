// Native side of ZazavEngine.Mesh: creation from scripts, vertex channels,
// triangles and indices, bone weights and bind poses, bounds and normals,
// combining, and the access-refused reports the managed side prints.
// Every refusal of the mesh itself is a logged error; a script's own misuse
// (a count beyond its array) raises.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/CombineMeshes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"

namespace
{
// Indexed by channel number, so the order must follow the kShaderChannel constants. A channel
// added to the enumeration needs its name here, or its slot would be null.
const char* const kChannelNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv",
                                                        "uv2",      "uv3",     "uv4",    "tangents"};

// Managed CombineInstance: mesh instance id, submesh index, transform.
struct ManagedCombineInstance
{
    // Read in place from the managed array in Mesh_CombineMeshes, so the order and size of the
    // fields must follow the managed struct: 4 + 4 + 16 * 4 = 72 bytes.
    int32_t meshInstanceID;
    int32_t subMeshIndex;
    float transform[16];
};
static_assert(sizeof(ManagedCombineInstance) == 72, "managed CombineInstance layout");
// Bone weights cross as raw memory in both directions with no conversion per field, so the native
// size has to equal the managed one.
static_assert(sizeof(BoneInfluence) == 32, "managed BoneWeight layout");
static_assert(sizeof(Matrix4x4f) == 64, "managed Matrix4x4 layout");

const char* ChannelName(int32_t channel)
{
    // The channel number comes from script, so it is checked before it is used as an index; the
    // fallback keeps the error message printable.
    return channel >= 0 && channel < kShaderChannelCount ? kChannelNames[channel] : "unknown channel";
}

// Bytes of one managed element of a channel array, 0 for a shape that has
// no managed array.
int ElementSize(int32_t channel, int32_t valueType, int32_t dimension)
{
    // Colours ignore the dimension: a nonzero value type means four bytes, zero means four floats,
    // 16 bytes. Elsewhere the size is 4 bytes per component, so dimension 3 gives 12.
    if (channel == kShaderChannelColor)
        return valueType != 0 ? 4 : 16;
    return dimension >= 2 && dimension <= 4 ? 4 * dimension : 0;
}

// The class must describe the same element as ElementSize does, because GetChannelForScript
// creates its array from the pair. Dimension 3, for example, has to give vector3 here and 12 bytes
// there.
ScriptingClassPtr ElementClass(int32_t channel, int32_t valueType, int32_t dimension)
{
    const CommonScriptingClasses& classes = GetCommonScriptingClasses();
    if (channel == kShaderChannelColor)
        return valueType != 0 ? classes.color32 : classes.color;
    switch (dimension)
    {
    case 2:
        return classes.vector2;
    case 3:
        return classes.vector3;
    case 4:
        return classes.vector4;
    default:
        return nullptr;
    }
}

ScriptingClassPtr Int32Class()
{
    // The int class is held by the script manager, so there is none to return while that manager
    // does not exist.
    MonoManager* manager = GetMonoManagerIfExists();
    return manager != nullptr ? manager->GetCommonClasses().int32 : nullptr;
}

// The count a setter was given, checked against its array: a count beyond
// the array would read past it.
uint32_t CheckedCount(ScriptingArrayPtr array, int32_t count, const char* what)
{
    const int32_t length = ScriptingArrayLength(array);
    // A count below the length is legal: a list's item array is often longer than the list, such
    // as 5 items in an array of 8. With that array, 9 or -1 raises.
    if (count < 0 || count > length)
        RaiseArgumentException("%s: element count %d is outside the array's length %d", what, count, length);
    return uint32_t(count);
}

ScriptingArrayPtr NewIntArray(const std::vector<int32_t>& values)
{
    ScriptingArrayPtr array = ScriptingArrayNew(Int32Class(), sizeof(int32_t), int64_t(values.size()));
    // The address of element 0 is asked for when there is an element; an empty vector simply gives
    // an array of length 0.
    if (array != nullptr && !values.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(int32_t)), values.data(),
                    values.size() * sizeof(int32_t));
    return array;
}

// Gives the address of the first element. The setters call this after they have seen a count above
// 0, and pass null to the mesh otherwise.
const void* ArrayData(ScriptingArrayPtr array, int elementSize)
{
    return array != nullptr ? ScriptingArrayElementAddress(array, 0, elementSize) : nullptr;
}

// ---------------------------------------------------------------------------

void Mesh_Internal_Create(ScriptingObjectPtr managed)
{
    Mesh* mesh = static_cast<Mesh*>(Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Checked before anything else, as both the reset and the wrapper need a live mesh.
    if (mesh == nullptr)
        RaiseZazavException("Failed to create mesh.");
    mesh->Reset();
    // Ties the script's object to the native mesh; from here on the other calls can find the mesh
    // through it. AfterLoad runs last, on a mesh that has been reset and has its wrapper.
    AttachScriptingWrapper(managed, mesh);
    mesh->AfterLoad(4);
}

void Mesh_Clear(ScriptingObjectPtr self, ScriptingBool keepVertexLayout)
{
    ManagedObjectToNative<Mesh>(self)->Clear(ScriptingBoolToNative(keepVertexLayout));
}

// Bound twice in the table, for isReadable and for canAccess, so a change here changes both
// properties.
ScriptingBool Mesh_get_isReadable(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(ManagedObjectToNative<Mesh>(self)->GetIsReadable());
}

// Reports a refusal that has already been decided on the managed side; nothing is tested again
// here. The instance id ties the log entry to the mesh.
void Mesh_PrintErrorCantAccessMesh(ScriptingObjectPtr self, int32_t channel)
{
    Mesh* mesh = ManagedObjectToNative<Mesh>(self);
    LogErrorObjectF(mesh->GetInstanceID(), "Not allowed to access %s on mesh '%s'", ChannelName(channel),
                    mesh->GetName());
}

void Mesh_PrintErrorCantAccessMeshForIndices(ScriptingObjectPtr self)
{
    Mesh* mesh = ManagedObjectToNative<Mesh>(self);
    LogErrorObjectF(mesh->GetInstanceID(), "Not allowed to access triangles/indices on mesh '%s'", mesh->GetName());
}

void Mesh_PrintErrorBadSubmeshIndexTriangles(ScriptingObjectPtr self)
{
    // Reads the cached pointer directly and allows for null, so the message is still logged, under
    // instance id 0, when the native mesh is gone.
    Object* mesh = static_cast<Object*>(ScriptingObjectGetCachedPtr(self));
    LogErrorObjectF(mesh != nullptr ? mesh->GetInstanceID() : 0,
                    "Failed getting triangles. Submesh index is out of bounds.");
}

void Mesh_PrintErrorBadSubmeshIndexIndices(ScriptingObjectPtr self)
{
    Object* mesh = static_cast<Object*>(ScriptingObjectGetCachedPtr(self));
    LogErrorObjectF(mesh != nullptr ? mesh->GetInstanceID() : 0,
                    "Failed getting indices. Submesh index is out of bounds.");
}

// Replaces one channel from `count` elements of `data` (none: removes it).
void SetChannelFromScript(Mesh& mesh, int32_t channel, int32_t valueType, int32_t dimension, const void* data,
                          uint32_t n)
{
    // Each case accepts the one dimension its setter is typed for. Vertices with dimension 2, for
    // example, match no setter and leave the channel as it was, since the cast would read floats
    // in the wrong groups.
    switch (channel)
    {
    case kShaderChannelVertex:
        if (dimension == 3)
            mesh.SetVertices(static_cast<const Vector3f*>(data), n);
        break;
    case kShaderChannelNormal:
        if (dimension == 3)
            mesh.SetNormals(static_cast<const Vector3f*>(data), n);
        break;
    case kShaderChannelTangent:
        if (dimension == 4)
            mesh.SetTangents(static_cast<const Vector4f*>(data), n);
        break;
    case kShaderChannelColor:
        // The value type decides how the untyped pointer is read: nonzero for four bytes per
        // colour, zero for four floats. It has to agree with ElementSize.
        if (valueType != 0)
            mesh.SetColors32(static_cast<const uint8_t*>(data), n);
        else
            mesh.SetColors(static_cast<const float*>(data), n);
        break;
    case kShaderChannelTexCoord0:
    case kShaderChannelTexCoord1:
    case kShaderChannelTexCoord2:
    case kShaderChannelTexCoord3:
        // The subtraction turns the channel into a UV set, so kShaderChannelTexCoord2 becomes 2;
        // this relies on the four constants being consecutive. The dimension goes along because a
        // UV set may have two, three or four components.
        mesh.SetUv(channel - kShaderChannelTexCoord0, static_cast<const float*>(data), dimension, n);
        break;
    default:
        break;
    }
}

void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t valueType, int32_t dimension,
                                 ScriptingArrayPtr values, int32_t count)
{
    Mesh* mesh = ManagedObjectToNative<Mesh>(self);
    // The count is checked before any address is taken, because the mesh setters get a bare
    // pointer and cannot see where the array ends.
    const uint32_t n = CheckedCount(values, count, "Mesh channel");
    const int elementSize = ElementSize(channel, valueType, dimension);
    // With a count of 0 no element address is requested from a possibly empty array; the setter
    // gets null and 0, which clears the channel.
    const void* data = n > 0 && elementSize > 0 ? ArrayData(values, elementSize) : nullptr;
    SetChannelFromScript(*mesh, channel, valueType, dimension, data, n);
}

// A new managed array of vertex-count elements holding the channel converted
// to the asked type; null for a shape without a managed array.
ScriptingArrayPtr GetChannelForScript(const Mesh* mesh, int32_t channel, int32_t valueType, int32_t dimension)
{
    // Comes first because the channel is used below as a channel index and as a shift count.
    if (channel < 0 || channel >= kShaderChannelCount)
        return nullptr;
    const int elementSize = ElementSize(channel, valueType, dimension);
    ScriptingClassPtr klass = ElementClass(channel, valueType, dimension);
    if (elementSize == 0 || klass == nullptr)
        return nullptr;
    const uint32_t vertexCount = mesh->GetVertexCount();
    ScriptingArrayPtr array = ScriptingArrayNew(klass, uint32_t(elementSize), int64_t(vertexCount));
    // A mesh without this channel still gives an array with one element per vertex, returned as it
    // was allocated, with no conversion.
    if (array == nullptr || vertexCount == 0 || !mesh->GetVertexData().HasChannel(channel))
        return array;
    ChannelFormat format;
    // Describes the managed element to the converter: four normalised bytes for Color32, otherwise
    // floats. Colours have four components whatever dimension was passed.
    if (channel == kShaderChannelColor && valueType != 0)
        format = ChannelFormat{kChannelFormatUNorm8, 4};
    else
        format = ChannelFormat{kChannelFormatFloat, uint8_t(channel == kShaderChannelColor ? 4 : dimension)};
    // The view lays a vertex channel over the managed array's memory, so the conversion writes
    // straight into the result without a buffer in between.
    VertexData view;
    view.WrapExternalChannel(ScriptingArrayElementAddress(array, 0, elementSize), vertexCount, channel, format);
    // The mask selects the one channel to convert: channel 3 gives 1 << 3, that is 8. The view has
    // no other channel to receive data.
    VertexData::ConvertChannelsFrom(vertexCount, 1u << channel, mesh->GetVertexData(), view);
    // The memory belongs to the managed array, so the view has to let go of it before it is
    // destroyed.
    view.ReleaseExternal();
    return array;
}

ScriptingArrayPtr Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t valueType,
                                                    int32_t dimension)
{
    return GetChannelForScript(ManagedObjectToNative<Mesh>(self), channel, valueType, dimension);
}

ScriptingBool Mesh_HasChannel(ScriptingObjectPtr self, int32_t channel)
{
    Mesh* mesh = ManagedObjectToNative<Mesh>(self);
    if (channel < 0 || channel >= kShaderChannelCount)
        return ScriptingBoolFromNative(false);
    // A dimension of 0 marks a channel that the vertex data does not hold. Numbers outside the
    // channel range were answered with false above, before they could serve as an index.
    return ScriptingBoolFromNative(mesh->GetVertexData().GetChannel(channel).dimension != 0);
}

// The list's own item array (not a copy); null for a null list.
ScriptingArrayPtr Mesh_ExtractArrayFromList(ScriptingObjectPtr list)
{
    if (list == nullptr)
        return nullptr;
    // "_items" is the private backing field of the .NET List class, looked up by name on the
    // object's own class. An object without such a field raises below.
    ScriptingFieldPtr items = ScriptingClassGetField(ScriptingObjectGetClass(list), "_items");
    if (items == nullptr)
        RaiseArgumentException("ExtractArrayFromList: the object is not a list");
    ScriptingArrayPtr array = nullptr;
    // The field's offset counts from the start of the object, and the bytes there are the array
    // reference itself. The array is as long as the list's capacity, so callers must pass the
    // list's own count along with it.
    std::memcpy(&array, reinterpret_cast<const char*>(list) + ScriptingFieldGetOffset(items), sizeof array);
    return array;
}

// The triangle list of a submesh, or of all of them for -1.
ScriptingArrayPtr GetTrianglesForScript(const Mesh& mesh, int32_t submesh)
{
    std::vector<int32_t> indices;
    // A submesh outside the range matches neither branch and leaves the vector empty: asking for
    // submesh 3 of a mesh with 2 gives an empty array, not an exception.
    if (submesh == -1)
        mesh.GetTriangles(indices);
    else if (submesh >= 0 && submesh < mesh.GetSubMeshCount())
        mesh.GetSubMeshTriangles(indices, submesh);
    return NewIntArray(indices);
}

// A submesh's indices in its own topology.
ScriptingArrayPtr GetIndicesForScript(const Mesh& mesh, int32_t submesh)
{
    std::vector<int32_t> indices;
    // The submesh is passed on unchecked, so an index out of range is handled by the mesh, unlike
    // in GetTrianglesForScript.
    mesh.GetIndices(indices, submesh);
    return NewIntArray(indices);
}

ScriptingArrayPtr Mesh_GetTrianglesImpl(ScriptingObjectPtr self, int32_t submesh)
{
    return GetTrianglesForScript(*ManagedObjectToNative<Mesh>(self), submesh);
}

ScriptingArrayPtr Mesh_GetIndicesImpl(ScriptingObjectPtr self, int32_t submesh)
{
    return GetIndicesForScript(*ManagedObjectToNative<Mesh>(self), submesh);
}

// Common path of the triangle and index setters. A count beyond the array raises, while the mesh's
// own verdict comes back to the script as the returned bool.
ScriptingBool SetIndicesFromScript(ScriptingObjectPtr self, int32_t submesh, int32_t topology,
                                   ScriptingArrayPtr indices, int32_t count, ScriptingBool calculateBounds)
{
    Mesh* mesh = ManagedObjectToNative<Mesh>(self);
    const uint32_t n = CheckedCount(indices, count, "Mesh indices");
    // A count of 0 reaches the mesh as a null pointer with length 0, so ScriptSetIndices has to
    // accept that pair.
    const int32_t* data = n > 0 ? static_cast<const int32_t*>(ArrayData(indices, sizeof(int32_t))) : nullptr;
    return ScriptingBoolFromNative(
        mesh->ScriptSetIndices(data, n, submesh, topology, ScriptingBoolToNative(calculateBounds)));
}

ScriptingBool Mesh_SetTrianglesImpl(ScriptingObjectPtr self, int32_t submesh, ScriptingArrayPtr triangles,
                                    int32_t count, ScriptingBool calculateBounds)
{
    // Fixes the topology to triangles; otherwise it is the same as Mesh_SetIndicesImpl.
    return SetIndicesFromScript(self, submesh, kMeshTopologyTriangles, triangles, count, calculateBounds);
}

ScriptingBool Mesh_SetIndicesImpl(ScriptingObjectPtr self, int32_t submesh, int32_t topology, ScriptingArrayPtr indices,
                                  int32_t count, ScriptingBool calculateBounds)
{
    return SetIndicesFromScript(self, submesh, topology, indices, count, calculateBounds);
}

void Mesh_RecalculateBounds(ScriptingObjectPtr self)
{
    Mesh* mesh = ManagedObjectToNative<Mesh>(self);
    // The test is made here and not left to the managed side, so a mesh that is not readable keeps
    // its bounds and the refusal is logged. Mesh_RecalculateNormals does the same.
    if (mesh->GetIsReadable())
        mesh->RecalculateBounds();
    else
        LogErrorObjectF(mesh->GetInstanceID(), "Not allowed to call RecalculateBounds() on mesh '%s'", mesh->GetName());
}

void Mesh_RecalculateNormals(ScriptingObjectPtr self)
{
    Mesh* mesh = ManagedObjectToNative<Mesh>(self);
    if (mesh->GetIsReadable())
        mesh->RecalculateNormals();
    else
        LogErrorObjectF(mesh->GetInstanceID(), "Not allowed to call RecalculateNormals() on mesh '%s'",
                        mesh->GetName());
}

int32_t Mesh_get_vertexCount(ScriptingObjectPtr self)
{
    return int32_t(ManagedObjectToNative<Mesh>(self)->GetVertexCount());
}

int32_t Mesh_get_subMeshCount(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<Mesh>(self)->GetSubMeshCount();
}

void Mesh_set_subMeshCount(ScriptingObjectPtr self, int32_t count)
{
    Mesh* mesh = ManagedObjectToNative<Mesh>(self);
    // Refused with a logged error and the mesh left unchanged, since a negative count cannot be a
    // size. Zero is let through.
    if (count < 0)
    {
        LogErrorObjectF(mesh->GetInstanceID(), "subMeshCount can't be set to negative value");
        return;
    }
    mesh->SetSubMeshCount(count, true);
}

void Mesh_CombineMeshes(ScriptingObjectPtr self, ScriptingArrayPtr combine, ScriptingBool mergeSubMeshes,
                        ScriptingBool useMatrices)
{
    Mesh* mesh = ManagedObjectToNative<Mesh>(self);
    const int32_t count = ScriptingArrayLength(combine);
    // One native record per managed element, in the same order; the loop below fills each of them.
    CombineInstances records{size_t(count)};
    for (int32_t i = 0; i < count; ++i)
    {
        // Refers to the element inside the managed array without copying it. With a stride of 72
        // bytes, element 2 starts at byte 144.
        const ManagedCombineInstance& element = *static_cast<const ManagedCombineInstance*>(
            ScriptingArrayElementAddress(combine, i, sizeof(ManagedCombineInstance)));
        // An id of another kind of object stays null rather than read as a mesh.
        Object* object = PPtr<Object>::Dereference(element.meshInstanceID);
        records[size_t(i)].mesh = object != nullptr && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
        records[size_t(i)].subMeshIndex = element.subMeshIndex;
        // Copies all 64 bytes of the matrix in one go, which relies on the record's transform
        // having the same element order as the managed Matrix4x4.
        std::memcpy(&records[size_t(i)].transform, element.transform, sizeof(element.transform));
    }
    CombineMeshes(records, *mesh, ScriptingBoolToNative(mergeSubMeshes), ScriptingBoolToNative(useMatrices));
}

ScriptingArrayPtr Mesh_get_boneWeights(ScriptingObjectPtr self)
{
    Mesh* mesh = ManagedObjectToNative<Mesh>(self);
    const dynamic_array<BoneInfluence>& weights = mesh->GetBoneWeights();
    // A mesh without weights gives an empty array; otherwise the script gets one weight per
    // vertex, whatever the length of the stored list.
    const size_t count = weights.empty() ? 0 : size_t(mesh->GetVertexCount());
    ScriptingArrayPtr array =
        ScriptingArrayNew(GetCommonScriptingClasses().boneWeight, sizeof(BoneInfluence), int64_t(count));
    // The smaller of the two counts keeps the copy inside both buffers: 100 vertices with 80
    // stored weights copy 80, and the last 20 elements stay as allocated.
    if (array != nullptr && count > 0)
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(BoneInfluence)), weights.data(),
                    std::min(count, weights.size()) * sizeof(BoneInfluence));
    return array;
}

void Mesh_set_boneWeights(ScriptingObjectPtr self, ScriptingArrayPtr weights)
{
    Mesh* mesh = ManagedObjectToNative<Mesh>(self);
    // There is no separate count here, so the whole array is taken and its length is the number of
    // weights. Length 0 is passed as null.
    const uint32_t n = uint32_t(ScriptingArrayLength(weights));
    mesh->SetBoneWeights(n > 0 ? static_cast<const BoneInfluence*>(ArrayData(weights, sizeof(BoneInfluence))) : nullptr,
                         n);
}

ScriptingArrayPtr Mesh_get_bindposes(ScriptingObjectPtr self)
{
    Mesh* mesh = ManagedObjectToNative<Mesh>(self);
    const dynamic_array<Matrix4x4f>& poses = mesh->GetBindposes();
    // Sized by the stored poses and not by the vertex count.
    ScriptingArrayPtr array =
        ScriptingArrayNew(GetCommonScriptingClasses().matrix4x4, sizeof(Matrix4x4f), int64_t(poses.size()));
    if (array != nullptr && !poses.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(Matrix4x4f)), poses.data(),
                    poses.size() * sizeof(Matrix4x4f));
    return array;
}

void Mesh_set_bindposes(ScriptingObjectPtr self, ScriptingArrayPtr poses)
{
    Mesh* mesh = ManagedObjectToNative<Mesh>(self);
    const uint32_t n = uint32_t(ScriptingArrayLength(poses));
    mesh->SetBindposes(n > 0 ? static_cast<const Matrix4x4f*>(ArrayData(poses, sizeof(Matrix4x4f))) : nullptr, n);
}

void Mesh_MarkDynamic(ScriptingObjectPtr self)
{
    Mesh* mesh = ManagedObjectToNative<Mesh>(self);
    // A mesh that is not readable is left alone without a log entry, unlike in the two recalculate
    // calls.
    if (mesh->GetIsReadable())
        mesh->MarkDynamic();
}
} // namespace

// Each row pairs a managed method name with its function. The two sides need not be one to one:
// get_isReadable and get_canAccess lead to the same function.
#define ZZ_MESH_BINDINGS(ROW)                                                                                          \
    ROW("ZazavEngine.Mesh::Internal_Create", Mesh_Internal_Create)                                                     \
    ROW("ZazavEngine.Mesh::Clear", Mesh_Clear)                                                                         \
    ROW("ZazavEngine.Mesh::get_isReadable", Mesh_get_isReadable)                                                       \
    ROW("ZazavEngine.Mesh::get_canAccess", Mesh_get_isReadable)                                                        \
    ROW("ZazavEngine.Mesh::PrintErrorCantAccessMesh", Mesh_PrintErrorCantAccessMesh)                                   \
    ROW("ZazavEngine.Mesh::PrintErrorCantAccessMeshForIndices", Mesh_PrintErrorCantAccessMeshForIndices)               \
    ROW("ZazavEngine.Mesh::PrintErrorBadSubmeshIndexTriangles", Mesh_PrintErrorBadSubmeshIndexTriangles)               \
    ROW("ZazavEngine.Mesh::PrintErrorBadSubmeshIndexIndices", Mesh_PrintErrorBadSubmeshIndexIndices)                   \
    ROW("ZazavEngine.Mesh::SetArrayForChannelImpl", Mesh_SetArrayForChannelImpl)                                       \
    ROW("ZazavEngine.Mesh::GetAllocArrayFromChannelImpl", Mesh_GetAllocArrayFromChannelImpl)                           \
    ROW("ZazavEngine.Mesh::HasChannel", Mesh_HasChannel)                                                               \
    ROW("ZazavEngine.Mesh::ExtractArrayFromList", Mesh_ExtractArrayFromList)                                           \
    ROW("ZazavEngine.Mesh::GetTrianglesImpl", Mesh_GetTrianglesImpl)                                                   \
    ROW("ZazavEngine.Mesh::GetIndicesImpl", Mesh_GetIndicesImpl)                                                       \
    ROW("ZazavEngine.Mesh::SetTrianglesImpl", Mesh_SetTrianglesImpl)                                                   \
    ROW("ZazavEngine.Mesh::SetIndicesImpl", Mesh_SetIndicesImpl)                                                       \
    ROW("ZazavEngine.Mesh::RecalculateBounds", Mesh_RecalculateBounds)                                                 \
    ROW("ZazavEngine.Mesh::RecalculateNormals", Mesh_RecalculateNormals)                                               \
    ROW("ZazavEngine.Mesh::get_vertexCount", Mesh_get_vertexCount)                                                     \
    ROW("ZazavEngine.Mesh::get_subMeshCount", Mesh_get_subMeshCount)                                                   \
    ROW("ZazavEngine.Mesh::set_subMeshCount", Mesh_set_subMeshCount)                                                   \
    ROW("ZazavEngine.Mesh::CombineMeshes", Mesh_CombineMeshes)                                                         \
    ROW("ZazavEngine.Mesh::get_boneWeights", Mesh_get_boneWeights)                                                     \
    ROW("ZazavEngine.Mesh::set_boneWeights", Mesh_set_boneWeights)                                                     \
    ROW("ZazavEngine.Mesh::get_bindposes", Mesh_get_bindposes)                                                         \
    ROW("ZazavEngine.Mesh::set_bindposes", Mesh_set_bindposes)                                                         \
    ROW("ZazavEngine.Mesh::MarkDynamic", Mesh_MarkDynamic)

// Builds the table behind GetMeshBindings from the rows above, through which the functions of the
// unnamed namespace become available outside.
ZZ_DEFINE_BINDING_TABLE(GetMeshBindings, ZZ_MESH_BINDINGS)
