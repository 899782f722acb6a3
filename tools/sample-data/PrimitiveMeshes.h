#pragma once

// The built-in primitive meshes as procedural shapes, written under the
// local ids of the built-in resource table ("Cube.fbx" 10202, "Quad.fbx"
// 10210, "New-Sphere.fbx" 10207 ...) into a built-in resource file.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"

class Mesh;

// Fills `mesh` with the shape the built-in table names `name` ("Cube.fbx",
// "pyramid.fbx" ...); false for a name it does not know.
bool BuildPrimitiveMesh(const char* name, Mesh& mesh);

// An object already in its stored form (class id and the bytes its write
// transfer gives), written beside the meshes.
struct RawBuiltinObject
{
    int64_t localID;
    int32_t classID;
    dynamic_array<uint8_t> data;
};

// Writes every primitive of the table, and `extra`, into one serialized
// file; needs the object model with Mesh registered.
bool WritePrimitiveMeshes(const std::string& path, const std::vector<RawBuiltinObject>& extra = {});
