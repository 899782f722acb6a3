// The socket test panel and the variant browser over a recording layout GUI,
// a recording connection and a small fake scene.

#include <map>
#include <string>
#include <vector>

#include "game/tools/SocketTestPanel.h"
#include "game/tools/VariantBrowser.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;

// Drives the panel and the variant browser with fakes: a GUI that records the buttons drawn and
// reports one chosen index as pressed, a connection that logs its calls as text, and a scene that
// remembers what was activated or given a material. A test picks an index, runs OnGUI once and
// reads what the fakes hold. The fakes are handed over through static setters, so they must be set
// before the first OnGUI and unset before they go out of scope. A button's index counts from the
// last emptying of the captions, so they are emptied between passes.
class RecordingGui : public IPanelGui
{
public:
    void BeginVertical() override {}
    void EndVertical() override {}
    void BeginHorizontal() override {}
    void EndHorizontal() override {}
    bool Button(const std::string& caption, const LayoutOptions& options) override
    {
        captions.push_back(caption);
        heights.push_back(options.fixedHeight);
        // The caption is already stored, so size minus one is this button's own index: the third
        // button drawn compares with 2. The default of -1 matches no button.
        return pressed == static_cast<int>(captions.size()) - 1;
    }
    int32_t ScreenWidth() override { return 600; }
    int32_t ScreenHeight() override { return 1000; }

    int pressed = -1; // index of the button pressed this event
    std::vector<std::string> captions;
    std::vector<float> heights;
};

class RecordingTarget : public ISocketPanelTarget
{
public:
    std::string GetStateName() override { return state; }
    void Connect(const std::string& address, const std::string& channel, const std::string& extra,
                 bool flag) override
    {
        // One string holds a whole call, so the order of calls and their arguments compare
        // together; an empty extra leaves two bars side by side.
        calls.push_back(address + "|" + channel + "|" + extra + "|" + (flag ? "true" : "false"));
    }
    void Close() override { calls.push_back("close"); }

    std::string state = "Closed";
    std::vector<std::string> calls;
};

class PanelTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        SocketTestPanel::SetTarget(&target);
        SocketTestPanel::SetGui(&gui);
        panel = script::New<SocketTestPanel>();
        root.emplace_back(panel);
        panel->Start();
    }
    void TearDown() override
    {
        // The target and the GUI are members of this fixture and die with it, so the static
        // pointers must not outlast the test.
        SocketTestPanel::SetTarget(nullptr);
        SocketTestPanel::SetGui(nullptr);
        root.clear();
        GameTestWorld::TearDown();
    }
    void Press(int button)
    {
        // Button only appends, so captions left from the last pass would shift the indices and the
        // chosen button would not match.
        gui.captions.clear();
        gui.heights.clear();
        gui.pressed = button;
        panel->OnGUI();
    }

    RecordingGui gui;
    RecordingTarget target;
    SocketTestPanel* panel = nullptr;
    std::vector<script::Rooted<script::Object>> root;
};

TEST_F(PanelTest, SocketButtonsForwardTheirAddressesToTheConnection)
{
    Press(-1);
    ASSERT_EQ(gui.captions.size(), 6u);
    EXPECT_EQ(gui.captions[0], std::string(SocketTestPanel::kStatusLabel) + "Closed");
    for (float h : gui.heights)
        EXPECT_EQ(h, 333.0f);
    target.state = "Open";
    Press(0); // the status display does nothing
    EXPECT_EQ(gui.captions[0], std::string(SocketTestPanel::kStatusLabel) + "Open");
    EXPECT_TRUE(target.calls.empty());

    for (int button = 1; button <= 5; ++button)
        Press(button);
    const std::vector<std::string> expected = {
        "127.0.0.1:25003|debug||true", std::string("127.0.0.1") + SocketTestPanel::kAddressSuffix + "|debug||true",
        std::string(SocketTestPanel::kAddressPrefix) + "25003|debug||true", "127.0.0.1:25003|debug||false", "close"};
    EXPECT_EQ(target.calls, expected);
    panel->OnDestroy();
    EXPECT_EQ(target.calls.back(), "close");
}

class FakeVariantScene : public IVariantScene
{
public:
    struct Child
    {
        std::string name;
        bool renderer;
        int32_t material;
    };
    int32_t ChildCount() override { return static_cast<int32_t>(children.size()); }
    std::string ChildName(int32_t c) override { return children[c].name; }
    bool HasRenderer(int32_t c) override { return children[c].renderer; }
    int32_t SharedMaterial(int32_t c) override { return children[c].material; }
    // Switching off also leaves an entry, so a missing key means the child was not touched at all.
    void SetActive(int32_t c, bool a) override { active[c] = a; }
    void SetMaterial(int32_t c, int32_t m) override { materialSet[c] = m; }
    std::vector<int32_t> Active()
    {
        std::vector<int32_t> out;
        // The map walks in key order, so the result ascends and compares directly with a sorted
        // list.
        for (auto [c, a] : active)
            if (a)
                out.push_back(c);
        return out;
    }

    std::vector<Child> children;
    std::map<int32_t, bool> active;
    std::map<int32_t, int32_t> materialSet;
};

TEST_F(PanelTest, VariantsGroupByBaseNameAndWrapAround)
{
    FakeVariantScene scene;
    // Children 0, 2 and 4 reduce to "rock" and child 3 to "tree"; child 1 has no renderer and
    // joins no group.
    scene.children = {{"rock_red", true, 7}, {"light", false, -1}, {"rock_blue_lod1", true, 8}, {"tree", true, 9},
                      {"rock (clone)", true, 10}};
    VariantBrowser::SetScene(&scene);
    VariantBrowser::SetGui(&gui);
    auto* browser = script::New<VariantBrowser>();
    root.emplace_back(browser);
    browser->Scan();
    ASSERT_EQ(browser->groups.size(), 2u);
    EXPECT_EQ(browser->groups[0].key, "rock");
    EXPECT_EQ(browser->groups[0].items.size(), 3u);
    EXPECT_EQ(browser->groups[1].key, "tree");
    EXPECT_EQ(scene.Active(), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(scene.active.count(1), 0u); // no renderer: never touched

    // Buttons per row: previous, key, next; group 0 first.
    gui.pressed = 0; // previous on the first shows the last
    browser->OnGUI();
    // Stepping back from item 0 of three wraps to item 2, child 4; the tree group keeps child 3.
    EXPECT_EQ(scene.Active(), (std::vector<int32_t>{3, 4}));
    gui.captions.clear();
    gui.pressed = 2; // next on the last shows the first
    browser->OnGUI();
    EXPECT_EQ(scene.Active(), (std::vector<int32_t>{0, 3}));
    gui.captions.clear();
    gui.pressed = 1; // scanned without materials: nothing changes
    browser->OnGUI();
    EXPECT_TRUE(scene.materialSet.empty());

    browser->Clear();
    browser->ScanWithMaterials();
    gui.captions.clear();
    // The first row takes indices 0 to 2, so the second row's key is 3 + 1 = 4; it sets child 3 to
    // its own shared material, 9.
    gui.pressed = 4; // the key button of the second group
    browser->OnGUI();
    EXPECT_EQ(scene.materialSet, (std::map<int32_t, int32_t>{{3, 9}}));
    VariantBrowser::SetScene(nullptr);
    VariantBrowser::SetGui(nullptr);
}
} // namespace
