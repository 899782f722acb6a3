// The sample character's action set as the running game finds it: the
// sample folder written by the tool, the shell booted on it headless, the
// asset loaded by resource path and turned into an action set by the cache.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine-api/EngineApi.h"
#include "engine-api/Resources.h"
#include "game/data/actions/ActionSetCache.h"
#include "game/data/actions/shape/ActionShapeData.h"
#include "game/image/GameImage.h"
#include "game/sample/SampleGame.h"
#include "platform/ios/HostApplication.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"
#include "tools/sample-data/SampleActions.h"
#include "tools/sample-data/SampleData.h"

using namespace zz::game;

namespace
{
// Narrows each UTF-16 unit to one char, which is right for ASCII only. The set name compared below
// is plain ASCII.
std::string U8(const Text& t)
{
    return std::string(t.begin(), t.end());
}

class SampleActionSet : public testing::Test
{
protected:
    void SetUp() override
    {
        // The app folder has to exist before the sample writer puts its Data folder inside. The
        // quotes keep a path with spaces in one piece.
        ASSERT_EQ(std::system(("mkdir -p '" + m_Sandbox.File("Zazav.app") + "'").c_str()), 0);
        SampleDataOptions options;
        // The action set is asked for explicitly; the test below loads it by its resource path.
        options.actionSet = true;
        ChildResult written = WriteSampleInChild(m_Sandbox.File("Zazav.app/Data"), options);
        ASSERT_EQ(written.status, 0) << written.output;
    }
    // A member of the fixture, so it is built before SetUp runs and each test gets its own
    // instance.
    ScratchFolder m_Sandbox{"zz-sample-actions"};
};
} // namespace

TEST_F(SampleActionSet, LoadsInTheHeadlessBoot)
{
    // Booting the shell sets up process-wide state, so it runs in a child. A failed check there
    // reaches this process through the status and output tested at the end.
    ChildResult r = RunInChild(
        [&]
        {
            // The images are registered before the boot, because loading the asset needs the
            // ActionSetAsset class from the game image.
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            AddGameImageRegistrar();
            BootShellInChild(m_Sandbox.Path(), 4);
            ZazavEngine::Object* loaded = ZazavEngine::Resources::Load(script::StringNew(kSampleActionSetResourcePath));
            CHILD_CHECK(loaded != nullptr);
            // Compares class identity with the class looked up in the game image. The static_cast
            // that follows does no check of its own and depends on this.
            CHILD_CHECK(script::ObjectGetClass(loaded) ==
                        script::ClassFromName(script::AssemblyOpen(script::DomainGet(), kGameImageFileName), "",
                                              "ActionSetAsset"));
            auto* asset = static_cast<ActionSetAsset*>(loaded);
            // Asks the engine's own conversion to bool, which covers more than a null pointer
            // test: a destroyed object also counts as false.
            CHILD_CHECK(ZazavEngine::Object::op_Implicit(asset->ScriptA));
            CHILD_CHECK(ZazavEngine::Object::op_Implicit(asset->ScriptC));
            auto set = ActionSetCache::Instance().GetOrLoad(asset);
            CHILD_CHECK(set != nullptr);
            CHILD_CHECK(U8(*set->Name) == "SampleFighter");
            // The cache files the set under the full asset name, while the set's own Name has lost
            // the _Actions ending.
            CHILD_CHECK(ActionSetCache::Instance().Sets().count(u"SampleFighter_Actions") == 1);
            CHILD_CHECK(set->Actions().size() == 5);
            // Texts A, B and C all reached the set.
            ActionDef* kick = set->FindAction(u"kick");
            CHILD_CHECK(kick != nullptr && kick->Events().size() == 3);
            // A tick of 12 in text A arrives as 24, while a 14 in text C arrives as 14. Having
            // both in one action shows that the rule is applied per text, not per action.
            CHILD_CHECK(kick->Events().back().Tick == 24); // text A's ticks are doubled
            CHILD_CHECK(kick->Events()[1].Tick == 14);     // text C's are final
            CHILD_CHECK(set->FindTrigger(u"punch") != nullptr &&
                        set->FindTrigger(u"punch")->GetTarget() == set->FindAction(u"punch"));
            // Four of the five actions are members of this group.
            CHILD_CHECK(set->FindGroup(u"ground")->Members().size() == 4);
            CHILD_CHECK(!set->FindGroup(u"defence")->Flag);
            CHILD_CHECK(set->FindAction(u"walk")->FlagB);
            // The link to launch is still listed by name among the pending ones after loading.
            CHILD_CHECK(set->FindAction(u"punch")->PendingLinks().count(u"launch") == 1);
            CHILD_CHECK(set->ActionParameters().size() == 2 && set->ActionTags().size() == 2);
            // The shape file, as the game's reader sees it.
            CHILD_CHECK(set->GetShapeData() != nullptr);
            CHILD_CHECK(set->GetShapeData()->Names.size() == 3 && set->GetShapeData()->Tracks.size() == 2);
            // Boxes is optional, and a frame without them must read as absent, which is not the
            // same as an empty list. The other track covers the case where they are present.
            CHILD_CHECK(!set->GetShapeData()->Tracks[0].Frames[0].Boxes.has_value());
            CHILD_CHECK(set->GetShapeData()->Tracks[1].Frames[0].Boxes->size() == 2);
            // Shuts the shell down in the normal way before the child ends. The 0 returned next is
            // the status the parent expects.
            UIApplication::sharedApplication().SendWillTerminate();
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}
