/*
 * Generates the built-in primitive meshes from formulas and writes them, with any extra raw
 * objects, into one serialized file. A name selects a generator, which collects vertices and
 * triangles in a Shape; Fill then copies that into a Mesh. The writer walks a fixed table of names
 * and local ids, builds each mesh in turn and writes the file only if all of them succeeded.
 * Vertex and triangle order is part of the output, so reordering calls in a generator changes the
 * file.
 */
#include "tools/sample-data/PrimitiveMeshes.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Meshes/Mesh.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
const float kPi = 3.14159265358979f;

// Positions and normals run in parallel, one entry for each vertex, while uvs holds two floats for
// each. Vertices should go in through Add, which keeps the three in step.
struct Shape
{
    std::vector<Vector3f> positions, normals;
    std::vector<float> uvs;
    std::vector<int32_t> triangles;

    // Returns the new vertex's index. Nothing is merged: corners where faces meet are added once
    // for each face so that each keeps its own normal.
    uint32_t Add(const Vector3f& p, const Vector3f& n, float u, float v)
    {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(u);
        uvs.push_back(v);
        return uint32_t(positions.size() - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c) { triangles.insert(triangles.end(), {int32_t(a), int32_t(b), int32_t(c)}); }
    // Triangles are wound so that (p1 - p0) x (p2 - p0) points along the
    // normal, as the mesh's normal recalculation takes them.
    void Quad(const Vector3f& origin, const Vector3f& right, const Vector3f& up, const Vector3f& normal)
    {
        // Declarators in one declaration are evaluated left to right, so the corners are always
        // stored in the order a, b, c, d.
        const uint32_t a = Add(origin, normal, 0, 0), b = Add(origin + right, normal, 1, 0),
                       c = Add(origin + up, normal, 0, 1), d = Add(origin + right + up, normal, 1, 1);
        // Picks the winding that faces the normal, whichever way right and up are given. For
        // "Quad.fbx", right x up is (0, 0, 1) against a normal of (0, 0, -1), so the second branch
        // is taken.
        if (Dot(Cross(right, up), normal) > 0)
        {
            Triangle(a, b, c);
            Triangle(b, d, c);
        }
        else
        {
            Triangle(a, c, b);
            Triangle(c, d, b);
        }
    }
};

Shape Cube()
{
    Shape s;
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            const Vector3f n = axes[a] * float(sign);
            // Flipping u together with the normal, but not v, keeps u x v equal to n on all six
            // faces. For the face towards -x, u is (0, -1, 0) and v is (0, 0, 1), whose cross
            // product is (-1, 0, 0).
            const Vector3f u = axes[(a + 1) % 3] * float(sign), v = axes[(a + 2) % 3];
            s.Quad(n * 0.5f - u * 0.5f - v * 0.5f, u, v, n);
        }
    return s;
}

// Needs at least one cell, as the size is divided by the count. Ten cells over a size of 10 give
// 11 x 11 = 121 vertices one unit apart and 200 triangles.
Shape Grid(int cells, float size)
{
    Shape s;
    const float step = size / float(cells);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            s.Add(Vector3f(-size * 0.5f + x * step, 0, -size * 0.5f + z * step), Vector3f(0, 1, 0),
                  float(x) / float(cells), float(z) / float(cells));
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
        {
            // A row holds cells + 1 vertices. With ten cells, the cell at x 2, z 1 has corners 13,
            // 14, 24 and 25.
            const uint32_t a = uint32_t(z * (cells + 1) + x), b = a + 1, c = a + uint32_t(cells + 1), d = c + 1;
            s.Triangle(a, c, b);
            s.Triangle(c, d, b);
        }
    return s;
}

// Latitude-longitude sphere of radius r whose upper and lower halves are
// moved apart by `stretch` (a capsule when not 0).
Shape Sphere(int slices, int stacks, float r, float stretch)
{
    Shape s;
    for (int i = 0; i <= stacks; ++i)
    {
        const float phi = kPi * float(i) / float(stacks);
        const float y = std::cos(phi), ring = std::sin(phi);
        // The middle ring goes with the upper half. With 16 stacks, rings 0 to 8 move up and 9 to
        // 16 down, so the band between rings 8 and 9 spans the gap. Radius 0.5 and stretch 1 give
        // a capsule 2 units high.
        const float offset = i <= stacks / 2 ? stretch * 0.5f : -stretch * 0.5f;
        // The last column repeats the first one's positions with u at 1 instead of 0, so the
        // texture does not run backwards across the seam.
        for (int j = 0; j <= slices; ++j)
        {
            const float theta = 2.0f * kPi * float(j) / float(slices);
            const Vector3f n(ring * std::cos(theta), y, ring * std::sin(theta));
            // The normal is taken from the unstretched sphere, so moving the halves apart does not
            // alter the shading.
            s.Add(n * r + Vector3f(0, offset, 0), n, float(j) / float(slices), 1.0f - float(i) / float(stacks));
        }
    }
    // At each pole a whole ring falls on one point, so one of the two triangles in every cell
    // there has practically no area. They are kept, which keeps the index pattern uniform.
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j)
        {
            const uint32_t a = uint32_t(i * (slices + 1) + j), b = a + 1, c = a + uint32_t(slices + 1), d = c + 1;
            s.Triangle(a, b, c);
            s.Triangle(b, d, c);
        }
    return s;
}

Shape Cylinder(int slices, float r, float height)
{
    Shape s;
    // Bottom and top vertices alternate: the side's bottom vertex j is at 2j and its top one at 2j
    // + 1. The extra step at the end closes the texture seam.
    for (int j = 0; j <= slices; ++j)
    {
        const float theta = 2.0f * kPi * float(j) / float(slices);
        const Vector3f n(std::cos(theta), 0, std::sin(theta));
        s.Add(n * r + Vector3f(0, -height * 0.5f, 0), n, float(j) / float(slices), 0);
        s.Add(n * r + Vector3f(0, height * 0.5f, 0), n, float(j) / float(slices), 1);
    }
    for (int j = 0; j < slices; ++j)
    {
        const uint32_t a = uint32_t(2 * j), b = a + 1, c = a + 2, d = a + 3;
        s.Triangle(a, b, c);
        s.Triangle(b, d, c);
    }
    // The caps get their own rim vertices, because their normals point along the axis while those
    // of the side point outwards.
    for (int cap = 0; cap < 2; ++cap)
    {
        const float y = cap == 0 ? -height * 0.5f : height * 0.5f;
        const Vector3f n(0, cap == 0 ? -1.0f : 1.0f, 0);
        const uint32_t centre = s.Add(Vector3f(0, y, 0), n, 0.5f, 0.5f);
        // Read after the centre has been added, so it is the index of the first rim vertex.
        const uint32_t first = uint32_t(s.positions.size());
        for (int j = 0; j <= slices; ++j)
        {
            const float theta = 2.0f * kPi * float(j) / float(slices);
            s.Add(Vector3f(r * std::cos(theta), y, r * std::sin(theta)), n, 0.5f + 0.5f * std::cos(theta),
                  0.5f + 0.5f * std::sin(theta));
        }
        // Seen from outside, the two caps run round in opposite directions, so the rim order is
        // swapped for the top one.
        for (int j = 0; j < slices; ++j)
            if (cap == 0)
                s.Triangle(centre, first + uint32_t(j), first + uint32_t(j) + 1);
            else
                s.Triangle(centre, first + uint32_t(j) + 1, first + uint32_t(j));
    }
    return s;
}

Shape Pyramid()
{
    Shape s;
    const Vector3f apex(0, 0.5f, 0);
    const Vector3f base[4] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}};
    for (int k = 0; k < 4; ++k)
    {
        const Vector3f a = base[k], b = base[(k + 1) % 4];
        // Uses the same corner order as the triangle below, so normal and winding agree. The first
        // side gives (0, 0.5, -1) before normalizing: outwards and slightly up.
        const Vector3f n = Normalize(Cross(apex - a, b - a));
        // One statement each: arguments are evaluated in no fixed order,
        // and the vertices' order is part of the written file.
        const uint32_t i0 = s.Add(a, n, 0, 0);
        const uint32_t i1 = s.Add(apex, n, 0.5f, 1);
        const uint32_t i2 = s.Add(b, n, 1, 0);
        s.Triangle(i0, i1, i2);
    }
    const Vector3f down(0, -1, 0);
    // A braced list is evaluated left to right, unlike function arguments, so these calls may
    // share one statement.
    const uint32_t q[4] = {s.Add(base[0], down, 0, 0), s.Add(base[1], down, 1, 0), s.Add(base[2], down, 1, 1),
                           s.Add(base[3], down, 0, 1)};
    s.Triangle(q[0], q[1], q[2]);
    s.Triangle(q[0], q[2], q[3]);
    return s;
}

Shape Icosahedron()
{
    Shape s;
    // The golden ratio, about 1.618. With it the twelve corners are equally far from the centre
    // and neighbouring ones are 2 apart.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const Vector3f v[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                            {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    // The corner order decides which way a face looks. The first face's edges have the cross
    // product (-2, 2, 2), pointing away from the centre.
    static const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                     {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                     {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                     {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (const auto& f : faces)
    {
        // Scaling to length 0.5 puts the corners on a sphere one unit across. The faces share no
        // vertices, 60 in all, because each is shaded flat with its own normal.
        const Vector3f a = Normalize(v[f[0]]) * 0.5f, b = Normalize(v[f[1]]) * 0.5f, c = Normalize(v[f[2]]) * 0.5f;
        const Vector3f n = Normalize(a + b + c);
        const uint32_t i0 = s.Add(a, n, 0, 0);
        const uint32_t i1 = s.Add(b, n, 1, 0);
        const uint32_t i2 = s.Add(c, n, 0.5f, 1);
        s.Triangle(i0, i1, i2);
    }
    return s;
}

// Stops at the first call that fails, which can leave the mesh partly filled. The index count is
// that of single indices, 36 for the cube, not of triangles.
bool Fill(const Shape& s, Mesh& mesh)
{
    const uint32_t n = uint32_t(s.positions.size());
    return mesh.SetVertices(s.positions.data(), n) && mesh.SetNormals(s.normals.data(), n) &&
           mesh.SetUv(0, s.uvs.data(), 2, n) &&
           mesh.SetIndicesFromInt32(s.triangles.data(), uint32_t(s.triangles.size()), 0, kMeshTopologyTriangles, true);
}

struct Primitive
{
    const char* name;
    int32_t localID;
};
// Every name here needs a branch in BuildPrimitiveMesh; one without it makes the whole write fail.
// The local ids identify the meshes in the file and must stay unique.
const Primitive kPrimitives[] = {
    {"Sphere.fbx", 10200},    {"Cube.fbx", 10202},     {"Cylinder.fbx", 10203},     {"Plane.fbx", 10204},
    {"Capsule.fbx", 10205},   {"New-Cylinder.fbx", 10206}, {"New-Sphere.fbx", 10207}, {"New-Capsule.fbx", 10208},
    {"New-Plane.fbx", 10209}, {"Quad.fbx", 10210},     {"icosphere.fbx", 10211},    {"icosahedron.fbx", 10212},
    {"pyramid.fbx", 10213},
};
} // namespace

// Compares the full name, extension included. An unknown one returns false before the mesh is
// touched.
bool BuildPrimitiveMesh(const char* name, Mesh& mesh)
{
    const std::string n = name;
    Shape s;
    if (n == "Cube.fbx")
        s = Cube();
    else if (n == "Quad.fbx")
    {
        s.Quad(Vector3f(-0.5f, -0.5f, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1));
    }
    else if (n == "Plane.fbx" || n == "New-Plane.fbx")
        s = Grid(10, 10.0f);
    else if (n == "Sphere.fbx" || n == "New-Sphere.fbx" || n == "icosphere.fbx")
        s = Sphere(24, 16, 0.5f, 0.0f);
    else if (n == "Capsule.fbx" || n == "New-Capsule.fbx")
        s = Sphere(24, 16, 0.5f, 1.0f);
    else if (n == "Cylinder.fbx" || n == "New-Cylinder.fbx")
        s = Cylinder(24, 0.5f, 2.0f);
    else if (n == "pyramid.fbx")
        s = Pyramid();
    else if (n == "icosahedron.fbx")
        s = Icosahedron();
    else
        return false;
    // The mesh is named without the extension, so "New-Sphere.fbx" becomes "New-Sphere".
    const std::string base = n.substr(0, n.find('.'));
    mesh.SetName(base.c_str());
    return Fill(s, mesh);
}

bool WritePrimitiveMeshes(const std::string& path, const std::vector<RawBuiltinObject>& extra)
{
    SerializedFileWriterOptions options;
    // Without type trees the file does not describe its classes' layouts, so a reader has to know
    // them already.
    options.typeTrees = false;
    SerializedFileWriter w(options);
    std::vector<Mesh*> meshes;
    bool ok = true;
    for (const Primitive& p : kPrimitives)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (mesh == nullptr || !BuildPrimitiveMesh(p.name, *mesh))
        {
            ok = false;
            break;
        }
        meshes.push_back(mesh);
        w.AddObject(p.localID, *mesh);
    }
    // The extra objects share the id space of the primitives, so their local ids must not repeat
    // any in the table.
    for (const RawBuiltinObject& o : extra)
        w.AddRawObject(o.localID, o.classID, o.data);
    // After a failed mesh the write is skipped and no file is produced.
    ok = ok && w.WriteToFile(path);
    // The meshes are destroyed only after the write, and on failure too, so the writer never
    // outlives an object it may still need while writing.
    for (Mesh* m : meshes)
        DestroySingleObject(m);
    return ok;
}
