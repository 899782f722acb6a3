/*
 * Keeps logging out of the slot template by joining name and suffix here.
 */
#include "game/flow/ServiceSlot.h"

#include <string>

#include "game/flow/GameDebug.h"

namespace zz::game
{

void WarnSecondService(const char* name)
{
    GameDebug::LogWarning((std::string(name) + ServiceSlot<void>::kWarningSuffix).c_str());
}

} // namespace zz::game
