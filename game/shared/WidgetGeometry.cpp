/*
 * Keeps a widget's geometry and its local-to-panel matrix up to date, redoing just what a change
 * or a move calls for. UpdateGeometry returns true when the geometry it holds was rebuilt, moved
 * or dropped.
 */
#include "game/shared/WidgetGeometry.h"

namespace zz::game
{

WidgetMatrix MultiplyMatrices(const WidgetMatrix& a, const WidgetMatrix& b)
{
    WidgetMatrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
        {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[static_cast<size_t>(k * 4 + row)] * b[static_cast<size_t>(c * 4 + k)];
            r[static_cast<size_t>(c * 4 + row)] = s;
        }
    return r;
}

void GeometryWidget::UpdateMatrix(int32_t frame)
{
    // One matrix per frame number; later calls in the same frame reuse it.
    if (matrixFrame == frame)
        return;
    localToPanel = MultiplyMatrices(GetPanelWorldToLocal(), GetLocalToWorld());
    matrixFrame = frame;
}

bool GeometryWidget::UpdateGeometry(int32_t frame)
{
    float alpha = CalculateFinalAlpha();
    if (visibleByAlpha && alpha != lastAlpha)
        changed = true;
    lastAlpha = alpha;

    if (changed)
    {
        // Cleared before Fill, so a change raised while filling survives to the next call.
        changed = false;
        if (visibleByAlpha && alpha > kVisibleAlphaFloor && HasShader())
        {
            bool had = geometry.HasVertices();
            if (fillGeometry)
            {
                geometry.Clear();
                Fill();
            }
            if (geometry.HasVertices())
            {
                UpdateMatrix(frame);
                geometry.ApplyTransform(localToPanel);
                moved = false;
                return true;
            }
            // An empty refill still reports true if vertices were there before, since the old ones
            // have gone.
            return had;
        }
        if (geometry.HasVertices())
        {
            if (fillGeometry)
                geometry.Clear();
            moved = false;
            return true;
        }
    }
    else if (moved && geometry.HasVertices())
    {
        UpdateMatrix(frame);
        geometry.ApplyTransform(localToPanel);
        moved = false;
        return true;
    }
    moved = false;
    return false;
}

} // namespace zz::game
