/*
 * Runs coroutines from a doubly linked list, driven by the frame number and time the caller passes
 * to Tick. Schedule puts an entry at the head, Tick walks the list and picks those whose wait is
 * over, and Resume advances one by a single step and turns what it yields into its next wait. A
 * finished entry is marked done and unlinked, which is what other entries waiting for it look at.
 */
#include "game/tools/CoroutineScheduler.h"

#include <cstdlib>
#include <string>

#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{

ScheduledCoroutine* CoroutineScheduler::Schedule(script::IEnumerator routine)
{
    if (!routine)
        return nullptr;
    ScheduledCoroutine* entry = script::New<ScheduledCoroutine>();
    entry->routine = routine;
    entry->next = head;
    if (head != nullptr)
        head->previous = entry;
    head = entry;
    return entry;
}

void CoroutineScheduler::Tick(int32_t frameNumber, float timeNow)
{
    frame = frameNumber;
    time = timeNow;
    ScheduledCoroutine* entry = head;
    while (entry != nullptr)
    {
        // Read before Resume, because a routine that finishes is unlinked and its next pointer
        // cleared; the walk would otherwise stop there.
        ScheduledCoroutine* following = entry->next;
        // A wait is pending while it is not -1: one that lands on 0 or below
        // resumes at once rather than never.
        if (entry->waitFrame != -1 && frame >= entry->waitFrame)
        {
            entry->waitFrame = -1;
            // The wait is reset before the routine runs, so Resume can store a new one in the same
            // field.
            Resume(entry);
        }
        else if (entry->waitTime != -1.0f && time + kWaitTolerance >= entry->waitTime)
        {
            // With the tolerance of 0.001, a wait until 2.0 ends at a clock value of 1.9995.
            entry->waitTime = -1.0f;
            Resume(entry);
        }
        else if (entry->waitFor != nullptr && entry->waitFor->done)
        {
            // An entry scheduled by the waiting routine sits ahead of it in the list. If it
            // finishes in this tick, the waiting one goes on in the same tick.
            entry->waitFor = nullptr;
            Resume(entry);
        }
        else if (entry->waitFrame == -1 && entry->waitTime == -1.0f && entry->waitFor == nullptr)
        {
            // No wait is set, as for a newly scheduled entry: this is its first step.
            Resume(entry);
        }
        entry = following;
    }
}

void CoroutineScheduler::Resume(ScheduledCoroutine* entry)
{
    if (!entry->routine.MoveNext())
    {
        entry->done = true;
        Unlink(entry);
        return;
    }
    script::Object* yielded = entry->routine.Current();
    if (yielded == nullptr)
    {
        entry->waitFrame = 1 + frame;
        return;
    }
    script::Class* k = script::ObjectGetClass(yielded);
    if (k == script::ClassOf<int32_t>())
    {
        // A yielded 3 at frame 10 gives 13. A yielded 0 gives 10, which is met at the next tick.
        entry->waitFrame = *static_cast<int32_t*>(script::Unbox(yielded)) + frame;
    }
    else if (k == script::ClassOf<float>())
    {
        entry->waitTime = *static_cast<float*>(script::Unbox(yielded)) + time;
    }
    else if (k == script::ClassOf<ScheduledCoroutine>() ||
             script::ClassIsSubclassOf(k, script::ClassOf<ScheduledCoroutine>(), false))
    {
        entry->waitFor = static_cast<ScheduledCoroutine*>(yielded);
    }
    else
    {
        char* name = script::TypeGetName(script::ClassGetType(k));
        std::string message = std::string(kUnsupportedYield) + (name != nullptr ? name : "?");
        // The message already holds a copy of the name, so the buffer is released before the raise
        // leaves this method.
        std::free(name);
        script::RaiseInvalidOperation(message.c_str());
    }
}

// Takes the entry out of the list without freeing it, so entries that wait for it can still read
// its done flag.
void CoroutineScheduler::Unlink(ScheduledCoroutine* entry)
{
    if (entry == head)
    {
        head = entry->next;
        if (head != nullptr)
            head->previous = nullptr;
    }
    else
    {
        if (entry->previous != nullptr)
            entry->previous->next = entry->next;
        if (entry->next != nullptr)
            entry->next->previous = entry->previous;
    }
    entry->previous = nullptr;
    entry->next = nullptr;
}

} // namespace zz::game
