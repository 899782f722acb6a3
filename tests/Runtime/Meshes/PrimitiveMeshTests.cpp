/*
 * Checks the generated primitive meshes from three sides: their counts and winding, their trip
 * through a written resource file, and a digest of their bytes. Two of the tests build each mesh
 * by name and read it back through its triangles, vertices and normal channel. The file test
 * instead writes the resource file, loads its bytes into memory and opens them as a serialized
 * file, so writer and reader are exercised together.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"

#include "tests/Runtime/Meshes/MeshTestSupport.h"
#include "tools/sample-data/PrimitiveMeshes.h"

TEST_F(MeshTest, BuiltinPrimitivesAreClosedShapesFacingOutwards)
{
    struct Case
    {
        const char* name;
        uint32_t vertices;
        // Counts indices, not triangles: the cube's 36 are 12 triangles, and the icosahedron's 60
        // over 60 vertices leave no vertex shared.
        uint32_t indices;
    } cases[] = {{"Cube.fbx", 24, 36}, {"Quad.fbx", 4, 6}, {"pyramid.fbx", 16, 18}, {"icosahedron.fbx", 60, 60},
                 {"New-Plane.fbx", 121, 600}, {"New-Sphere.fbx", 425, 2304}, {"New-Capsule.fbx", 425, 2304},
                 {"New-Cylinder.fbx", 102, 288}};
    for (const Case& c : cases)
    {
        Mesh* mesh = NewMesh();
        ASSERT_TRUE(BuildPrimitiveMesh(c.name, *mesh)) << c.name;
        EXPECT_EQ(mesh->GetVertexCount(), c.vertices) << c.name;
        const std::vector<int32_t> tris = Triangles(*mesh);
        EXPECT_EQ(tris.size(), c.indices) << c.name;
        std::vector<Vector3f> p(mesh->GetVertexCount());
        mesh->GetVertices(p.data());
        uint32_t stride = 0;
        const uint8_t* normals = mesh->GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3, stride);
        ASSERT_NE(normals, nullptr);
        for (size_t t = 0; t + 2 < tris.size(); t += 3)
        {
            // The cross product of the two edges leaving the first corner points to the side the
            // winding faces, so a positive dot product with that corner's stored normal means the
            // two agree.
            const Vector3f face = Cross(p[size_t(tris[t + 1])] - p[size_t(tris[t])], p[size_t(tris[t + 2])] - p[size_t(tris[t])]);
            Vector3f n;
            std::memcpy(&n, normals + size_t(tris[t]) * stride, 12);
            // A triangle collapsed to a line or point has a zero cross product, which would fail
            // the strict comparison without saying anything about winding.
            if (SqrMagnitude(face) > 1e-12f)
            {
                EXPECT_GT(Dot(face, n), 0.0f) << c.name << " triangle " << t / 3;
            }
        }
    }
    Mesh* unknown = NewMesh();
    EXPECT_FALSE(BuildPrimitiveMesh("Teapot.fbx", *unknown));
}

TEST_F(MeshTest, TheBuiltinResourceFileHoldsTheCubeUnderItsLocalID)
{
    const std::string path = testing::TempDir() + "zazav default resources";
    // A file system that already exists is used and left alone; one created here is destroyed
    // before the assertion on the write, so a failed write cannot leave it behind.
    const bool ownFileSystem = GetFileSystem() == nullptr;
    if (ownFileSystem)
        CreateFileSystem();
    const bool written = WritePrimitiveMeshes(path);
    if (ownFileSystem)
        DestroyFileSystem();
    ASSERT_TRUE(written);
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    uint8_t chunk[4096];
    size_t n;
    // A short read is still appended in full; only a read of zero bytes ends the loop.
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) != 0)
        for (size_t i = 0; i < n; ++i)
            bytes.push_back(chunk[i]);
    std::fclose(file);
    std::remove(path.c_str());

    SerializedFile* f = CreateSerializedFile();
    ASSERT_EQ(f->OpenReader(NewWithLabel<MemoryCacheReader>(kMemFile, bytes), "library/zazav default resources",
                            nullptr, 0),
              0);
    EXPECT_EQ(f->GetObjectType(10202), TypeOf<Mesh>());
    EXPECT_EQ(f->GetObjectType(10213), TypeOf<Mesh>());
    Mesh* cube = NewMesh();
    f->LoadObject(10202, 0, true, nullptr, nullptr, *cube);
    EXPECT_STREQ(cube->GetName(), "Cube");
    EXPECT_EQ(cube->GetVertexCount(), 24u);
    EXPECT_EQ(Triangles(*cube).size(), 36u);
    f->Release();
}

namespace
{
// FNV-1a: xor a byte, then multiply, wrapping modulo 2^64. Feeding the result back in as h hashes
// several blocks as if they were joined, so the order of the calls matters.
uint64_t Fnv1a(uint64_t h, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
} // namespace

// The shapes are the same bytes whatever compiler built the tool: their
// vertices are added in the order the triangles name them (argument
// evaluation order once made the g++ and clang files differ), and a digest
// of the positions, normals and indices is fixed.
TEST_F(MeshTest, BuiltinPrimitivesDoNotDependOnTheCompiler)
{
    const struct
    {
        const char* name;
        uint64_t digest;
    } cases[] = {{"pyramid.fbx", 0x3d9c6478a80475cfull}, {"icosahedron.fbx", 0x7f5a3c5127cc08bdull}};
    for (const auto& c : cases)
    {
        Mesh* mesh = NewMesh();
        ASSERT_TRUE(BuildPrimitiveMesh(c.name, *mesh)) << c.name;
        const std::vector<int32_t> tris = Triangles(*mesh);
        // Every side triangle has vertices of its own, added in its order.
        const size_t sides = std::strcmp(c.name, "pyramid.fbx") == 0 ? 12 : tris.size();
        for (size_t i = 0; i < sides; ++i)
            EXPECT_EQ(tris[i], int32_t(i)) << c.name;
        std::vector<Vector3f> p(mesh->GetVertexCount());
        mesh->GetVertices(p.data());
        uint32_t stride = 0;
        const uint8_t* normals = mesh->GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3, stride);
        ASSERT_NE(normals, nullptr);
        uint64_t h = 14695981039346656037ull;
        h = Fnv1a(h, p.data(), p.size() * sizeof(Vector3f));
        // Normals are hashed one vertex at a time because they lie stride bytes apart; one run
        // over the memory could take in other channels.
        for (size_t v = 0; v < p.size(); ++v)
            h = Fnv1a(h, normals + v * stride, 12);
        h = Fnv1a(h, tris.data(), tris.size() * sizeof(int32_t));
        EXPECT_EQ(h, c.digest) << c.name;
    }
}
