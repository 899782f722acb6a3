/*
 * Gives the state machine step a graph kept in memory, whose settings a test can read back as
 * plain fields. The Make functions build trees of playables that the graph owns and hands out as
 * raw pointers; the step code then works on them through the overridden MotionPlayableGraph calls.
 * Connects and disconnects go to the log, but the links made while building do not.
 * RecordingSender is independent of the graph and keeps its messages in a list of its own.
 */
#pragma once

// Stand-in for the animator controller playable's graph until the Animator
// exists: playables with weighted inputs, clip playables holding a clip and
// the settings the state machine hands them, and a log of the connection
// changes. Also a behaviour-message sender that records what it is sent and
// can turn invalid on a chosen message.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/AnimationData/StateMachineStep.h"

namespace zuzuvoz
{
// Defined in zuzuvoz rather than in testing because the MotionPlayableGraph signatures overridden
// below use this type.
struct Playable
{
    struct Input
    {
        Playable* source = nullptr;
        float weight = 0;
    };
    std::string name;
    std::vector<Input> inputs;
    bool isClipPlayable = false;
    const void* clip = nullptr;
    uint32_t eventCode = kStateEventNone;
    // A count of the SetEvaluationFlag calls, not a set of bits.
    int evaluationFlags = 0;
    ClipBlendSettings blend{};
    ClipTimeSettings time{};
};
} // namespace zuzuvoz

namespace zuzuvoz::testing
{
class RecordingPlayableGraph : public MotionPlayableGraph
{
public:
    // Shared by all clips; a null clip has length 0 instead.
    float clipLength = 1;
    std::vector<std::string> log;

    Playable* Make(const std::string& name, uint32_t inputs, bool clipPlayable = false)
    {
        // Each playable has its own allocation, so pointers already handed out stay valid when the
        // vector grows.
        m_Playables.push_back(std::make_unique<Playable>());
        Playable* p = m_Playables.back().get();
        p->name = name;
        p->inputs.resize(inputs);
        p->isClipPlayable = clipPlayable;
        return p;
    }
    // A state mixer: clipInputs clip playables and one last input.
    Playable* MakeMixer(const std::string& name, uint32_t clipInputs)
    {
        // With clipInputs 2 the mixer has three inputs, ending in .clip0, .clip1 and .last. The
        // first two are clip playables, the last is not, and all weights start at 0.
        Playable* mixer = Make(name, clipInputs + 1);
        for (uint32_t i = 0; i < clipInputs; ++i)
            mixer->inputs[i].source = Make(name + ".clip" + std::to_string(i), 0, true);
        mixer->inputs[clipInputs].source = Make(name + ".last", 0);
        return mixer;
    }
    // A motion-set playable over three mixers.
    Playable* MakeMotionSet(const std::string& name, uint32_t clipInputs)
    {
        // With one clip input this makes ten playables: the set, and a mixer, a clip and a last
        // input three times over.
        Playable* set = Make(name, 3);
        for (int i = 0; i < 3; ++i)
            set->inputs[i].source = MakeMixer(name + ".mixer" + std::to_string(i), clipInputs);
        return set;
    }

    uint32_t GetInputCount(Playable* p) override { return p != nullptr ? uint32_t(p->inputs.size()) : 0; }
    Playable* GetInput(Playable* p, uint32_t i) override
    {
        return p != nullptr && i < p->inputs.size() ? p->inputs[i].source : nullptr;
    }
    float GetInputWeight(Playable* p, uint32_t i) override
    {
        // -1 marks a missing input, which 0 could not, as 0 is a real weight. SetInputWeight
        // ignores negative values, so handing the -1 back changes nothing.
        return p != nullptr && i < p->inputs.size() ? p->inputs[i].weight : -1.0f;
    }
    void SetInputWeight(Playable* p, uint32_t i, float w) override
    {
        if (p != nullptr && w >= 0 && i < p->inputs.size())
            p->inputs[i].weight = w;
    }
    void ConnectPlayables(Playable* source, Playable* target, uint32_t, uint32_t input) override
    {
        // A null source is allowed and logged as null. The target must exist and already have this
        // input, since connecting does not add one; the input's weight stays as it was.
        log.push_back("connect " + (source ? source->name : std::string("null")) + " -> " + target->name + "[" +
                      std::to_string(input) + "]");
        target->inputs[input].source = source;
    }
    void DisconnectPlayableInput(Playable* p, uint32_t i) override
    {
        log.push_back("disconnect " + p->name + "[" + std::to_string(i) + "]");
        p->inputs[i].source = nullptr;
    }
    void SetEvaluationFlag(Playable* p) override
    {
        if (p != nullptr)
            ++p->evaluationFlags;
    }
    bool HoldsAnimationClip(Playable* p) override { return p->isClipPlayable && p->clip != nullptr; }
    const void* GetClip(Playable* p) override { return p->clip; }
    void SetClip(Playable* p, const void* clip) override
    {
        if (p != nullptr)
            p->clip = clip;
    }
    uint32_t GetEventCode(Playable* p) override { return p->eventCode; }
    void SetEventCode(Playable* p, uint32_t code) override { p->eventCode = code; }
    void SetBlendSettings(Playable* p, const ClipBlendSettings& s) override { p->blend = s; }
    void SetTimeSettings(Playable* p, const ClipTimeSettings& s) override { p->time = s; }
    float GetClipLength(const void* clip) override { return clip != nullptr ? clipLength : 0.0f; }
    const void* OverrideClip(const void*, const void* clip) override { return clip; }

private:
    std::vector<std::unique_ptr<Playable>> m_Playables;
};

class RecordingSender : public IStateMachineBehaviourSender
{
public:
    struct Message
    {
        uint32_t pathID;
        int32_t layer;
        uint32_t kind;
    };
    std::vector<Message> messages;
    bool valid = true;
    bool behaviours = true;
    bool invalidateOnMessage = false;

    bool IsValid() override { return valid; }
    bool HasBehaviours() override { return behaviours; }
    void SendStateMachineMessage(uint32_t pathID, int32_t layer, uint32_t kind) override
    {
        // Recorded before valid can turn false, so the message that invalidates the sender is in
        // the list too. After that, valid stays false until the test sets it again.
        messages.push_back({pathID, layer, kind});
        if (invalidateOnMessage)
            valid = false;
    }
};
} // namespace zuzuvoz::testing
