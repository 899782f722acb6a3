#include "game/combat/LocalInputSender.h"

#include "game/flow/DataTableManager.h"
#include "game/flow/GameTime.h"
#include "game/tools/PlayerInput.h"

namespace zz::game
{

void LocalInputSender::SendTickInput()
{
    if (onInput.empty())
        return;
    int32_t word = static_cast<int32_t>(PlayerInputList::Get(playerIndex).TakeInput());
    int32_t s = sequence;
    sequence += 1;
    int32_t t = GameTime::GetSimTime().GetTick();
    int32_t d = DataTableManager::get_Instance()->GetIntConstant(kInputDelayKey, 0);
    // A listener may add another while it runs: walk the ones present now,
    // each called through a copy so a growing list cannot move it mid-call.
    size_t count = onInput.size();
    for (size_t i = 0; i < count; ++i)
    {
        Listener listener = onInput[i];
        listener(playerIndex, s, t, t + d, word);
    }
}

} // namespace zz::game
