/*
 * Replaces the scene and the sound system behind the trigger components, so a suite can build
 * objects, fire triggers and read back what they did. The suite makes objects with Object, fills
 * maps such as owners and animations for the lookups, and then inspects the maps and lists the
 * setters wrote to. Delayed work does not run by itself: it collects in waits until RunWaits.
 * Receivers and audio keep their calls in order of arrival.
 */
#pragma once
// The trigger components' scene, audio and a receiver as recording fakes:
// objects are tokens with names and receivers; tick and game-clock waits
// are queued until a suite runs them; the input word is a field.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/scene/triggers/GameAudio.h"
#include "game/scene/triggers/SceneTriggers.h"
#include "game/scene/triggers/TriggerScene.h"

namespace game_test
{
using namespace zz::game;

class RecordingReceiver : public TriggerReceiverComponent
{
public:
    bool OnTrigger(script::Object* argument, const std::string& message) override
    {
        // Both lists grow together, so the same index in messages and arguments belongs to one
        // call.
        messages.push_back(message);
        arguments.push_back(argument);
        return true;
    }
    std::vector<std::string> messages;
    std::vector<script::Object*> arguments;
};

class FakeTriggerScene final : public ITriggerScene
{
public:
    // The kind of wait is told by the unused fields: AfterTicks(3) stores {3, -1},
    // AfterGameSeconds with 0.5 stores {-1, 0.5}, and AfterRealSeconds with 0.5 stores {-2, 0.5}.
    struct Wait
    {
        int32_t ticks;
        float seconds;
        std::function<void()> then;
    };

    ZazavEngine::GameObject* Object(const std::string& name, std::vector<TriggerReceiver*> receivers = {})
    {
        tokens.push_back(std::make_unique<char>());
        // The one-byte allocation only supplies a unique address to use as a map key. No
        // GameObject lives there, so the pointer must never be dereferenced. It stays unique as
        // long as tokens owns the byte.
        auto* o = reinterpret_cast<ZazavEngine::GameObject*>(tokens.back().get());
        names[o] = name;
        receiversOf[o] = std::move(receivers);
        return o;
    }

    ZazavEngine::GameObject* ObjectOf(ZazavEngine::Component* c) override
    {
        auto it = owners.find(c);
        return it == owners.end() ? nullptr : it->second;
    }
    // Being in names is what makes an object alive. A suite can destroy one by erasing it there;
    // its entries in the other maps remain.
    bool IsAlive(ZazavEngine::GameObject* o) override { return o != nullptr && names.count(o) != 0; }
    std::string NameOf(ZazavEngine::GameObject* o) override { return names.count(o) ? names[o] : std::string(); }
    ZazavEngine::Transform* TransformOf(ZazavEngine::Component*) override { return nullptr; }
    // An unknown object gets an empty list, and the lookup adds an entry for it to receiversOf.
    // FindAnimation does the same with a null component.
    std::vector<TriggerReceiver*> ReceiversOf(ZazavEngine::GameObject* o) override { return receiversOf[o]; }
    void SetActive(ZazavEngine::GameObject* o, bool a) override { active[o] = a; }
    void SetEnabled(ZazavEngine::Component* c, bool e) override { enabled[c] = e; }
    bool SetRendererEnabled(ZazavEngine::GameObject* o, bool e) override
    {
        renderer[o] = e;
        return true;
    }
    bool SetColliderEnabled(ZazavEngine::GameObject* o, bool e) override
    {
        collider[o] = e;
        return true;
    }
    void SetChildrenActive(ZazavEngine::GameObject* o, bool a) override { children[o] = a; }
    int32_t InputWord() override { return input; }
    void AfterTicks(int32_t ticks, std::function<void()> then) override
    {
        waits.push_back({ticks, -1.0f, std::move(then)});
    }
    void AfterGameSeconds(ZazavEngine::Component*, float seconds, std::function<void()> then) override
    {
        waits.push_back({-1, seconds, std::move(then)});
    }
    void AfterRealSeconds(float seconds, std::function<void()> then) override
    {
        waits.push_back({-2, seconds, std::move(then)});
    }
    ZazavEngine::Component* FindAnimation(ZazavEngine::GameObject* o) override { return animations[o]; }
    // One flag answers for all objects, and PlayAnimation does not set it; the suite decides when
    // a clip is playing or over.
    bool IsAnimationPlaying(ZazavEngine::GameObject* o) override
    {
        playingAsked.push_back(o);
        return animationPlaying;
    }
    void PlayAnimation(ZazavEngine::GameObject* o, const std::string& clip) override
    {
        played.push_back(clip);
        playedOn.push_back(o);
    }
    bool PlayParticles(ZazavEngine::Component* p, bool) override { return p != nullptr; }
    ZazavEngine::Transform* InterfaceCamera() override { return interfaceCamera; }
    void AttachUnder(ZazavEngine::GameObject* o, ZazavEngine::Transform* parent, float x, float y, float z) override
    {
        attached.push_back({o, parent, {x, y, z}});
    }
    void LogWarning(const std::string& text, ZazavEngine::GameObject*) override { warnings.push_back(text); }
    void LogError(const std::string& text, ZazavEngine::GameObject*) override { errors.push_back(text); }

    // Runs every queued wait (and those they queue), in order.
    void RunWaits()
    {
        // The size is read again on each pass, so waits queued by a callback run in the same call.
        // Durations are ignored; only queue order counts. A callback that always queues another
        // would keep the loop going, and one that calls RunWaits would start again from index 0.
        for (size_t i = 0; i < waits.size(); ++i)
        {
            // Copied out before the call, because the callback may queue a wait and the growing
            // vector would move the function while it runs.
            auto then = waits[i].then;
            then();
        }
        waits.clear();
    }

    std::vector<std::unique_ptr<char>> tokens;
    std::map<ZazavEngine::GameObject*, std::string> names;
    std::map<ZazavEngine::GameObject*, std::vector<TriggerReceiver*>> receiversOf;
    std::map<ZazavEngine::Component*, ZazavEngine::GameObject*> owners;
    std::map<ZazavEngine::GameObject*, bool> active, renderer, collider, children;
    std::map<ZazavEngine::Component*, bool> enabled;
    int32_t input = 0;
    bool animationPlaying = false;
    std::map<ZazavEngine::GameObject*, ZazavEngine::Component*> animations;
    std::vector<ZazavEngine::GameObject*> playedOn, playingAsked;
    std::vector<Wait> waits;
    std::vector<std::string> played, warnings, errors;
    struct Attach
    {
        ZazavEngine::GameObject* object;
        ZazavEngine::Transform* parent;
        std::array<float, 3> local;
    };
    ZazavEngine::Transform* interfaceCamera = nullptr;
    std::vector<Attach> attached;
};

class RecordingAudio final : public IGameAudio
{
public:
    int32_t PlaySound(const std::string& name, ZazavEngine::Transform*, bool loop, bool, float volume, float) override
    {
        calls.push_back("play " + name + (loop ? " loop" : ""));
        lastVolume = volume;
        // Handles count up from 1, so even the same sound played twice gets two handles, and 0 is
        // never handed out.
        return ++nextHandle;
    }
    void PauseSound(int32_t h) override { calls.push_back("pause " + std::to_string(h)); }
    void ResumeSound(int32_t h) override { calls.push_back("resume " + std::to_string(h)); }
    void FadeOutSound(int32_t h) override { calls.push_back("fade " + std::to_string(h)); }
    void StopSound(int32_t h) override { calls.push_back("stop " + std::to_string(h)); }
    void SetVolume(int32_t h, float v) override
    {
        calls.push_back("volume " + std::to_string(h));
        lastVolume = v;
    }
    std::vector<std::string> calls;
    int32_t nextHandle = 0;
    float lastVolume = 0;
};

} // namespace game_test
