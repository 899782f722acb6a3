#pragma once
// Small presentation helpers: the orbiting rig, particle handles, texture
// slots of a shader, the developer tools' material cycler, text parsing
// of the keyed data readers and the bit set's combining operations. They
// read the game clock and the engine, never the simulation.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Vector3.h"

namespace ZazavEngine
{
class GameObject;
class Material;
class ParticleSystem;
class Texture;
class Transform;
} // namespace ZazavEngine

namespace zz::game
{

class BitSet;

class OrbitingBehaviour : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::Transform* pivot = nullptr;
    float angle = 0;
    float height = 5.0f;
    float radius = 10.0f;
    float angularSpeed = 1.0f;
    float lookHeight = 2.0f;
    float yawOffset = 0;
    std::array<float, 4> areaParams{0.0f, 30.0f, 60.0f, 0.0f};

    virtual ~OrbitingBehaviour() = default;
    // Each frame from the rigs: turns by the game clock's delta time.
    void Orbit();
    // The step itself: the new angle, position and rotation.
    void Advance(float deltaTime, ZazavEngine::Vector3& position, ZazavEngine::Quaternion& rotation);
    ZazavEngine::Vector3 LookTarget();
    const std::array<float, 4>& GetAreaParams() const { return areaParams; }

protected:
    virtual ZazavEngine::Vector3 Centre();
    virtual ZazavEngine::Vector3 TargetOffset(const ZazavEngine::Vector3& position);
};

class ParticleHandle
{
public:
    ParticleHandle(ZazavEngine::Transform* root, const std::string& path);
    void SetActive(bool value);
    void Play();
    void PlayAt(float x, float y, float z);
    void Stop();
    void Clear();

    ZazavEngine::ParticleSystem* system = nullptr;
    ZazavEngine::Transform* transform = nullptr;
};

// A material's shader and named textures, as the slot copier sees them.
class IMaterialSlots
{
public:
    virtual ~IMaterialSlots() = default;
    virtual bool HasShader() const = 0;
    virtual std::string ShaderName() const = 0;
    virtual ZazavEngine::Texture* GetTexture(const std::string& property) const = 0;
    virtual void SetTexture(const std::string& property, ZazavEngine::Texture* texture) = 0;
    // The engine's material; null gives null.
    static std::unique_ptr<IMaterialSlots> Of(ZazavEngine::Material* material);
};

class ShaderTextureSlots
{
public:
    std::string shaderName;
    std::vector<std::string> propertyNames;

    bool Matches(const IMaterialSlots* material) const;
    // Empty (not matched) or one texture per property name.
    bool GetTextures(const IMaterialSlots* material, std::vector<ZazavEngine::Texture*>& out) const;
    bool SetTextures(IMaterialSlots* material, const std::vector<ZazavEngine::Texture*>* textures) const;
};

class MaterialCycler
{
public:
    // Gives the target's renderer its material; the engine's by default.
    static inline void (*assign)(ZazavEngine::GameObject* target, ZazavEngine::Material* material) = nullptr;

    explicit MaterialCycler(ZazavEngine::GameObject* targetObject) : target(targetObject) {}
    void Step(int32_t delta);

    ZazavEngine::GameObject* target = nullptr;
    std::vector<ZazavEngine::Material*> materials;
    std::vector<ZazavEngine::Material*> originals;
    int32_t index = 0;
    std::string label;
};

struct TextHelpers
{
    static constexpr const char* kTrueWord = "true";
    static bool ParseFlag(const std::string& text) { return text == kTrueWord; }
    // Invariant parsing: a dot for the decimals, no grouping; text that is
    // not a number (or out of range) raises the format error.
    static float ParseFloat(const std::string& text);
    static int32_t ParseInt(const std::string& text);
};

struct BitSetOps
{
    // Word by word, in place; the other set needs at least as many words.
    static void And(BitSet& set, const BitSet& other);
    static void Or(BitSet& set, const BitSet& other);
};

} // namespace zz::game
