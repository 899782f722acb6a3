// Feeds arbitrary bytes to the deformation of loaded meshes: a Mesh read
// from the input (its skin, bind poses and blend shapes are outside data),
// then its stream 0 deformed with blend-shape weights taken from the first
// bytes and identity bones, as the skinned-mesh renderer's job does.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"

// The entry point splits the input into a bone-count byte, 16 bytes of weights and the mesh data,
// reads a fresh Mesh from the last part and runs AfterLoad on it. Deform then fills a SkinMeshInfo
// record that borrows the mesh's buffers, and hands it to DeformSkinnedMesh. The mesh must
// therefore stay alive until Deform returns. The object system, the mesh classes and the null
// device are set up once and shared by all inputs.
static bool Quiet(int, const char*, va_list)
{
    return false;
}

static void Deform(Mesh& mesh, const float weights[4], int bonesPerVertex)
{
    const VertexData& vd = mesh.GetVertexData();
    // Meshes without vertex data are left alone, and so are large ones: 65536 vertices still run,
    // 65537 do not.
    if (vd.GetVertexCount() == 0 || vd.GetDataPtr() == nullptr || vd.GetVertexCount() > (1u << 16))
        return;
    const int bones = int(mesh.GetBindposes().size());
    // Bones are used only with 1 to 256 bind poses, at least one weight entry per vertex, and
    // indices that validate against the bone count. With 100 vertices and 99 weight entries, skin
    // is false and only blend shapes remain.
    const bool skin = bones > 0 && bones <= 256 && !mesh.GetBoneWeights().empty() &&
                      mesh.GetBoneWeights().size() >= vd.GetVertexCount() && mesh.ValidateBoneIndices(bones);
    const int channels = int(mesh.GetBlendShapes().channels.size());
    // The input supplies four weights, so a mesh with nine channels uses its first four.
    const int shapes = channels < 4 ? channels : 4;
    SkinMeshInfo* info = SkinMeshInfo::Allocate(skin ? bones : 0, shapes, shapes == 0);
    if (info == nullptr)
        return;
    // Runs over the record's own capacity rather than the bone count, so no allocated matrix is
    // left unset.
    for (int i = 0; i < info->matrixCapacity; ++i)
        info->boneMatrices[i] = Matrix4x4f::identity;
    if (skin)
    {
        info->bonesPerVertex = bonesPerVertex;
        info->boneInfluences = mesh.GetSkinData(bonesPerVertex);
        // Without influence data the bone count drops to zero, so the record does not announce
        // bones with a null influence pointer.
        if (info->boneInfluences == nullptr)
            info->boneCount = 0;
    }
    for (int i = 0; i < shapes; ++i)
        info->blendShapeWeights[i] = weights[i];
    info->blendShapeData = &mesh.GetBlendShapes();
    const StreamInfo& stream = vd.GetStream(0);
    info->sourceVertices = vd.GetDataPtr() + stream.offset;
    info->sourceStride = info->outputStride = stream.stride;
    info->vertexCount = int32_t(vd.GetVertexCount());
    const ChannelInfo& normal = vd.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vd.GetChannel(kShaderChannelTangent);
    // A channel counts only if it lies in stream 0 and ends within the stride. With a stride of
    // 24, a normal at offset 12 fits exactly (12 + 12 = 24), while one at 16 would run into the
    // next vertex.
    info->hasNormals = normal.dimension != 0 && normal.stream == 0 && normal.offset + 12 <= stream.stride;
    info->hasTangents = tangent.dimension != 0 && tangent.stream == 0 && tangent.offset + 16 <= stream.stride;
    info->normalOffset = normal.offset;
    info->tangentOffset = tangent.offset;
    // This exit comes before DeformSkinnedMesh, which otherwise frees the record, so it has to
    // free it here.
    if (stream.stride < 12)
    {
        SkinMeshInfo::Free(info);
        return;
    }
    // Sized for the output stride set above: 100 vertices of 32 bytes need 3200. The vector must
    // outlive the deform call, which gets only a raw pointer.
    std::vector<uint8_t> out(size_t(info->vertexCount) * stream.stride);
    info->outputVertices = out.data();
    DeformSkinnedMesh(*info); // frees the record
    // The record is gone by now, so this direct call uses only the mesh and the weights. Four
    // vertex indices with three floats each fill the 12-float arrays.
    float positions[12] = {}, normals[12] = {};
    const uint32_t four[4] = {0, 1, 2, 3};
    AccumulateBlendShapeOffsets(mesh.GetBlendShapes(), weights, shapes, four, positions, normals);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NullGfxDevice* device = []
    {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        TypeRegistry::Initialize();
        NullGfxDevice* d = new NullGfxDevice;
        SetGfxDevice(d);
        SetRealGfxDevice(d);
        return d;
    }();
    (void)device;
    // One byte of bones per vertex, four weights, then the mesh.
    if (size < 17)
        return 0;
    // Remainders 0, 1 and 2 map to 1, 2 and 4 bones, so a byte of 5 gives 4.
    const int bonesPerVertex = data[0] % 3 == 0 ? 1 : data[0] % 3 == 1 ? 2 : 4;
    float weights[4];
    // Copied bytewise because data + 1 need not be aligned for a float. Any bit pattern can
    // arrive, NaN and infinity included.
    std::memcpy(weights, data + 1, 16);
    Mesh* mesh = static_cast<Mesh*>(Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // An input of exactly 17 bytes leaves the mesh an empty range.
    bytes.assign(data + 17, data + size);
    MemoryCacheReader reader(bytes);
    StreamReadTransfer transfer(0, mesh->GetMemoryLabel());
    transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
    mesh->VirtualRedirectTransfer(transfer);
    transfer.GetCachedReader().End();
    mesh->AfterLoad(0);
    Deform(*mesh, weights, bonesPerVertex);
    DestroySingleObject(mesh);
    return 0;
}
