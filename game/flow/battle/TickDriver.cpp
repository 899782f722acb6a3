/*
 * Keeps each player slot's input words by tick and passes the session's ticks to a pluggable
 * simulation. Bind comes before the holders are added, because it drops the ones already there,
 * and a simulation must be attached before the first unpaused ApplyAndStep. Start empties the
 * input rings before it tells the participants, and Dispose stops a running driver before it lets
 * everything go. The holders vector owns the InputHolder objects; localHolder and remoteHolders
 * only point into it.
 */
#include "game/flow/battle/TickDriver.h"

#include <stdexcept>

#include "game/simulation/kernel/SimRandom.h"

namespace zz::game
{
namespace
{
// A negative depth counts as 0; cast to size_t it would ask for an enormous string.
std::string Indent(int32_t depth)
{
    return std::string(static_cast<size_t>(depth < 0 ? 0 : depth) * 2, ' ');
}
} // namespace

void InputHolder::SetInput(int32_t tick, int32_t word)
{
    if (tick < 0)
        return;
    // Ticks half a buffer apart share a pair, and the later write wins. With 1024 ints, tick 513
    // gives 1026 % 1024 = 2, the pair of tick 1.
    int32_t i = IndexOf(tick);
    buffer[static_cast<size_t>(i)] = tick;
    buffer[static_cast<size_t>(i + 1)] = word;
}

int32_t InputHolder::GetInput(int32_t tick) const
{
    if (tick < 0)
        return -1;
    int32_t i = IndexOf(tick);
    // The stored tick tells whether the pair still belongs to the asked tick. A stored word of -1
    // cannot be told from a missing one.
    return buffer[static_cast<size_t>(i)] == tick ? buffer[static_cast<size_t>(i + 1)] : -1;
}

void InputHolder::ApplyTick(int32_t tick)
{
    int32_t word = GetInput(tick);
    if (target != nullptr)
        target->SetWord(word == -1 ? 0 : word);
}

void InputHolder::Clear()
{
    if (target != nullptr)
        target->SetWord(0);
}

std::string InputHolder::Describe(int32_t depth) const
{
    std::string text = Indent(depth) + "InputHolder slot " + std::to_string(playerIndex) + "\n";
    int32_t now = GameTime::GetSimTime().GetTick();
    for (int32_t t = now - 10; t <= now; ++t)
    {
        if (t < 0)
            continue;
        int32_t i = IndexOf(t);
        // Pairs are printed as stored, so a place not yet refilled shows the older tick it holds,
        // or -1 after ClearBuffer.
        text += Indent(depth + 1) + std::to_string(buffer[static_cast<size_t>(i)]) + " " +
                std::to_string(buffer[static_cast<size_t>(i + 1)]) + "\n";
    }
    return text;
}

void TickDriver::Bind(const TickCallbacks& value)
{
    callbacks = value;
    holders.clear();
    remoteHolders.clear();
    localHolder = nullptr;
}

void TickDriver::AddLocalHolder(int32_t slot)
{
    holders.push_back(std::make_unique<InputHolder>(slot));
    localHolder = holders.back().get();
}

void TickDriver::AddRemoteHolder(int32_t slot)
{
    auto holder = std::make_unique<RemoteInputHolder>(slot);
    // The plain pointer is taken before the move and stays valid, since the holder itself does not
    // move when the vector grows.
    remoteHolders.push_back(holder.get());
    holders.push_back(std::move(holder));
}

void TickDriver::AttachSimulation(ISimulation* value)
{
    if (value == nullptr)
        throw std::invalid_argument("TickDriver: no simulation");
    simulation = value;
    simulation->Init(callbacks);
    // A simulation that is not an IParticipant casts to null, which AddParticipant ignores.
    AddParticipant(dynamic_cast<IParticipant*>(value));
}

void TickDriver::AddParticipant(IParticipant* participant)
{
    if (participant == nullptr)
        return;
    participants.push_back(participant);
    participant->OnAdded();
}

void TickDriver::SetInputTarget(int32_t slot, PlayerController* target)
{
    // The slot is the place in the order the holders were added, not the holder's playerIndex.
    if (slot < 0 || slot >= GetHolderCount())
        return;
    holders[static_cast<size_t>(slot)]->SetTarget(target);
}

void TickDriver::Start()
{
    // The constructor's zeros would read as word 0 for tick 0; -1 matches no tick that GetInput
    // accepts.
    for (auto& h : holders)
        h->ClearBuffer();
    running = 1;
    startTickCount = GameTime::GetFixedTicker().GetTickCount();
    for (IParticipant* p : participants)
        p->OnStart();
}

void TickDriver::Stop()
{
    if (running != 1)
        return;
    stopTickCount = GameTime::GetFixedTicker().GetTickCount();
    running = 0;
    for (IParticipant* p : participants)
        p->OnStop();
}

void TickDriver::Dispose()
{
    // Participants get OnStop before OnRemoved.
    if (running == 1)
        Stop();
    for (IParticipant* p : participants)
        p->OnRemoved();
    participants.clear();
    remoteHolders.clear();
    for (auto& h : holders)
        h->OnRelease();
    holders.clear();
    localHolder = nullptr;
    simulation = nullptr;
}

void TickDriver::ApplyAndStep(int32_t tick, int32_t word)
{
    if (GameTime::GetSimTime().IsPaused())
        return;
    if (simulation == nullptr)
        throw std::logic_error("TickDriver: no simulation attached");
    // The word goes in before the step, so the simulation has this tick's local input when it
    // decides whether to run.
    simulation->ApplyInput(tick, word);
    simulation->Step(tick);
}

void TickDriver::SeedRandom(int32_t seed)
{
    lastSeed = seed;
    SimRandomSource::Seed(seed);
}

std::string TickDriver::Describe(int32_t depth) const
{
    std::string text = Indent(depth) + "TickDriver local " +
                       std::to_string(localHolder != nullptr ? localHolder->GetPlayerIndex() : -1) + " tick " +
                       std::to_string(GameTime::GetSimTime().GetTick()) + "\n";
    for (const RemoteInputHolder* r : remoteHolders)
        text += Indent(depth + 1) + "remote " + std::to_string(r->GetPlayerIndex()) + "\n";
    return text;
}

} // namespace zz::game
