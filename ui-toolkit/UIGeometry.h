#pragma once
// A widget's vertex buffer: quads in widget space, their copy in panel
// space with the plane's normal and tangent, written into a draw call's
// lists. Owned by one widget; a managed object so its lists are traced.
#include "engine-api/Color.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Vector3.h"
#include "engine-api/Vector4.h"
#include "ui-toolkit/GrowableList.h"

namespace zz::ui
{
class UIGeometry final : public script::Object
{
public:
    GrowableList<ZazavEngine::Vector3>* verts = nullptr;
    GrowableList<ZazavEngine::Vector2>* uvs = nullptr;
    GrowableList<ZazavEngine::Color32>* cols = nullptr;
    GrowableList<ZazavEngine::Vector3>* mRtpVerts = nullptr; // panel space
    ZazavEngine::Vector3 mRtpNormal{};
    ZazavEngine::Vector4 mRtpTan{};

    static UIGeometry* New();
    void Construct();

    bool HasVertices() const { return verts->size > 0; }
    bool HasTransformed() const { return mRtpVerts != nullptr && mRtpVerts->size > 0 && mRtpVerts->size == verts->size; }
    void Clear();
    void ApplyTransform(const ZazavEngine::Matrix4x4& widgetToPanel);
    // Normals and tangents only when both lists are given.
    void WriteToBuffers(GrowableList<ZazavEngine::Vector3>* v, GrowableList<ZazavEngine::Vector2>* u,
                        GrowableList<ZazavEngine::Color32>* c, GrowableList<ZazavEngine::Vector3>* n,
                        GrowableList<ZazavEngine::Vector4>* t);

    static void Register(script::ImageBuilder& image);
};

// The older name of the buffer.
using WidgetGeometry = UIGeometry;
} // namespace zz::ui
