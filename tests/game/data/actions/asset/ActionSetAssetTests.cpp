// ActionSetAsset in the game's image, read by the cache through the
// engine's Object and TextAsset bindings (faked: no engine runs here).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine-api/CommonClasses.h"
#include "game/data/actions/ActionNumbering.h"
#include "game/data/actions/ActionSetCache.h"
#include "game/data/actions/shape/ActionShapeData.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/shared/GameTestWorld.h"

using namespace zz::game;

namespace
{
// Only the address is used. Any non-null native pointer makes a script object count as alive, so
// all live fakes can share this one.
int g_Alive = 0;
// Keyed by object address. The fakes look up with operator[], so an object nobody registered
// answers with an empty string or no bytes.
std::map<script::Object*, std::string> g_Names, g_Texts;
std::map<script::Object*, std::vector<uint8_t>> g_Bytes;
// Counts get_text calls, which is how a cache hit is told apart from a second load.
int g_TextReads = 0;

script::String* FakeName(ZazavEngine::Object* o)
{
    return script::StringNew(g_Names[o].c_str());
}
script::String* FakeText(ZazavEngine::TextAsset* t)
{
    ++g_TextReads;
    return script::StringNew(g_Texts[t].c_str());
}
// Builds a new script array and copies byte by byte, so the caller never holds the map's own
// storage.
script::ArrayOf<uint8_t> FakeBytes(ZazavEngine::TextAsset* t)
{
    const std::vector<uint8_t>& b = g_Bytes[t];
    auto a = script::ArrayOf<uint8_t>::New(static_cast<int32_t>(b.size()));
    for (size_t i = 0; i < b.size(); ++i)
        a[static_cast<int32_t>(i)] = b[i];
    return a;
}

class ActionSetAssetTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        script::AddInternalCall("ZazavEngine.Object::get_name", &FakeName);
        script::AddInternalCall("ZazavEngine.TextAsset::get_text", &FakeText);
        script::AddInternalCall("ZazavEngine.TextAsset::get_bytes", &FakeBytes);
        // These maps outlive a test, and a new object could land on an old address, so stale
        // entries are dropped before each one.
        g_Names.clear();
        g_Texts.clear();
        g_Bytes.clear();
        g_TextReads = 0;
    }
    void TearDown() override
    {
        // The cache is a singleton. It is emptied before the base class tears its world down, so
        // no set is carried into the next test.
        ActionSetCache::Instance().Clear();
        GameTestWorld::TearDown();
    }
    // Makes an object that passes for alive and has a name. Tests set m_NativePtr back to null to
    // play a destroyed one.
    template <class T> T* Live(const char* name)
    {
        T* o = script::New<T>();
        o->m_NativePtr = &g_Alive;
        g_Names[o] = name;
        return o;
    }
    ZazavEngine::TextAsset* Script(const char* text)
    {
        auto* t = Live<ZazavEngine::TextAsset>("script");
        g_Texts[t] = text;
        return t;
    }
};
} // namespace

TEST_F(ActionSetAssetTest, IsAScriptableObjectOfTheGameImage)
{
    script::Class* klass = GameClass("ActionSetAsset");
    ASSERT_NE(klass, nullptr);
    EXPECT_TRUE(script::ClassIsSubclassOf(klass, script::ClassOf<ZazavEngine::ScriptableObject>(), false));
    for (const char* field : {"ShapeBytes", "ScriptA", "ScriptB", "ScriptC"})
        EXPECT_NE(script::ClassGetFieldFromName(klass, field), nullptr) << field;
}

TEST_F(ActionSetAssetTest, CacheReadsTheLiveTextAssets)
{
    auto* asset = Live<ActionSetAsset>("Hero_Actions");
    asset->ScriptA = Script("==actions==\n[punch]\n@Hit 2\n");
    asset->ScriptB = Script("==selflinks==\n[punch]\nTrigger punch\n");
    // A destroyed text asset counts as absent.
    asset->ScriptC = Script("==actions==\n[never]\n");
    asset->ScriptC->m_NativePtr = nullptr;
    ActionShapeData shape;
    shape.Names = {u"body"};
    asset->ShapeBytes = Live<ZazavEngine::TextAsset>("shape");
    g_Bytes[asset->ShapeBytes] = shape.ToBytes();

    auto set = ActionSetCache::Instance().GetOrLoad(asset);
    ASSERT_NE(set, nullptr);
    // The set's name is the asset's name without the _Actions ending.
    EXPECT_EQ(*set->Name, u"Hero");
    EXPECT_EQ(set->Actions().size(), 1u);
    // The trigger comes from ScriptB and the action from ScriptA, so this holds only if both texts
    // end up in one set and the link between them is resolved.
    EXPECT_EQ(set->FindTrigger(u"punch")->GetTarget(), set->FindAction(u"punch"));
    ASSERT_NE(set->GetShapeData(), nullptr);
    EXPECT_EQ(set->GetShapeData()->Names, std::vector<Text>{u"body"});
    // One read each for ScriptA and ScriptB. The destroyed ScriptC is not read, and the shape goes
    // through get_bytes, which is not counted.
    EXPECT_EQ(g_TextReads, 2);
    // A hit reads no text again.
    EXPECT_EQ(ActionSetCache::Instance().GetOrLoad(asset), set);
    EXPECT_EQ(g_TextReads, 2);
}

TEST_F(ActionSetAssetTest, NullAndDestroyedAssets)
{
    // A null pointer throws, while a destroyed asset gives a null set and leaves no entry behind
    // in the cache.
    EXPECT_THROW(ActionSetCache::Instance().GetOrLoad(static_cast<ActionSetAsset*>(nullptr)), NullReferenceError);
    auto* asset = Live<ActionSetAsset>("Gone_Actions");
    asset->m_NativePtr = nullptr;
    EXPECT_EQ(ActionSetCache::Instance().GetOrLoad(asset), nullptr);
    EXPECT_TRUE(ActionSetCache::Instance().Sets().empty());
}
