// The presentation components: the gizmo's frustum test, the frame
// animator's runs stepped by time, and the web view's margins.

#include <string>
#include <vector>

#include "game/shared/PresentationComponents.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;
using ZazavEngine::Vector3;

// A camera at the origin looking down -z through a symmetric 90-degree
// frustum, near 1, far 100 (column-major projection; the view is identity).
void TestPerspective(float m[16])
{
    float n = 1, f = 100;
    for (int i = 0; i < 16; ++i)
        m[i] = 0;
    // A 90-degree frustum has a scale of 1 on both axes, so a point is inside when its x and y are
    // no larger than its distance along -z.
    m[0] = 1, m[5] = 1;
    // m[11] = -1 makes w equal to -z. With m[10] about -1.0202 and m[14] about -2.0202, z = -1
    // maps to depth -1 and z = -100 maps to depth 1.
    m[10] = -(f + n) / (f - n), m[11] = -1;
    m[14] = -2 * f * n / (f - n);
}

TEST(PresentationComponentsTest, TheGizmoIsGreenInsideOrAcrossTheViewAndRedOutside)
{
    float vp[16];
    TestPerspective(vp);
    VisibilityGizmo gizmo;
    // At depth 10 the right edge is at x = 10, so the second box, from 9 to 11, crosses it. The
    // third starts at x = 12, beyond even the edge at its far side, 11. The last spans depths 149
    // to 151, past the far plane at 100.
    struct Case
    {
        Vector3 centre, extents;
        bool green;
        const char* what;
    } cases[] = {
        {{0, 0, -10}, {1, 1, 1}, true, "inside"},
        {{10, 0, -10}, {1, 1, 1}, true, "straddles the right edge"},
        {{13, 0, -10}, {1, 1, 1}, false, "right of the view"},
        {{0, 0, 5}, {1, 1, 1}, false, "behind the camera"},
        {{0, 0, -150}, {1, 1, 1}, false, "beyond far"},
    };
    for (const Case& c : cases)
    {
        ZazavEngine::Color colour = gizmo.GetStateColor({c.centre, c.extents}, vp);
        EXPECT_EQ(colour.g, c.green ? 1.0f : 0.0f) << c.what;
        EXPECT_EQ(colour.r, c.green ? 0.0f : 1.0f) << c.what;
    }
    // Centre and extents are equal, so the box runs from (0, 0, 0) to (2, 4, 6) and each
    // coordinate tells which side a corner is on. Corner 0 is left and top, corner 3 is right and
    // bottom, and corner 4 is on the far z side.
    gizmo.RefreshCorners({{1, 2, 3}, {1, 2, 3}});
    const auto& k = gizmo.GetCorners();
    EXPECT_EQ(k[0].x, 0);
    EXPECT_EQ(k[0].y, 4);
    EXPECT_EQ(k[0].z, 0);
    EXPECT_EQ(k[3].x, 2);
    EXPECT_EQ(k[3].y, 0);
    EXPECT_EQ(k[3].z, 0);
    EXPECT_EQ(k[4].z, 6);
    // The radius is the length of the extents: the root of 4 + 9 + 36 is 7.
    EXPECT_FLOAT_EQ(VisibilityGizmo::SphereRadius({{0, 0, 0}, {2, 3, 6}}), 7.0f);
}

struct AnimatorHost final : IFrameAnimatorHost
{
    std::vector<int32_t> frames;
    Vector3 position{7, 8, 9};
    // Not 1, so the reset to unit scale at the start of a run can be seen.
    Vector3 scale{2, 2, 2};
    void ShowFrame(int32_t i) override { frames.push_back(i); }
    void SetLocalPosition(const Vector3& p) override { position = p; }
    void SetLocalScale(const Vector3& s) override { scale = s; }
    Vector3 GetLocalPosition() override { return position; }
    // A fixed point in place of a random one makes the jittered position predictable.
    Vector3 InsideUnitSphere() override { return {0.5f, 0, 0}; }
};

TEST(PresentationComponentsTest, ANonLoopingRunShowsEachFrameThenPopsBelowFourPointEight)
{
    AnimatorHost host;
    FrameAnimator a;
    a.frameCount = 3;
    a.frameTime = 0.1f;
    a.popAtEnd = true;
    a.Awake(host);
    host.position = {0, 0, 0}; // moved by its parent meanwhile
    a.Start(host);
    // The local position it woke with, not a world one.
    EXPECT_EQ(host.position.x, 7);
    FrameAnimator::Run& run = a.Play(host);
    // Each pair is an absolute time and the number of frames shown by then. The first update shows
    // frame 0 at once, later ones follow 0.1 apart, and times in between show nothing new.
    std::vector<std::pair<float, size_t>> steps = {{0.0f, 1}, {0.05f, 1}, {0.1f, 2}, {0.2f, 3}, {0.25f, 3}};
    for (auto [t, shown] : steps)
    {
        a.Update(t);
        EXPECT_EQ(host.frames.size(), shown) << t;
    }
    EXPECT_EQ(host.scale.x, 1.0f); // reset when the run began
    float last = 0;
    // The third frame was shown at 0.2, so its time is up at 0.3 and the pop begins. Steps of
    // 0.0166 are about one frame at 60 per second.
    for (float t = 0.3f; t < 0.6f; t += 0.0166f)
    {
        a.Update(t);
        // Sampled only while the run is unfinished, so comparing it with the host afterwards
        // proves that the finishing step did not change the scale.
        if (!run.IsFinished())
            last = host.scale.x;
    }
    EXPECT_TRUE(run.IsFinished());
    EXPECT_EQ(host.frames, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_GT(last, 4.0f);
    EXPECT_LT(last, 4.8f);
    EXPECT_EQ(host.scale.x, last); // the last scale stays
}

TEST(PresentationComponentsTest, LoopingRunsWrapJitterAndTwoPlaysStepIndependently)
{
    AnimatorHost host;
    FrameAnimator a;
    a.frameCount = 3;
    a.frameTime = 0.1f;
    a.loop = true;
    a.jitter = true;
    a.Awake(host);
    a.Play(host);
    // The extra 0.001 keeps each time just past its frame boundary, so float rounding cannot hold
    // a frame back.
    for (int i = 0; i < 5; ++i)
        a.Update(0.1f * static_cast<float>(i) + 0.001f);
    EXPECT_EQ(host.frames, (std::vector<int32_t>{0, 1, 2, 0, 1}));
    // The offset is taken from the position at Awake each time: 7 + 1.5 = 8.5 after five frames.
    // Adding it to the current position would have drifted to 14.5.
    EXPECT_FLOAT_EQ(host.position.x, 7 + 0.5f * 3.0f);
    EXPECT_FALSE(a.GetRuns()[0]->IsFinished());

    AnimatorHost two;
    FrameAnimator b;
    b.frameCount = 3;
    b.frameTime = 0.1f;
    b.Play(two);
    b.Update(0.0f);
    // The second Play adds a run and leaves the first going. At 0.05 the new run shows its frame
    // 0; at 0.1 the first run moves to frame 1 while the new one waits for its own 0.1 to pass.
    b.Play(two);
    b.Update(0.05f);
    b.Update(0.1f);
    EXPECT_EQ(two.frames, (std::vector<int32_t>{0, 0, 1}));
}

struct FakeWebView final : IWebView
{
    std::vector<std::string> log;
    void SetMargins(int32_t l, int32_t t, int32_t r, int32_t b) override
    {
        log.push_back(std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b));
    }
    void LoadUrl(const std::string& url) override { log.push_back("load " + url); }
    void SetVisible(bool v) override { log.push_back(v ? "show" : "hide"); }
};

// Adds nothing to the shared world; it only gives these tests their own suite name.
class WebViewPanelTest : public game_test::GameTestWorld
{
};

TEST_F(WebViewPanelTest, MarginsComeFromTheWidgetsCornersAndTooFewCornersRaise)
{
    WebViewPanel panel;
    FakeWebView* view = nullptr;
    // The panel takes ownership of the view that the factory returns, so the test keeps a raw
    // pointer, usable only until OnDestroy.
    panel.Awake([&] {
        auto v = std::make_unique<FakeWebView>();
        view = v.get();
        return v;
    });
    // The corners have y pointing up, and the margins count inward from each screen edge: left 10,
    // top 480 - 220 = 260, right 320 - 110 = 210, bottom 20. Fractions are cut off, so 10.7 gives
    // 10.
    panel.FitToWidget({{10.7f, 20.2f, 0}, {10, 220, 0}, {110, 220, 0}, {110, 20, 0}}, 320, 480);
    panel.LoadUrl("http://127.0.0.1/news");
    panel.Show();
    panel.Hide();
    EXPECT_EQ(view->log, (std::vector<std::string>{"10 260 210 20", "load http://127.0.0.1/news", "show", "hide"}));
    // The right margin needs a corner after the second, so a list of two runs out of range.
    script::Object* e = game_test::Raised([&] { panel.FitToWidget({{0, 0, 0}, {1, 1, 0}}, 320, 480); });
    EXPECT_EQ(game_test::ClassNameOf(e), "System.IndexOutOfRangeException");
    panel.OnDestroy();
    EXPECT_EQ(panel.GetView(), nullptr);
}
} // namespace
