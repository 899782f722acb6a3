// The attachment set: collection unique by name, lookups, messages, the
// active id it mirrors and its snapshot pairs.
#include <gtest/gtest.h>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "tests/game/simulation/units/UnitTestWorld.h"

namespace
{
using namespace units_test;

// Keeps the last record it was handed, so a test can see both the setting and the clearing of the
// active attachment.
class Holder : public IActiveAttachmentHolder
{
public:
    void SetActiveAttachment(ActiveAttachment* record) override { held = record; }
    ActiveAttachment* held = nullptr;
};

class AttachmentTest : public UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        unit = MakeUnit("Hero");
        set = unit->GetAttachmentGroup();
        set->animationHolder = &holder;
    }
    // Makes a new object on each call, so two attachments may share a name.
    UnitAttachment* Attachment(const std::string& name)
    {
        auto* a = FakeUnitScene::Add<UnitAttachment>(FakeUnitScene::NewObject(name));
        return a;
    }
    Unit* unit = nullptr;
    AttachmentSet* set = nullptr;
    Holder holder;
};

TEST_F(AttachmentTest, CollectKeepsTheFirstOfOneNameAndFindsByName)
{
    UnitAttachment* sword = Attachment("Sword");
    UnitAttachment* twin = Attachment("Sword");
    UnitAttachment* cape = Attachment("Cape");
    set->CollectFrom(unit, {sword, twin, cape});
    EXPECT_EQ(set->GetAttachments(), (std::vector<UnitAttachment*>{sword, cape}));
    // Set-up runs before the check for a duplicate name, so the dropped twin carries the fighter's
    // id as well.
    EXPECT_EQ(twin->unitId, unit->GetTrackId()); // set up even when dropped
    EXPECT_EQ(set->Find("Cape"), cape);

    game_test::Log().clear();
    EXPECT_EQ(set->Find("Shield"), nullptr);
    // A failed lookup returns null and logs one warning, which names the missing attachment and
    // points to the fighter's object.
    ASSERT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(game_test::Log()[0].context, unit->get_gameObject());
    EXPECT_NE(game_test::Log()[0].text.find("Shield"), std::string::npos);
    set->Show("Shield", true, nullptr); // nothing but the warning
    EXPECT_EQ(game_test::CountLog(2), 2);
}

TEST_F(AttachmentTest, CollectWalksTheChildrenOfTheFighter)
{
    ZazavEngine::GameObject* prop = FakeUnitScene::Child(unit->get_gameObject(), "Lance");
    auto* lance = FakeUnitScene::Add<UnitAttachment>(prop);
    // Attachments are found on child objects, without being passed in as in CollectFrom.
    set->Collect(unit);
    EXPECT_EQ(set->GetAttachments(), (std::vector<UnitAttachment*>{lance}));
}

TEST_F(AttachmentTest, MessagesShowActivateAndHideAndMirrorTheActiveId)
{
    UnitAttachment* cape = Attachment("Cape");
    set->CollectFrom(unit, {cape});
    AttachmentShowMessage show;
    show.name = "Cape";
    // Showing also makes the attachment active. The record goes to the holder and its id into the
    // unit's frame state, and these have to agree.
    EXPECT_TRUE(set->HandleMessage(AttachmentSet::kShowMessage, &show));
    EXPECT_TRUE(cape->shown);
    ASSERT_NE(set->GetActive(), nullptr);
    EXPECT_EQ(holder.held, set->GetActive());
    EXPECT_EQ(unit->GetFrameState().visualRefId, set->GetActive()->get_SimId());

    AttachmentActivateMessage activate;
    activate.name = "Cape";
    EXPECT_TRUE(set->HandleMessage(AttachmentSet::kActivateMessage, &activate));
    EXPECT_TRUE(set->AnyEnabled());

    AttachmentHideMessage hide;
    hide.name = "Cape";
    // Hiding undoes all of it: the record and the holder become null and the mirrored id returns
    // to -1.
    EXPECT_TRUE(set->HandleMessage(AttachmentSet::kHideMessage, &hide));
    EXPECT_FALSE(cape->shown);
    EXPECT_EQ(set->GetActive(), nullptr);
    EXPECT_EQ(holder.held, nullptr);
    EXPECT_EQ(unit->GetFrameState().visualRefId, -1);

    // An unknown id is answered with false and its payload ignored. For a known id, a payload of
    // the wrong type throws just as null does.
    EXPECT_FALSE(set->HandleMessage(0x12345678u, &hide));
    EXPECT_THROW(set->HandleMessage(AttachmentSet::kShowMessage, &hide), NullReferenceError);
    EXPECT_THROW(set->HandleMessage(AttachmentSet::kHideMessage, nullptr), NullReferenceError);
}

TEST_F(AttachmentTest, CaptureWithoutActiveStores65535AndResetMinusOne)
{
    set->Capture();
    // The casts compare the low 16 bits, in which -1 and 65535 are the same.
    EXPECT_EQ(static_cast<uint16_t>(set->GetActiveId()), 65535);
    EXPECT_EQ(static_cast<uint16_t>(unit->GetFrameState().visualRefId), 65535);
    // Any value other than -1 would do; it shows that Reset overwrites the mirrored id too.
    unit->GetFrameState().visualRefId = 4;
    set->Reset();
    EXPECT_EQ(set->GetActiveId(), -1);
    EXPECT_EQ(unit->GetFrameState().visualRefId, -1);
}

TEST_F(AttachmentTest, SnapshotPairsRoundTripUnlessTheSwitchIsSet)
{
    UnitAttachment* a = Attachment("A");
    UnitAttachment* b = Attachment("B");
    set->CollectFrom(unit, {a, b});
    a->stateValue = 7;
    b->enabledFlag = true;
    MemoryStream stream(64);
    {
        GameBinaryWriter writer(stream);
        set->Write(writer);
    }
    // Ten bytes for two attachments, five for each pair of state value and flag.
    EXPECT_EQ(stream.Position(), 10u);
    // Both values are changed after writing, so the checks below pass only if Read restores them.
    a->stateValue = 0;
    b->enabledFlag = false;
    stream.SetPosition(0);
    {
        GameBinaryReader reader(stream);
        set->Read(reader);
    }
    EXPECT_EQ(a->stateValue, 7);
    EXPECT_TRUE(b->enabledFlag);

    // With the static switch on, Write leaves the stream empty. It is turned off again before the
    // check so that later tests get their snapshots.
    AttachmentSet::skipSnapshots = true;
    MemoryStream skipped(64);
    {
        GameBinaryWriter writer(skipped);
        set->Write(writer);
    }
    AttachmentSet::skipSnapshots = false;
    EXPECT_EQ(skipped.Position(), 0u);
}

} // namespace
