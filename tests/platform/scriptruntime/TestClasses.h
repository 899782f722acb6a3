// A small engine image and a game image registered against the runtime, as
// the managed engine API and the game will be.
#pragma once

#include "platform/scriptruntime/ScriptRegistration.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <string>
#include <vector>

namespace fixture {

struct Vector3 {
    float x, y, z;
    float Sum() const { return x + y + z; }
    void Scale(float f) {
        x *= f;
        y *= f;
        z *= f;
    }
};

// A value type holding a reference: traced inside objects and arrays.
struct Slot {
    int32_t id;
    script::Object* item;
};

enum class PlayMode : int32_t { Stop = 0, Loop = 2 };

class EngineObject : public script::Object {
public:
    void* m_CachedPtr = nullptr;
};

class Component : public EngineObject {};

class MonoBehaviour : public Component {};

class ParticleSystem : public Component {
public:
    float GetDuration() { return 5.0f; }
};

class MainModule : public script::Object {
public:
    float duration = 0;
};

class SerializeField : public script::Object {};

// Counts destructions, links to another node, holds a value with a reference.
class Node : public script::Object {
public:
    ~Node() override { ++s_Destroyed; }
    Node* next = nullptr;
    Slot slot{};
    int32_t value = 0;
    static inline int s_Destroyed = 0;
    static inline Node* s_Static = nullptr;
};

// The worked example's behaviour.
class Player : public MonoBehaviour {
public:
    float speed = 0;
    int32_t lives = 0;
    Vector3 position{};
    script::String* displayName = nullptr;
    Player* target = nullptr;
    script::ArrayOf<int32_t> scores;
    int32_t updates = 0;

    void Construct() { lives = 3; }
    void Update() {
        ++updates;
        position.x += speed;
    }
    float Move(float dx, int32_t times) {
        position.x += dx * static_cast<float>(times);
        return position.x;
    }
    Vector3 GetPosition() const { return position; }
    void SetPosition(const Vector3& p) { position = p; }
    void GetPositionOut(Vector3& out) { out = position; }
    script::String* GetName() { return displayName; }
    void Fail() { script::RaiseCorlib("System", "InvalidOperationException", "player failed"); }
    void Crash() { throw std::runtime_error("native failure"); }
    bool IsAlive() { return lives > 0; }
    static int32_t Sum12(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
                         int32_t i, int32_t j, int32_t k, int32_t l) {
        return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j + 11 * k + 12 * l;
    }
    static int32_t Twice(int32_t v) { return 2 * v; }

    // The coroutine: counts steps, yields null, its target, then a nested one.
    script::IEnumerator Run(int32_t steps);
    script::IEnumerator Countdown(int32_t from);
    // Holds a Rooted local and a reference parameter across yields.
    script::IEnumerator Keep(Node* parameter);

    std::vector<std::string> log;  // test observation only: no managed references

    static inline Player* s_Instance = nullptr;
};

class Base : public script::Object {
public:
    std::vector<std::string>* order = nullptr;
    void Ctor() { if (order) order->push_back("Base"); }
    virtual int32_t Kind() { return 1; }
};
class Derived : public Base {
public:
    void Ctor() { if (order) order->push_back("Derived"); }
    int32_t Kind() override { return 2; }
};

// Registers "ZazavEngine.dll" and "Game.dll" once per process.
void EnsureRegistrars();

// Starts the runtime as the shell does and opens both images.
struct Images {
    script::Domain* domain;
    script::Image* engine;
    script::Image* game;
};
Images StartRuntime();

int32_t NativeAdd(int32_t a, int32_t b);

// Each test runs on a freshly started runtime.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { images = StartRuntime(); }
    void TearDown() override { script::Shutdown(); }
    script::Class* GameClass(const char* ns, const char* name) { return script::ClassFromName(images.game, ns, name); }
    script::Class* EngineClass(const char* name) { return script::ClassFromName(images.engine, "ZazavEngine", name); }
    Images images{};
};

// The message of a managed exception as UTF-8.
std::string MessageOf(script::Object* exception);
std::string ClassNameOf(script::Object* object);
// A managed string as UTF-8; "<null>" for none.
std::string Utf8(script::Object* string);

// Runs f and returns the managed exception it raised (null when none).
template <class F>
script::Object* Raised(F&& f) {
    try {
        f();
    } catch (const script::ManagedException& e) {
        return e.object;
    }
    return nullptr;
}

}  // namespace fixture
