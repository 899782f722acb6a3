// The gauge over its shared pool: clamping arithmetic, the queries, the
// warnings, the pool's snapshot block and the twelve-gauge limit.
#include <cstring>
#include <functional>

#include "game/network/encoding/GameBinary.h"
#include "game/scene/Gauge.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;

class GaugeTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        // Handles and pool are static. Each test starts again at handle 0 over a pool of zeros, so
        // slots and values don't depend on the tests before it.
        Gauge::ResetHandles();
        Gauge::Pool().fill(0);
    }
    // A fresh gauge at value of max, set raw.
    Gauge Make(int32_t value, int32_t max)
    {
        Gauge g;
        g.Allocate();
        // The raw setters skip clamping and warnings, which allows starting states such as 7 of 0.
        // The returned copy keeps the handle and so reads the same pool slots.
        g.SetMaxRaw(max);
        g.SetValueRaw(value);
        return g;
    }
    // Keeps only the log entries of type 2, in the order they were raised.
    std::vector<std::string> Warnings()
    {
        std::vector<std::string> out;
        for (const auto& e : game_test::Log())
            if (e.type == 2)
                out.push_back(e.text);
        return out;
    }
};

TEST_F(GaugeTest, ClampingOperationsKeepTheValueWithinTheMaximum)
{
    struct Case
    {
        const char* name;
        int32_t value, max;
        std::function<void(Gauge&)> op;
        int32_t wantValue, wantMax;
    };
    // SetMax moves the value up by as much as the maximum grows: 90 of 100 with a new maximum of
    // 120 gives 110. A lower maximum only cuts what lies above it. SetMaxScaled keeps the
    // proportion and drops the fraction: 1 of 3 scaled to 50 is 16.67, so 16, and an old maximum
    // of 0 gives 0 instead of a division by zero.
    const Case cases[] = {
        {"Init above max", 0, 0, [](Gauge& g) { g.Init(100, 150); }, 100, 100},
        {"Init below 0", 0, 0, [](Gauge& g) { g.Init(100, -5); }, 0, 100},
        {"Add below 0", 10, 100, [](Gauge& g) { g.Add(-30); }, 0, 100},
        {"Add past max", 90, 100, [](Gauge& g) { g.Add(30); }, 100, 100},
        {"Set past max", 5, 100, [](Gauge& g) { g.Set(150); }, 100, 100},
        {"Set below 0", 5, 100, [](Gauge& g) { g.Set(-1); }, 0, 100},
        {"SetMax grows the value", 90, 100, [](Gauge& g) { g.SetMax(120); }, 110, 120},
        {"SetMax cuts the value", 90, 100, [](Gauge& g) { g.SetMax(80); }, 80, 80},
        {"SetMax keeps the value", 50, 100, [](Gauge& g) { g.SetMax(95); }, 50, 95},
        {"SetMaxScaled", 30, 100, [](Gauge& g) { g.SetMaxScaled(50); }, 15, 50},
        {"SetMaxScaled truncates", 1, 3, [](Gauge& g) { g.SetMaxScaled(50); }, 16, 50},
        {"SetMaxScaled of max 0", 7, 0, [](Gauge& g) { g.SetMaxScaled(50); }, 0, 50},
        {"Fill", 3, 40, [](Gauge& g) { g.Fill(); }, 40, 40},
        {"Clear", 3, 40, [](Gauge& g) { g.Clear(); }, 0, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The table has 14 cases, more than the twelve gauges the pool holds. Without this reset
        // the last ones would find no slot and raise the warnings that the final check rules out.
        Gauge::ResetHandles();
        Gauge g = Make(c.value, c.max);
        c.op(g);
        EXPECT_EQ(g.GetValue(), c.wantValue);
        EXPECT_EQ(g.GetMax(), c.wantMax);
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(GaugeTest, QueriesRoundAndTruncateAsSpecified)
{
    // The percentage rounds up: 1 of 3 is 33.3 and gives 34, and 1 of 300 gives 1, so a gauge that
    // holds anything never shows 0.
    EXPECT_EQ(Make(1, 3).GetPercent(), 34);
    Gauge::ResetHandles();
    EXPECT_EQ(Make(1, 300).GetPercent(), 1);
    Gauge::ResetHandles();
    EXPECT_EQ(Make(300, 300).GetPercent(), 100);
    Gauge::ResetHandles();
    Gauge empty = Make(0, 0);
    EXPECT_EQ(empty.GetPercent(), 0);
    EXPECT_EQ(empty.GetRatio(), 0.0f);
    // With a maximum of 0 the gauge counts as empty and full at once, and neither query divides by
    // zero.
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.IsFull());
    Gauge::ResetHandles();
    Gauge g = Make(30, 100);
    EXPECT_EQ(g.GetRatio(), 0.3f);
    // The second argument picks the base. For 30 of 100, kind 1 takes 50 percent of the missing
    // 70, which is 35, and kind 2 takes it of the value 30, which is 15.
    EXPECT_EQ(g.PercentOf(50, 1), 35);
    EXPECT_EQ(g.PercentOf(50, 2), 15);
    EXPECT_EQ(g.PercentOf(50, 3), 50);
    EXPECT_EQ(g.PercentOf(50, 4), 50);
    EXPECT_EQ(g.PercentOf(50, 0), 50);
    EXPECT_FALSE(g.IsEmpty());
    EXPECT_FALSE(g.IsFull());
    g.SetValueRaw(1);
    // -150 percent of 1 is -1.5, which becomes -1 and not -2.
    EXPECT_EQ(g.PercentOf(-150, 2), -1); // truncated toward zero
}

TEST_F(GaugeTest, ANonPositiveMaximumWarnsAndChangesNothing)
{
    Gauge g = Make(40, 50);
    g.Init(0, 5);
    g.SetMax(-7);
    g.SetMaxScaled(0);
    EXPECT_EQ(g.GetValue(), 40);
    EXPECT_EQ(g.GetMax(), 50);
    std::vector<std::string> w = Warnings();
    // One warning for each refused call, in call order, so the entries at 1 and 2 belong to
    // SetMax(-7) and SetMaxScaled(0).
    ASSERT_EQ(w.size(), 3u);
    EXPECT_NE(w[1].find("-7"), std::string::npos);
    EXPECT_NE(w[2].find('0'), std::string::npos);
}

TEST_F(GaugeTest, ThePoolTravelsAsOneLittleEndianBlock)
{
    Gauge a, b;
    a.Allocate();
    b.Allocate();
    a.Init(100, 40);
    b.Init(7, 3);
    // The pool is 24 numbers of four bytes, 96 in all. The four spare bytes on each side show that
    // the block starts at the stream's current position and ends exactly at 100.
    MemoryStream stream(4 + 96 + 4);
    stream.SetPosition(4);
    GameBinaryWriter writer(stream);
    Gauge::WritePool(writer);
    EXPECT_EQ(stream.Position(), 100u);
    const uint8_t* bytes = stream.GetBuffer() + 4;
    EXPECT_EQ(bytes[0], 40); // a's value, low byte first
    EXPECT_EQ(bytes[4], 3);
    // The twelve values come first and the twelve maxima after them, so a gauge with handle h has
    // its maximum at slot 12 + h.
    EXPECT_EQ(bytes[12 * 4], 100); // a's maximum at slot 12
    EXPECT_EQ(bytes[13 * 4], 7);

    // A value, a maximum and a slot no gauge uses are spoiled, to show that reading restores the
    // whole pool and not just the allocated gauges.
    a.Add(-40);
    b.SetMaxRaw(-9);
    Gauge::Pool()[23] = 5;
    stream.SetPosition(4);
    GameBinaryReader reader(stream);
    Gauge::ReadPool(reader);
    EXPECT_EQ(stream.Position(), 100u);
    EXPECT_EQ(a.GetValue(), 40);
    EXPECT_EQ(b.GetMax(), 7);
    EXPECT_EQ(Gauge::Pool()[23], 0);
    // The handle counter is not part of the block: it still stands at 2 after the read.
    EXPECT_EQ(Gauge::GetNextHandle(), 2);

    // A short stream is refused before anything is copied.
    MemoryStream shortStream(95);
    GameBinaryReader shortReader(shortStream);
    EXPECT_THROW(Gauge::ReadPool(shortReader), IndexOutOfRangeError);
    EXPECT_EQ(a.GetValue(), 40);
}

TEST_F(GaugeTest, HandlesRestartAfterTheReset)
{
    Gauge a, b;
    a.Allocate();
    b.Allocate();
    EXPECT_EQ(b.GetHandle(), 1);
    Gauge::ResetHandles();
    Gauge c;
    c.Allocate();
    // The new gauge gets handle 0 again, the slot that `a` was given before the reset.
    EXPECT_EQ(c.GetHandle(), 0);
}

TEST_F(GaugeTest, AReLayoutKeepsWhatEachGaugeHeldWhateverTakesItsOldSlot)
{
    // Two teams of two, filled, then laid out again with a fresh gauge in
    // front of each team: every old slot goes to another gauge.
    Gauge a1, a2, b1, b2;
    for (Gauge* g : {&a1, &a2, &b1, &b2})
        g->Allocate();
    a1.Init(1000, 1000);
    a2.Init(50, 7);
    b1.Init(900, 900);
    b2.Init(60, 0);
    // The four gauges still know their old handles, 0 to 3, but the counter starts again. meterA
    // now takes a1's slot, a1 takes a2's, a2 takes b1's, meterB takes b2's, and b1 and b2 move on
    // to 4 and 5.
    Gauge::ResetHandles();
    Gauge meterA, meterB;
    meterA.Allocate();
    meterA.Init(10, 0);
    a1.Allocate();
    a2.Allocate();
    meterB.Allocate();
    meterB.Init(10, 0);
    b1.Allocate();
    b2.Allocate();
    EXPECT_EQ(b2.GetHandle(), 5);
    struct Case
    {
        const Gauge* gauge;
        int32_t value, max;
    };
    // Each gauge must show its own old numbers, although its slot was overwritten before it was
    // allocated again; a2, for example, keeps 7 of 50.
    for (Case c : {Case{&a1, 1000, 1000}, Case{&a2, 7, 50}, Case{&b1, 900, 900}, Case{&b2, 0, 60},
                   Case{&meterA, 0, 10}, Case{&meterB, 0, 10}})
    {
        EXPECT_EQ(c.gauge->GetValue(), c.value) << c.gauge->GetHandle();
        EXPECT_EQ(c.gauge->GetMax(), c.max) << c.gauge->GetHandle();
    }
    // Within one layout a second allocation takes its new slot as it is.
    Gauge::Pool().fill(0);
    a1.Allocate();
    EXPECT_EQ(a1.GetMax(), 0);
}

TEST_F(GaugeTest, AGaugePastTheTwelfthTouchesNoOtherGaugesMaximum)
{
    // The thirteenth gauge gets handle 12. Its value slot would be 12, which is the first gauge's
    // maximum, and its maximum slot would be 24, one past the end of the pool.
    std::vector<Gauge> gauges(13);
    for (Gauge& g : gauges)
        g.Allocate();
    ASSERT_EQ(Warnings().size(), 1u); // the 13th allocation
    for (int i = 0; i < 12; ++i)
        gauges[static_cast<size_t>(i)].Init(100 + i, 50);
    Gauge& extra = gauges[12];
    extra.Init(30, 20);
    std::vector<std::string> w = Warnings();
    ASSERT_EQ(w.size(), 2u);
    // limit, next handle, this handle, pool length, in this order
    EXPECT_NE(w[1].find("12"), std::string::npos);
    // The next handle 13 has to appear before the pool length 24.
    EXPECT_LT(w[1].find("13"), w[1].find("24"));
    // None of these calls may write for a gauge without a slot. A single one getting through would
    // change the first gauge's maximum of 100.
    extra.SetValueRaw(-1);
    extra.Clear();
    extra.Fill();
    extra.Add(5);
    extra.SetMax(60);
    extra.SetMaxRaw(77);
    EXPECT_EQ(gauges[0].GetMax(), 100); // slot 12, the extra gauge's value slot
    EXPECT_EQ(extra.GetValue(), 0);
    EXPECT_EQ(extra.GetMax(), 0);
    EXPECT_EQ(extra.GetPercent(), 0);
    EXPECT_EQ(extra.PercentOf(50, 4), 0);
    // A gauge without a slot does not report itself as empty, although its value reads as 0.
    EXPECT_FALSE(extra.IsEmpty());
}

} // namespace
