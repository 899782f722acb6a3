/*
 * Turns a widget's quads into draw-call data in two steps: ApplyTransform copies the filled
 * vertices into panel space with one normal and tangent, then WriteToBuffers appends that copy to
 * the caller's lists. Coordinates and colours are not transformed, so they must match the vertices
 * by index. Later changes to the widget-space vertices reach a draw call only after another
 * ApplyTransform.
 */
#include "ui-toolkit/UIGeometry.h"

#include <cmath>
#include <cstring>

namespace zz::ui
{
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;

namespace
{
// A vector of length 1e-5 or less, or NaN, gives zero instead of a division by almost nothing.
Vector3 Normalized(Vector3 v)
{
    const float length = std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
    return length > 1e-5f ? Vector3{v.x / length, v.y / length, v.z / length} : Vector3{0, 0, 0};
}
} // namespace

UIGeometry* UIGeometry::New()
{
    UIGeometry* g = script::New<UIGeometry>();
    g->Construct();
    return g;
}

// Runs for New and for script-side construction alike; Clear and ApplyTransform use the lists
// without a null check.
void UIGeometry::Construct()
{
    verts = GrowableList<Vector3>::New();
    uvs = GrowableList<ZazavEngine::Vector2>::New();
    cols = GrowableList<ZazavEngine::Color32>::New();
    mRtpVerts = GrowableList<Vector3>::New();
}

void UIGeometry::Clear()
{
    verts->Clear();
    uvs->Clear();
    cols->Clear();
    mRtpVerts->Clear();
}

void UIGeometry::ApplyTransform(const ZazavEngine::Matrix4x4& m)
{
    // Emptied before the early return, so a widget without vertices leaves no stale copy for
    // WriteToBuffers.
    mRtpVerts->Clear();
    if (verts->size == 0)
        return;
    const Vector3* from = verts->buffer.Data();
    Vector3* to = mRtpVerts->AppendSlots(verts->size);
    for (int32_t i = 0; i < verts->size; ++i)
        to[i] = m.MultiplyPointAffine(from[i]);
    mRtpNormal = Normalized(m.MultiplyVector(Vector3{0, 0, -1}));
    const Vector3 tangent = Normalized(m.MultiplyVector(Vector3{1, 0, 0}));
    mRtpTan = Vector4{tangent.x, tangent.y, tangent.z, -1.0f};
}

void UIGeometry::WriteToBuffers(GrowableList<Vector3>* v, GrowableList<ZazavEngine::Vector2>* u,
                                GrowableList<ZazavEngine::Color32>* c, GrowableList<Vector3>* n,
                                GrowableList<Vector4>* t)
{
    if (mRtpVerts == nullptr || mRtpVerts->size == 0)
        return;
    const int32_t count = mRtpVerts->size;
    // Past the end of the coordinates or colours is an index fault, raised
    // before anything is written.
    if (uvs->size < count || cols->size < count)
        script::RaiseIndexOutOfRange();
    // Tangents without normals are ignored, but normals without tangents raise here, before the
    // lists grow.
    if (n != nullptr && t == nullptr)
        script::RaiseNullReference(nullptr);
    std::memcpy(v->AppendSlots(count), mRtpVerts->buffer.Data(), sizeof(Vector3) * size_t(count));
    std::memcpy(u->AppendSlots(count), uvs->buffer.Data(), sizeof(ZazavEngine::Vector2) * size_t(count));
    std::memcpy(c->AppendSlots(count), cols->buffer.Data(), sizeof(ZazavEngine::Color32) * size_t(count));
    if (n != nullptr)
    {
        Vector3* normals = n->AppendSlots(count);
        Vector4* tangents = t->AppendSlots(count);
        // The quads are flat in one plane, so each vertex gets the same normal and tangent.
        for (int32_t i = 0; i < count; ++i)
            normals[i] = mRtpNormal, tangents[i] = mRtpTan;
    }
}

void UIGeometry::Register(script::ImageBuilder& image)
{
    image.Class<UIGeometry>("", "UIGeometry")
        .Field("verts", &UIGeometry::verts)
        .Field("uvs", &UIGeometry::uvs)
        .Field("cols", &UIGeometry::cols)
        .Field("mRtpVerts", &UIGeometry::mRtpVerts)
        .Field("mRtpNormal", &UIGeometry::mRtpNormal)
        .Field("mRtpTan", &UIGeometry::mRtpTan)
        .Constructor(&UIGeometry::Construct)
        .Property("hasVertices", &UIGeometry::HasVertices)
        .Property("hasTransformed", &UIGeometry::HasTransformed)
        .Method("Clear", &UIGeometry::Clear);
}
} // namespace zz::ui
