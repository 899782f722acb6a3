/*
 * Carries input words and ticks between the tick driver, the pacer and either a match connection
 * or a computer player. With a connection, Apply sends the word out and Step leaves the ticks to
 * the pacer, which comes back through StepAll and ApplyLocalInput. Without one, Apply writes into
 * the local player's ring and Step runs the tick at once. ReadLocalIndex has to run before the
 * first non-zero input, since that input is filed under localIndex.
 */
#include "game/flow/match/BattleLink.h"

#include "game/flow/DataTableManager.h"
#include "game/flow/GameTime.h"
#include "game/simulation/SimObjectTable.h"
#include "game/tools/PlayerInput.h"

namespace zz::game
{

void ComputerInputSource::Relay()
{
    // The word is taken before the listener check, so a relay without a listener still consumes it
    // but uses up no sequence number.
    int32_t word = static_cast<int32_t>(PlayerInputList::Get(playerIndex).TakeInput());
    if (!onFrame)
        return;
    int32_t s = sequence++;
    int32_t tick = GameTime::GetSimTime().GetTick();
    // The delay moves the frame into the future: at tick 100 with a delay of 6 the word is meant
    // for tick 106.
    int32_t delay = DataTableManager::get_Instance()->GetIntConstant(BattleLink::kInputDelayKey, 0);
    onFrame(TickInputFrame{playerIndex, s, tick, tick + delay, word});
}

BattleLink::BattleLink(TickDriver* driverValue, std::shared_ptr<IMatchConnection> connectionValue,
                       ComputerInputSource* computerValue)
    : driver(driverValue), connection(std::move(connectionValue)), computer(computerValue),
      pacer(this, connection.get())
{
}

BattleLink::~BattleLink()
{
    // The connection is shared: it must not call back into a gone link.
    // The computer source belongs to the session, which detaches it.
    if (connection)
    {
        connection->onServerTick = nullptr;
        connection->onInputFrame = nullptr;
    }
}

InputHolder* BattleLink::HolderOf(int32_t side) const
{
    for (int32_t i = 0; i < driver->GetHolderCount(); ++i)
        if (InputHolder* h = driver->GetHolder(i); h->GetPlayerIndex() == side)
            return h;
    return nullptr;
}

void BattleLink::Attach()
{
    // The connection takes precedence: when both are given, the computer source is not hooked up.
    // Detach has to branch the same way.
    if (connection)
    {
        connection->onServerTick = [this](int64_t timestamp, int32_t tick) { OnServerTick(timestamp, tick); };
        connection->onInputFrame = [this](const TickInputFrame& frame) { OnInputFrame(frame); };
    }
    else if (computer != nullptr)
    {
        computer->onFrame = [this](const TickInputFrame& frame) { OnInputFrame(frame); };
    }
}

void BattleLink::Detach()
{
    if (connection)
    {
        connection->onServerTick = nullptr;
        connection->onInputFrame = nullptr;
    }
    else if (computer != nullptr)
    {
        computer->onFrame = nullptr;
    }
}

void BattleLink::ReadLocalIndex()
{
    InputHolder* local = driver->GetLocalHolder();
    if (local == nullptr)
        script::RaiseNullReference("BattleLink: the driver has no local holder");
    localIndex = local->GetPlayerIndex();
}

void BattleLink::End()
{
    pacer.ComputeStatistics();
    debugObjectLive = false;
}

void BattleLink::Begin(int64_t startValue)
{
    pacer.Start(startValue);
    debugObjectLive = true;
}

void BattleLink::SaveState(int32_t tick)
{
    SimObjectTable::SaveSnapshot(tick);
}

void BattleLink::LoadState(int32_t tick)
{
    SimObjectTable::LoadSnapshot(tick);
}

bool BattleLink::Apply(int32_t tick, int32_t input)
{
    if (input != 0)
    {
        // A zero word is neither stored nor sent. A word that comes while the connection exists
        // but is not connected is dropped, not queued.
        if (!connection)
        {
            int32_t delay = DataTableManager::get_Instance()->GetIntConstant(kInputDelayKey, 0);
            ApplyLocalInput(TickInputFrame{localIndex, 0, 0, tick + delay, input});
        }
        else if (connection->GetState() == IMatchConnection::kConnected)
        {
            connection->SendInput(localIndex, tick, 0, input);
        }
    }
    for (int32_t i = 0; i < driver->GetHolderCount(); ++i)
        driver->GetHolder(i)->OnTickInput(tick);
    return true;
}

void BattleLink::Step(int32_t tick)
{
    // With a connection the tick argument is not passed on, because the pacer decides which ticks
    // to run.
    if (connection)
        pacer.Step();
    else
        StepAll(tick);
}

bool BattleLink::StepAll(int32_t tick)
{
    // Every holder applies its input before the step callback runs, so the step sees the whole
    // tick's input.
    for (int32_t i = 0; i < driver->GetHolderCount(); ++i)
        driver->GetHolder(i)->ApplyTick(tick);
    if (stepCallback.stepCallback != nullptr)
        stepCallback.Step();
    return true;
}

void BattleLink::ApplyLocalInput(const TickInputFrame& frame)
{
    InputHolder* holder = HolderOf(frame.side);
    if (holder == nullptr)
        script::RaiseNullReference("BattleLink: no input holder for the frame's side");
    holder->SetInput(frame.tick, frame.input);
}

void BattleLink::OnResync(int32_t currentTick, int32_t fromTick, int32_t resumeTick)
{
    SimTime& sim = GameTime::GetSimTime();
    // A rollback to before the end tick takes the ending back: with the end at 500 and fromTick
    // 480 the end is cleared and the presentation reset. A rollback to 500 or later leaves it
    // alone.
    if (fromTick < sim.GetEndTick())
    {
        sim.SetEndTick(-1);
        if (onPresentationReset)
            onPresentationReset();
    }
    if (connection && connection->GetState() == IMatchConnection::kConnected)
        connection->SendRollback(currentTick, fromTick, resumeTick);
}

} // namespace zz::game
