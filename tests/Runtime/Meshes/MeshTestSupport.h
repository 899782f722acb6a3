/*
 * Declares the fixture that mesh tests derive from, with its device and message listener. A test
 * makes meshes through the helpers, acts on them, then checks the public vectors of the device and
 * of its listeners. The device is a member of the fixture, and the test framework builds a new
 * fixture for each test, so the records start out empty.
 */
#pragma once

// The object world with Mesh registered, a device that records buffers,
// draws and world matrices, and a component that counts the mesh messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestObjectWorld.h"

class MeshTestDevice : public RecordingGfxDevice
{
public:
    // A snapshot of one DrawBuffers call: the arrays and matrix are copies, the buffer and
    // declaration are pointers it does not own.
    struct DrawCall
    {
        GfxBuffer* indexBuffer;
        std::vector<VertexStreamSource> streams;
        std::vector<DrawBuffersRange> ranges;
        VertexDeclaration* declaration;
        Matrix4x4f world;
    };
    ~MeshTestDevice() override;
    void UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    // False for every type until a test sets tessellation; then types 4 and 5 alone report true.
    bool IsShaderActive(int shaderType) const override { return tessellation && (shaderType == 4 || shaderType == 5); }

    std::vector<DrawCall> draws;
    std::vector<VertexChannelLayout> declarationLayouts;
    // Grows in step with updateSizes: entry i of both belongs to the same UpdateBuffer call.
    std::vector<uint32_t> updateUsages;
    std::vector<uint32_t> updateSizes;
    bool tessellation = false;
    // Read at each BeginBufferWrite, so a test can switch failure on and off between writes.
    bool failWrites = false;

private:
    std::vector<VertexDeclaration*> m_Declarations;
};

class MeshListener : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(MeshListener)
public:
    using Zazav::Component::Component;
    // Unlinking here keeps a mesh that outlives the listener from holding a node in freed memory.
    ~MeshListener() override { node.Unlink(); }
    std::vector<std::string> messages;
    MeshUserNode node;
};

class MeshTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Mesh* NewMesh();
    MeshListener* Listen(Mesh& mesh);
    // A mesh with n positions along x and the given triangles.
    Mesh* MakeMesh(uint32_t vertexCount, const std::vector<int32_t>& triangles = {});
    static std::vector<int32_t> Triangles(const Mesh& mesh);

    MeshTestDevice device;
    GraphicsCaps savedCaps;
    MeshDeviceCaps savedMeshCaps;

private:
    // A pointer rather than a member, so that TearDown chooses when the scope ends.
    ScopedTestGfxDevice* m_Scope = nullptr;
};
