// KiteTools' sprite child over the fake scene (sliced only for a bordered
// record) and the system copy buffer behind the clipboard.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UISprite.h"

using namespace zz::ui;
using ZazavEngine::GameObject;

namespace
{
// The copy buffer holds UTF-16 with an explicit length. It and the write count sit at namespace
// scope because the two fake engine calls are lambdas without captures, which cannot reach fixture
// members.
std::u16string g_CopyBuffer;
int g_CopyWrites = 0;

class KiteToolsSpriteTest : public ui_test::LayoutWorld
{
protected:
    // Namespace variables outlive a single test, so both are reset here before the engine calls
    // are bound to them.
    void SetUp() override
    {
        LayoutWorld::SetUp();
        // The engine's copy buffer (no other suite binds it).
        g_CopyBuffer.clear();
        g_CopyWrites = 0;
        // The unary plus turns the captureless lambda into a plain function pointer. Adding a
        // capture to it would no longer compile.
        script::AddInternalCall("ZazavEngine.GUIUtility::get_systemCopyBuffer()", +[]() -> script::String* {
            return script::StringNewUTF16(g_CopyBuffer.data(), int32_t(g_CopyBuffer.size()));
        });
        script::AddInternalCall("ZazavEngine.GUIUtility::set_systemCopyBuffer(System.String)",
                                +[](script::String* s)
                                {
                                    // Every call counts, even one with empty text, so a copy that
                                    // was skipped can be told apart from one that stored nothing.
                                    ++g_CopyWrites;
                                    g_CopyBuffer.assign(script::StringChars(s), size_t(script::StringLength(s)));
                                });
    }
};

TEST_F(KiteToolsSpriteTest, ASpriteChildIsSlicedOnlyWhenItsRecordHasABorder)
{
    GameObject* parent = Scene::NewObject("Panel");
    Scene::layers[parent] = 3;
    UIAtlas* atlas = Scene::Add<UIAtlas>(Scene::NewObject("Atlas"));
    // The order matters: "plain" lands at index 0 and "framed" at index 1, which is the record
    // given a border below.
    for (const char* name : {"plain", "framed"})
    {
        UISpriteRecord* r = UISpriteRecord::New();
        keep.emplace_back(r);
        r->name = script::StringNew(name);
        r->SetRect(0, 0, 24, 24);
        atlas->get_spriteList()->Add(r);
    }
    atlas->get_spriteList()->buffer[1]->SetBorder(8, 8, 8, 8);
    // Only a found record with a border gives Sliced. The last row repeats the bordered record's
    // name without an atlas, so the name alone must not be enough.
    const struct
    {
        UIAtlas* atlas;
        const char* name;
        SpriteType type;
    } cases[] = {{atlas, "framed", SpriteType::Sliced}, {atlas, "plain", SpriteType::Simple},
                 {atlas, "missing", SpriteType::Simple}, {nullptr, "framed", SpriteType::Simple}};
    for (const auto& c : cases)
    {
        UISprite* s = KiteTools::AddSprite(parent, c.atlas, script::StringNew(c.name));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->get_type(), c.type) << c.name;
        EXPECT_EQ(s->get_atlas(), c.atlas);
        // The requested name is kept even if the atlas has no such record or there is no atlas at
        // all.
        EXPECT_EQ(game_test::Utf8(s->get_spriteName()), c.name);
        EXPECT_EQ(Scene::parents[Scene::transformOf[s]], Scene::transformOf[parent]);
        EXPECT_EQ(Scene::layers[s->get_gameObject()], 3);
        // The records are 24 wide, yet the sprite is 100 wide, so adding a sprite does not size it
        // to its record.
        EXPECT_EQ(s->get_width(), 100);
    }
}

TEST_F(KiteToolsSpriteTest, TheClipboardIsTheEngineCopyBufferAndEmptyCopiesNothing)
{
    EXPECT_EQ(game_test::Utf8(KiteTools::get_clipboard()), "");
    KiteTools::set_clipboard(script::StringNew("room 42"));
    EXPECT_EQ(game_test::Utf8(KiteTools::get_clipboard()), "room 42");
    KiteTools::set_clipboard(script::StringNew(""));
    KiteTools::set_clipboard(nullptr);
    // Only "room 42" reached the engine's setter. The empty and null copies stop before it, so the
    // text copied earlier survives.
    EXPECT_EQ(g_CopyWrites, 1);
    EXPECT_EQ(game_test::Utf8(KiteTools::get_clipboard()), "room 42");
}
} // namespace
