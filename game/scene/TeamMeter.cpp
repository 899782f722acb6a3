/*
 * Refills a team's meter in hundredths of a point, with whole points in one gauge and the
 * remainder in a second. On a tick the active MeterPhase computes a gain from its curve and writes
 * the remainder itself; TeamMeter then adds the gain to the meter gauge and picks the phase for
 * the next tick from its units' action kinds. The three phases share both gauges, so a spend or
 * bonus from outside the tick makes the active phase Recompute its curve from the new level. Reset
 * allocates both gauges and sets their ranges.
 */
#include "game/scene/TeamMeter.h"

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/TeamLink.h"
#include "game/simulation/kernel/FixedMath.h"

namespace zz::game
{
namespace
{
using fixed_detail::AddWrap;
using fixed_detail::DivSafe;
using fixed_detail::MulWrap;
using fixed_detail::SubWrap;

// Sixty ticks per 100 hundredths, truncated: 250 gives 15000 / 100 = 150 ticks, and 1 gives 0.
int32_t ToTicks(int32_t hundredths)
{
    return MulWrap(hundredths, 60) / 100;
}

// The quotient of a 64-bit product; 0 for a zero divisor. Within a curve's
// range (0 < i < n) it fits 32 bits.
Fixed Quotient(int64_t product, int64_t divisor)
{
    if (divisor == 0)
        return Fixed();
    return Fixed::FromInt(static_cast<int32_t>(product / divisor));
}

Fixed Linear(int32_t i, int32_t n, int32_t total)
{
    // Tested before i >= n, so a curve without steps gives 0 at step 0 rather than the total.
    if (i <= 0)
        return Fixed();
    if (i >= n)
        return Fixed::FromInt(total);
    return Quotient(int64_t{i} * total, n);
}

// total * (i/n)^2, slow at first: step 3 of 10 toward 1000 gives 9 * 1000 / 100 = 90, where the
// linear curve gives 300.
Fixed EaseIn(int32_t i, int32_t n, int32_t total)
{
    if (i <= 0)
        return Fixed();
    if (i >= n)
        return Fixed::FromInt(total);
    return Quotient(int64_t{i} * i * total, int64_t{n} * n);
}

// total * (2i/n - (i/n)^2), fast at first: step 3 of 10 toward 1000 gives (60 - 9) * 1000 / 100 =
// 510.
Fixed EaseOut(int32_t i, int32_t n, int32_t total)
{
    if (i <= 0)
        return Fixed();
    if (i >= n)
        return Fixed::FromInt(total);
    return Quotient((2 * int64_t{i} * n - int64_t{i} * i) * total, int64_t{n} * n);
}

// The tick's dispatch: the same curves as the shared delegates, called directly.
Fixed CurveOf(int32_t curveType, int32_t i, int32_t n, int32_t total)
{
    // Has to agree with the table in GetCurve; a new curve type needs an entry in both.
    switch (curveType)
    {
    case 1:
        return EaseIn(i, n, total);
    case 2:
        return EaseOut(i, n, total);
    default:
        return Linear(i, n, total);
    }
}

void Indent(std::string& text, int32_t depth)
{
    text.append(static_cast<size_t>(depth > 0 ? depth * 2 : 0), ' ');
}
} // namespace

const int32_t MeterPhaseState::Size = static_cast<int32_t>(sizeof(MeterPhaseState));

// ---- MeterPhase ----

MeterPhase::MeterPhase(const MeterPhaseRow& row, GaugeView view, Gauge* fraction)
    : phaseId(row.get_Slot()), priority(row.get_Value1()), curveType(row.get_Value2()),
      delayTicks(ToTicks(row.get_Duration1())), rampTicks(ToTicks(row.get_Duration2())),
      fillTicks(ToTicks(row.get_Duration3())), meterView(view), fractionGauge(fraction)
{
}

// Loads the countdown that belongs to the mode; other modes keep the old ticksLeft. Unlike Begin
// it neither skips a zero length nor recomputes the fill.
void MeterPhase::SetMode(int32_t m)
{
    if (m == 1)
        state.ticksLeft = rampTicks;
    else if (m == 0)
        state.ticksLeft = delayTicks;
    state.mode = m;
}

// True on the last tick of the wait: from 3 it sees 3, 2, 1 and reports true on the third call, so
// a length of N lasts N ticks.
bool MeterPhase::CountDown()
{
    int32_t old = state.ticksLeft;
    state.ticksLeft = SubWrap(old, 1);
    return old < 2;
}

// The level in hundredths at the last Recompute, from which the curve climbs: capacity 1000 with
// fillAmount 59975 gives 100000 - 59975 = 40025, or 400 points and 25 hundredths.
int32_t MeterPhase::GetFillBase() const
{
    return SubWrap(MulWrap(meterView.GetMax(), 100), state.fillAmount);
}

// Enters the first stage with a length other than zero, then recomputes so that the curve starts
// from the present gauges and not from those of an earlier run.
void MeterPhase::Begin()
{
    if (delayTicks != 0)
    {
        state.ticksLeft = delayTicks;
        state.mode = 0;
    }
    else if (rampTicks != 0)
    {
        state.ticksLeft = rampTicks;
        state.mode = 1;
    }
    else
    {
        state.mode = 2;
    }
    Recompute();
}

void MeterPhase::Recompute()
{
    if (fractionGauge == nullptr)
        throw NullReferenceError("MeterPhase: no fraction gauge");
    int32_t maximum = meterView.GetMax();
    int32_t value = meterView.GetValue();
    state.step = 0;
    state.fillAmount = SubWrap(MulWrap(SubWrap(maximum, value), 100), fractionGauge->GetValue());
    // fillTicks is the time for a whole capacity, and a partly full meter takes its share: 50000
    // hundredths missing of 1000 points at 600 ticks gives 30000000 / 1000 / 100 = 300 steps.
    state.stepCount = DivSafe(DivSafe(MulWrap(state.fillAmount, fillTicks), maximum), 100);
}

void MeterPhase::Tick()
{
    switch (state.mode)
    {
    case 0:
        // TeamMeter::Tick adds gain on every tick, so it has to be cleared while the phase waits.
        state.gain = 0;
        progress = 0.0f;
        if (CountDown())
        {
            if (rampTicks != 0)
            {
                state.ticksLeft = rampTicks;
                state.mode = 1;
            }
            else
            {
                state.mode = 2;
            }
        }
        return;
    // Ramp and steady fill alike; the ramp differs in its countdown and in how TrySwitchPhase
    // treats it.
    case 1:
    case 2:
        // Runs down from 1 during the ramp and is 0 once steady.
        progress = rampTicks != 0 ? static_cast<float>(state.ticksLeft) / static_cast<float>(rampTicks) : 0.0f;
        if (state.step < state.stepCount)
        {
            state.step = AddWrap(state.step, 1);
            // t is the target level, not an increment, so truncation does not add up over the
            // steps. With 50000 missing of 1000 points and 300 linear steps, step 1 gives c = 166
            // and t = 50166: gain 501 - 500 = 1, remainder 66. Step 2 gives t = 50333: gain 2,
            // remainder 33.
            int32_t c = CurveOf(curveType, state.step, state.stepCount, state.fillAmount).raw / 100;
            int32_t t = AddWrap(c, GetFillBase());
            state.gain = SubWrap(t / 100, meterView.GetValue());
            if (fractionGauge == nullptr)
                throw NullReferenceError("MeterPhase: no fraction gauge");
            // The remainder is stored now, the whole points when TeamMeter adds gain; both must
            // happen in the same tick or the gauges disagree about the level.
            fractionGauge->Set(t % 100);
        }
        else
        {
            // Without this the last step's gain would be added again on each later tick.
            state.gain = 0;
        }
        if (state.mode == 1 && CountDown())
            state.mode = 2;
        return;
    default:
        return;
    }
}

void MeterPhase::WriteState(GameBinaryWriter& writer) const
{
    // Row settings and progress are not part of the image; progress is worked out again by the
    // next Tick in a known mode.
    writer.WriteRaw(state);
}

void MeterPhase::ReadState(GameBinaryReader& reader)
{
    reader.ReadRaw(state);
}

void MeterPhase::AppendStateText(std::string& text, int32_t depth) const
{
    Indent(text, depth);
    text += "phase " + std::to_string(phaseId) + ": ";
    switch (state.mode)
    {
    case 0:
        // Prints elapsed ticks, not remaining ones: a delay of 30 with 20 left shows 10/30.
        text += "delay " + std::to_string(SubWrap(delayTicks, state.ticksLeft)) + "/" + std::to_string(delayTicks);
        break;
    case 1:
        text += "ramp " + std::to_string(SubWrap(rampTicks, state.ticksLeft)) + "/" + std::to_string(rampTicks);
        break;
    case 2:
        text += "steady";
        break;
    default:
        text += "unknown mode";
        break;
    }
    text += ", fill " + std::to_string(state.fillAmount) + " step " + std::to_string(state.step) + "/" +
            std::to_string(state.stepCount) + "\n";
}

MeterCurve MeterPhase::GetCurve(int32_t curveType)
{
    // One delegate per type, made on first use and shared by every phase.
    static const MeterCurve curves[4] = {&LinearCurve, &EaseInCurve, &EaseOutCurve, &LinearCurve};
    return curves[curveType >= 0 && curveType <= 2 ? curveType : 3];
}

Fixed MeterPhase::LinearCurve(int32_t i, int32_t n, int32_t total)
{
    return Linear(i, n, total);
}

Fixed MeterPhase::EaseInCurve(int32_t i, int32_t n, int32_t total)
{
    return EaseIn(i, n, total);
}

Fixed MeterPhase::EaseOutCurve(int32_t i, int32_t n, int32_t total)
{
    return EaseOut(i, n, total);
}

// ---- TeamMeter ----

TeamMeter::TeamMeter(ITeam* owner) : team(owner)
{
    // The phases keep pointers to this object's own gauges, so it must stay at one address; the
    // deleted copy operations of TrackedObject see to that.
    meterView = GaugeView(&meterGauge);
    fractionView = GaugeView(&fractionGauge);
    IBattleServices& services = BattleServices::Get();
    for (int32_t i = 0; i < kPhaseCount; ++i)
    {
        const MeterPhaseRow* row = services.GetMeterPhaseRow(i);
        if (row == nullptr)
            throw NullReferenceError("TeamMeter: the meter phase table has no row " + std::to_string(i));
        phases[static_cast<size_t>(i)] = MeterPhase(*row, meterView, &fractionGauge);
    }
    phaseIndex = 0;
}

MeterPhase& TeamMeter::GetPhase(int32_t index)
{
    if (index < 0 || index >= kPhaseCount)
        throw IndexOutOfRangeError("TeamMeter: phase index " + std::to_string(index) + " lies outside 0..2");
    return phases[static_cast<size_t>(index)];
}

void TeamMeter::Reset()
{
    meterGauge.Allocate();
    fractionGauge.Allocate();
    meterGauge.Init(BattleServices::Get().GetMeterCapacity(), 0);
    fractionGauge.Init(100, 0);
}

void TeamMeter::Fill()
{
    meterGauge.Fill();
}

void TeamMeter::AddClamped(int32_t amount)
{
    int32_t before = meterGauge.GetValue();
    meterGauge.Add(amount);
    // Recompute sends the curve back to step 0, so an add that changes nothing, such as 0, must
    // not trigger it.
    if (meterGauge.GetValue() != before)
        ActivePhase().Recompute();
}

void TeamMeter::Add(int32_t amount)
{
    if (amount < 0 && !BattleServices::Get().GetMeterCostsEnabled())
        return;
    AddClamped(amount);
}

// Skips the costs setting that Add obeys, so a negative amount gets through here even while costs
// are off.
void TeamMeter::AddAndRecompute(int32_t amount)
{
    AddClamped(amount);
}

// For the gain of the tick itself, which the curve already accounts for; a Recompute here would
// restart the curve on every gain.
void TeamMeter::AddUnchecked(int32_t amount)
{
    meterGauge.Add(amount);
}

void TeamMeter::OnTeamEvent(int32_t code)
{
    if (code != kSwitchEvent)
        return;
    // The next Tick replaces this request with 0 or 1, so phase 2 lasts past that tick only while
    // it is in its ramp and the new request lacks a higher priority.
    requestedPhase = 2;
    TrySwitchPhase();
}

void TeamMeter::Tick()
{
    MeterPhase& phase = ActivePhase();
    phase.Tick();
    // Added before any switch, so the gain comes from the phase that has just ticked.
    AddUnchecked(phase.state.gain);
    if (team == nullptr)
        throw NullReferenceError("TeamMeter: no team");
    bool busy = false;
    int32_t count = team->GetUnitCount();
    for (int32_t i = 0; i < count && !busy; ++i)
    {
        IUnit* unit = team->GetUnit(i);
        busy = unit != nullptr && unit->GetActionKind() == 1;
    }
    requestedPhase = busy ? 1 : 0;
    TrySwitchPhase();
}

// Delay and steady give way at once. A ramp yields only to a strictly higher priority: with
// priority 2 it holds against 1 or 2 and yields to 3.
void TeamMeter::TrySwitchPhase()
{
    if (requestedPhase == phaseIndex)
        return;
    const MeterPhase& active = ActivePhase();
    switch (active.state.mode)
    {
    case 0:
    case 2:
        SwitchToRequested();
        return;
    case 1:
        if (active.priority < GetPhase(requestedPhase).priority)
            SwitchToRequested();
        return;
    default:
        return;
    }
}

void TeamMeter::SwitchToRequested()
{
    // GetPhase checks the range first, so a bad request throws before phaseIndex changes.
    MeterPhase& next = GetPhase(requestedPhase);
    phaseIndex = requestedPhase;
    next.Begin();
}

// Saving the active phase is enough, because Begin sets up another phase afresh when it is
// entered. ReadState must read in this same order.
void TeamMeter::WriteState(GameBinaryWriter& writer)
{
    writer.WriteInt32(phaseIndex);
    ActivePhase().WriteState(writer);
    writer.WriteInt32(requestedPhase);
}

void TeamMeter::ReadState(GameBinaryReader& reader)
{
    int32_t index = reader.ReadInt32();
    // Checks the index that was read before it is kept, and selects the phase that receives the
    // state.
    MeterPhase& phase = GetPhase(index);
    phaseIndex = index;
    phase.ReadState(reader);
    requestedPhase = reader.ReadInt32();
}

void TeamMeter::AppendStateText(std::string& text, int32_t depth) const
{
    Indent(text, depth);
    text += "TeamMeter\n";
    Indent(text, depth + 1);
    text += "requested phase: " + std::to_string(requestedPhase) + "\n";
}

} // namespace zz::game
