/*
 * Turns contours into an indexed triangle list with the GLU tessellator. AddContour widens
 * vertices to x, y, z doubles and stores them; Tessellate copies them into a Context and passes
 * GLU their indices, and the callbacks collect triangle indices and the vertices made at
 * crossings. The vertices in use are then renumbered into the output arrays, which the next
 * Tessellate call clears. The contours themselves stay and take part in every later call.
 */
#include "platform/tess/Tessellator.h"

#include <GL/glu.h>

#include <cstdint>
#include <cstring>
#include <deque>

// The GLU tessellator hands every vertex back through callbacks; vertex data
// pointers carry indices into `positions`, which must stay put until the
// polygon ends (hence a deque for the vertices created by intersections).
struct Tessellator::Context
{
    std::deque<double> positions; // x, y, z per vertex
    std::vector<int> triangles;
    bool failed = false;

    static void Vertex(void* data, void* user)
    {
        static_cast<Context*>(user)->triangles.push_back(int(reinterpret_cast<intptr_t>(data)));
    }
    static void Combine(GLdouble coords[3], void* /*data*/[4], GLfloat /*weight*/[4], void** out, void* user)
    {
        Context* c = static_cast<Context*>(user);
        // Taken before the pushes, so it is the new vertex's index: 24 stored doubles are 8
        // vertices, and the new one is number 8.
        intptr_t index = intptr_t(c->positions.size() / 3);
        c->positions.push_back(coords[0]);
        c->positions.push_back(coords[1]);
        c->positions.push_back(coords[2]);
        *out = reinterpret_cast<void*>(index);
    }
    // Only noted here; Tessellate looks at the flag once the polygon has ended.
    static void Error(GLenum, void* user) { static_cast<Context*>(user)->failed = true; }
    // Registering an edge-flag callback makes GLU emit separate triangles only.
    static void EdgeFlag(GLboolean, void*) {}
    static void Begin(GLenum, void*) {}
    static void End(void*) {}
};

Tessellator::Tessellator() = default;
Tessellator::~Tessellator() = default;

void Tessellator::AddContour(int size, const void* vertices, int stride, int count)
{
    if (count <= 0 || vertices == nullptr || (size != 2 && size != 3))
        return;
    std::vector<double> contour;
    contour.reserve(size_t(count) * 3);
    const unsigned char* p = static_cast<const unsigned char*>(vertices);
    for (int i = 0; i < count; ++i, p += stride)
    {
        // The zeros supply z for 2-float vertices. The copy by memcpy lets stride place the floats
        // at any alignment.
        float v[3] = {0.0f, 0.0f, 0.0f};
        std::memcpy(v, p, sizeof(float) * size_t(size));
        contour.push_back(v[0]);
        contour.push_back(v[1]);
        contour.push_back(v[2]);
    }
    m_Contours.push_back(std::move(contour));
}

bool Tessellator::Tessellate(int windingRule, int elementType, int polySize, int vertexSize, const float* normal)
{
    // Cleared before the arguments are checked, so a refused call leaves no earlier triangles
    // behind.
    m_OutVertices.clear();
    m_Elements.clear();
    if (elementType != kTessPolygons || polySize != 3 || (vertexSize != 2 && vertexSize != 3))
        return false;
    // In the order of TessWindingRule, whose values 0 to 4 are the indices.
    static const GLenum kRules[5] = {GLU_TESS_WINDING_ODD, GLU_TESS_WINDING_NONZERO, GLU_TESS_WINDING_POSITIVE,
                                     GLU_TESS_WINDING_NEGATIVE, GLU_TESS_WINDING_ABS_GEQ_TWO};
    if (windingRule < 0 || windingRule > 4)
        return false;
    m_OutVertexSize = vertexSize;

    Context context;
    for (const std::vector<double>& c : m_Contours)
        context.positions.insert(context.positions.end(), c.begin(), c.end());

    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
        return false;
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, kRules[windingRule]);
    gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
    // For 3D input without a normal none is set, and GLU works out the plane from the vertices.
    if (normal != nullptr)
        gluTessNormal(tess, normal[0], normal[1], normal[2]);
    else if (vertexSize == 2)
        gluTessNormal(tess, 0.0, 0.0, 1.0);
    typedef void (*Callback)();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&Context::Begin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&Context::Vertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&Context::End));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&Context::Combine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&Context::Error));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&Context::EdgeFlag));

    gluTessBeginPolygon(tess, &context);
    // Index of the contour's first vertex in positions. Contours of 4 and 3 vertices take 0 to 3
    // and 4 to 6, so the first vertex Combine adds is 7.
    size_t base = 0;
    for (const std::vector<double>& c : m_Contours)
    {
        gluTessBeginContour(tess);
        for (size_t i = 0; i < c.size() / 3; ++i)
        {
            intptr_t index = intptr_t(base + i);
            gluTessVertex(tess, &context.positions[(base + i) * 3], reinterpret_cast<void*>(index));
        }
        gluTessEndContour(tess);
        base += c.size() / 3;
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    // An index count that is no multiple of 3 would leave an incomplete triangle, so it counts as
    // failure too.
    if (context.failed || context.triangles.size() % 3 != 0)
    {
        m_Elements.clear();
        return false;
    }

    // Only the vertices that triangles use are handed out, renumbered.
    std::vector<int> remap(context.positions.size() / 3, -1);
    for (int index : context.triangles)
    {
        if (remap[size_t(index)] < 0)
        {
            // Numbers follow first use: if the first triangle starts with vertex 5, that becomes
            // 0. With vertexSize 2 the z value is dropped.
            remap[size_t(index)] = int(m_OutVertices.size()) / vertexSize;
            for (int k = 0; k < vertexSize; ++k)
                m_OutVertices.push_back(float(context.positions[size_t(index) * 3 + size_t(k)]));
        }
        m_Elements.push_back(remap[size_t(index)]);
    }
    return true;
}
