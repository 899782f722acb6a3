#pragma once
// The UI widget's lazy geometry: once per frame its panel asks whether the
// geometry changed; a changed widget refills it (when it fills its own), a
// widget that only moved is re-transformed, and the local-to-panel matrix
// is computed at most once per frame. The toolkit's own widget parts
// (depth, colour, dimensions, anchoring, its alpha over its parents) sit
// behind the virtual hooks. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace zz::game
{

using WidgetMatrix = std::array<float, 16>; // column-major

WidgetMatrix MultiplyMatrices(const WidgetMatrix& a, const WidgetMatrix& b);

// The toolkit's geometry buffer.
class IWidgetGeometry
{
public:
    virtual bool HasVertices() const = 0;
    virtual void Clear() = 0;
    virtual void ApplyTransform(const WidgetMatrix& localToPanel) = 0;
    virtual void WriteToBuffers(void* vertices, void* uvs, void* colours, void* normals, void* tangents) = 0;

protected:
    ~IWidgetGeometry() = default;
};

struct WidgetBorder
{
    float left = 0, bottom = 0, right = 0, top = 0;
};

// No arguments; all subscribers, earliest first.
class WidgetChangeNotification
{
public:
    void Add(std::function<void()> f) { members.push_back(std::move(f)); }
    void Invoke() const
    {
        for (const auto& f : members)
            f();
    }

private:
    std::vector<std::function<void()>> members;
};
// A world position (three floats) to a hit.
using WidgetHitTest = std::function<bool(float, float, float)>;

// The geometry part of the toolkit's UIWidget.
class GeometryWidget
{
public:
    static constexpr float kVisibleAlphaFloor = 0.001f;

    explicit GeometryWidget(IWidgetGeometry& geometry) : geometry(geometry) {}
    virtual ~GeometryWidget() = default;

    // True when the panel must rewrite this widget's geometry.
    bool UpdateGeometry(int32_t frame);
    void WriteToBuffers(void* vertices, void* uvs, void* colours, void* normals, void* tangents)
    {
        geometry.WriteToBuffers(vertices, uvs, colours, normals, tangents);
    }

    virtual int32_t GetMinWidth() const { return 2; }
    virtual int32_t GetMinHeight() const { return 2; }
    virtual WidgetBorder GetBorder() const { return {}; }

    void MarkChanged() { changed = true; }
    void MarkMoved() { moved = true; }
    int32_t GetMatrixFrame() const { return matrixFrame; }
    const WidgetMatrix& GetLocalToPanel() const { return localToPanel; }

    bool visibleByAlpha = true;
    float lastAlpha = 0;
    bool changed = true;
    bool moved = false;
    bool fillGeometry = true;

protected:
    // The toolkit's alpha over the parents.
    virtual float CalculateFinalAlpha() = 0;
    virtual bool HasShader() = 0;
    // The widget's own geometry; empty in the base widget.
    virtual void Fill() {}
    virtual WidgetMatrix GetPanelWorldToLocal() = 0;
    virtual WidgetMatrix GetLocalToWorld() = 0;

    IWidgetGeometry& geometry;

private:
    void UpdateMatrix(int32_t frame);

    WidgetMatrix localToPanel{};
    int32_t matrixFrame = -1;
};

} // namespace zz::game
