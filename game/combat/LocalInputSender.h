#pragma once
// LocalInputSender: in a networked battle the local player's input word is
// run a fixed number of ticks after it was taken so that it reaches the
// other side first. Once per simulation tick the networked session calls
// SendTickInput, which takes the word and hands it, numbered and stamped
// with its execution tick, to the listeners in the order they were added.
// Without a listener nothing is taken and the numbering does not move.
// Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

namespace zz::game
{

class LocalInputSender
{
public:
    // The data tables' constant of the input delay in ticks (0 when absent).
    static constexpr const char* kInputDelayKey = "InputDelayTicks";
    // (player index, sequence number, current tick, execution tick, input word)
    using Listener = std::function<void(int32_t, int32_t, int32_t, int32_t, int32_t)>;

    explicit LocalInputSender(int32_t playerIndex) : playerIndex(playerIndex) {}

    void AddListener(Listener listener) { onInput.push_back(std::move(listener)); }
    void ClearListeners() { onInput.clear(); }
    bool HasListener() const { return !onInput.empty(); }

    void SendTickInput();

    int32_t GetPlayerIndex() const { return playerIndex; }
    int32_t GetSequence() const { return sequence; }

private:
    int32_t playerIndex;
    int32_t sequence = 0;
    std::vector<Listener> onInput;
};

} // namespace zz::game
