#pragma once

// The built-in primitive meshes as procedural shapes, written under the
// local ids of the built-in resource table ("Cube.fbx" 10202, "Quad.fbx"
// 10210, "New-Sphere.fbx" 10207 ...) into a built-in resource file.

#include <string>

class Mesh;

// Fills `mesh` with the shape the built-in table names `name` ("Cube.fbx",
// "pyramid.fbx" ...); false for a name it does not know.
bool BuildPrimitiveMesh(const char* name, Mesh& mesh);

// Writes every primitive of the table into one serialized file; needs the
// object model with Mesh registered.
bool WritePrimitiveMeshes(const std::string& path);
