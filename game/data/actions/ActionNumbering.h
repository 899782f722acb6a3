#pragma once
// The process-wide numbering of actions: every new ActionDef takes the next
// 16-bit number and joins the list of all actions, so saved state can name
// an action by number. Reset sets the counter to 0 and empties the list.
// A destroyed action leaves the list (its number then names nothing), and
// numbers are never reused before a reset. When all 32767 numbers are
// taken, a new action gets -1 (none) and one warning says so: it never
// takes a number that names another action. Main thread only.
#include <cstdint>

namespace zz::game
{

class ActionDef;

class ActionNumbering
{
public:
    static constexpr int32_t kLimit = 32767;

    static int16_t Assign(ActionDef* action);
    // Called by a dying action: the list forgets it unless the number
    // already names another action (after a reset).
    static void Forget(int16_t number, const ActionDef* action);
    static void Reset();
    // The action of that number, or null (-1, out of range, destroyed).
    static ActionDef* Get(int32_t number);
    // The next number to hand out.
    static int32_t GetCount();
};

} // namespace zz::game
