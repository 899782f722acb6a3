// The widget's per-frame geometry update over a recording geometry buffer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shared/WidgetGeometry.h"

namespace
{
using namespace zz::game;

struct RecordingGeometry final : IWidgetGeometry
{
    int vertices = 0;
    std::vector<std::string> log;
    bool HasVertices() const override { return vertices > 0; }
    void Clear() override { vertices = 0, log.push_back("clear"); }
    // Logs only element 12, the x translation, which is enough to tell the test matrices apart.
    void ApplyTransform(const WidgetMatrix& m) override { log.push_back("apply " + std::to_string(m[12])); }
    void WriteToBuffers(void*, void*, void*, void*, void*) override { log.push_back("write"); }
};

WidgetMatrix TestTranslation(float x)
{
    WidgetMatrix m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    m[12] = x;
    return m;
}

class TestWidget final : public GeometryWidget
{
public:
    // The parameter hides the member of the same name, so the base class and the member both get
    // the test's own geometry.
    explicit TestWidget(RecordingGeometry& g) : GeometryWidget(g), g(g) {}
    float alpha = 1;
    bool shader = true;
    int fills = 0;
    int matrices = 0;
    float x = 5;

protected:
    float CalculateFinalAlpha() override { return alpha; }
    bool HasShader() override { return shader; }
    // Leaves four vertices behind, so HasVertices reports true after a fill, as the update
    // expects.
    void Fill() override { ++fills, g.vertices = 4; }
    WidgetMatrix GetPanelWorldToLocal() override { return TestTranslation(-1); }
    WidgetMatrix GetLocalToWorld() override
    {
        ++matrices;
        return TestTranslation(x);
    }

private:
    RecordingGeometry& g;
};

TEST(WidgetGeometryTest, AFadedOutWidgetReportsOnceAndAMovedOneIsOnlyRetransformed)
{
    RecordingGeometry g;
    TestWidget w(g);
    EXPECT_TRUE(w.UpdateGeometry(1)); // first fill
    EXPECT_EQ(w.fills, 1);
    // Both matrices are pure translations, so their product adds the offsets: -1 from the panel
    // and 5 from the widget give 4.
    EXPECT_EQ(g.log.back(), "apply " + std::to_string(4.0f)); // panel x widget
    // Nothing was marked since the last update, so there is nothing new to report and the geometry
    // is left alone.
    EXPECT_FALSE(w.UpdateGeometry(2));

    // A move must be marked: the widget then reads its matrix again, and 9 - 1 = 8 is applied to
    // the vertices it already has.
    w.MarkMoved();
    w.x = 9;
    EXPECT_TRUE(w.UpdateGeometry(3));
    EXPECT_EQ(w.fills, 1); // no refill
    EXPECT_EQ(g.log.back(), "apply " + std::to_string(8.0f));

    w.alpha = 0.001f; // at the floor: invisible
    // Becoming invisible is reported once, because the cleared geometry is itself a change. Later
    // updates find it already empty and return false.
    EXPECT_TRUE(w.UpdateGeometry(4));
    EXPECT_FALSE(g.HasVertices()); // cleared: it fills its own
    EXPECT_FALSE(w.UpdateGeometry(5));
    EXPECT_FALSE(w.UpdateGeometry(6));
    EXPECT_EQ(w.fills, 1);
}

TEST(WidgetGeometryTest, TheMatrixIsComputedOncePerFrame)
{
    RecordingGeometry g;
    TestWidget w(g);
    w.UpdateGeometry(7);
    // The cache is keyed by the frame number, so marking a move does not force a second
    // computation within frame 7. Only the update for frame 8 asks for the matrix again.
    w.MarkMoved();
    w.UpdateGeometry(7); // same frame: cached
    EXPECT_EQ(w.matrices, 1);
    w.MarkMoved();
    w.UpdateGeometry(8);
    EXPECT_EQ(w.matrices, 2);
    EXPECT_EQ(w.GetMatrixFrame(), 8);
}

TEST(WidgetGeometryTest, WithoutAShaderOrVerticesNothingIsWritten)
{
    RecordingGeometry g;
    TestWidget w(g);
    w.shader = false;
    EXPECT_FALSE(w.UpdateGeometry(1)); // nothing to clear
    EXPECT_TRUE(g.log.empty());
    // With fillGeometry off the vertices belong to whoever supplied them. The update accepts the
    // three placed here and reports a change without calling Fill.
    w.fillGeometry = false; // another filler: kept, not refilled
    w.shader = true;
    g.vertices = 3;
    w.MarkChanged();
    EXPECT_TRUE(w.UpdateGeometry(2));
    EXPECT_EQ(w.fills, 0);
    EXPECT_EQ(w.GetMinWidth(), 2);
    EXPECT_EQ(w.GetBorder().top, 0);
}
} // namespace
