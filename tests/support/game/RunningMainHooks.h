#pragma once
// Game main hooks that run the routines they are given, as the game main
// behaviour does: frame routines on a clock the test advances (a yielded
// float waits that many seconds, an integer that many frames, nothing one
// frame), tick routines once per simulation step (an integer waits ticks).
// OnTick also runs the test's per-tick hook (a brain, an input fake).
#include <functional>
#include <list>
#include <utility>
#include <vector>

#include "game/flow/battle/BattleFlowHooks.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace game_test
{
class RunningMainHooks : public zz::game::IGameMainHooks
{
public:
    zz::game::ScheduledCoroutine* StartFrameRoutine(script::IEnumerator routine) override
    {
        Add(frameEntries, routine);
        return nullptr;
    }
    zz::game::ScheduledCoroutine* StartTickRoutine(script::IEnumerator routine) override
    {
        Add(tickEntries, routine);
        return nullptr;
    }
    void OnTick() override
    {
        ++ticks;
        if (perTick)
            perTick();
        Run(tickEntries, static_cast<float>(ticks), ticks);
    }
    float GetFrameDeltaTime() override { return 1.0f / 60.0f; }

    // One frame of dt seconds.
    void Frame(float dt)
    {
        now += dt;
        ++frames;
        Run(frameEntries, now, frames);
    }
    size_t Pending() const { return frameEntries.size() + tickEntries.size(); }
    // Drops every routine (their session is gone).
    void Clear()
    {
        frameEntries.clear();
        tickEntries.clear();
    }

    std::function<void()> perTick;
    float now = 0;
    int32_t frames = 0;
    int32_t ticks = 0;

private:
    struct Entry
    {
        Entry(script::IEnumerator r) : routine(r), keep(r.Get()) {}
        script::IEnumerator routine;
        script::Rooted<script::Object> keep;
        float untilTime = -1;
        int32_t untilCount = -1;
        bool done = false;
    };
    // A list: entries never move, and ones added during a pass wait for the
    // next. A root made inside a routine's step would outlive the step's own
    // roots, so routines started by a routine are rooted right after it.
    void Add(std::list<Entry>& list, script::IEnumerator routine)
    {
        if (!routine)
            return;
        if (stepping)
            incoming.push_back({&list, routine});
        else
            list.emplace_back(routine);
    }
    void Run(std::list<Entry>& list, float time, int32_t count)
    {
        size_t n = list.size();
        auto it = list.begin();
        for (size_t i = 0; i < n; ++i, ++it)
        {
            Entry& e = *it;
            if ((e.untilTime >= 0 && time < e.untilTime) || (e.untilCount >= 0 && count < e.untilCount))
                continue;
            e.untilTime = -1;
            e.untilCount = -1;
            script::IEnumerator r = e.routine;
            stepping = true;
            bool more = r.MoveNext();
            stepping = false;
            for (auto& [target, routine] : incoming)
                target->emplace_back(routine);
            incoming.clear();
            if (!more)
            {
                e.done = true;
                continue;
            }
            script::Object* y = r.Current();
            if (y != nullptr && script::ObjectGetClass(y) == script::ClassOf<float>())
                e.untilTime = time + *static_cast<float*>(script::Unbox(y));
            else if (y != nullptr && script::ObjectGetClass(y) == script::ClassOf<int32_t>())
                e.untilCount = count + *static_cast<int32_t*>(script::Unbox(y));
            else
                e.untilCount = count + 1;
        }
        list.remove_if([](const Entry& e) { return e.done; });
    }
    std::list<Entry> frameEntries;
    std::list<Entry> tickEntries;
    bool stepping = false;
    std::vector<std::pair<std::list<Entry>*, script::IEnumerator>> incoming;
};
} // namespace game_test
