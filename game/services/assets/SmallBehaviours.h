#pragma once
// Small pieces beside the platform services: a bouncing drop, an integer
// pair key, the binder that puts textures found by name into materials
// once the scene has loaded them, a running max-and-total, an MD5 helper
// and the character slot names.
#include <any>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/shared/RunningStat.h"
#include "game/services/assets/AssetEnvironment.h"

namespace zz::game
{

// Falls under gravity and bounces on its rest height, losing 35 % each time;
// it stops once the rebound is slower than 5.5. dt is the simulation clock's.
class BounceMotion
{
public:
    static constexpr float kGravity = -55.0f;
    static constexpr float kRebound = -0.65f;
    static constexpr float kStopSpeed = 5.5f;

    explicit BounceMotion(SceneNode* node) : node_(node) {}
    void Start();
    void Update(float dt);

    float initialSpeed = 0;
    float restHeight = 0;
    float speed = 0;

private:
    SceneNode* node_;
};

struct IdPair
{
    int32_t first = 0;
    int32_t second = 0;
    IdPair() = default;
    IdPair(int32_t f, int32_t s) : first(f), second(s) {}
    static const IdPair None;
    // True only for a boxed IdPair with both fields equal.
    bool Equals(const std::any& other) const;
    int32_t GetHashCode() const { return int32_t(uint32_t(first) * 100000u + uint32_t(second)); }
    bool operator==(const IdPair&) const = default;
};
struct IdPairHash
{
    size_t operator()(const IdPair& p) const { return size_t(uint32_t(p.GetHashCode())); }
};

// The scene-load flow's entry of one object (game flow): it waits for the
// binders attached to it and finds the assets it loaded by name.
class TextureReferenceBinder;
class SceneLoadEntry
{
public:
    virtual ~SceneLoadEntry() = default;
    virtual void AttachBinder(TextureReferenceBinder* binder) = 0;
};
class SceneLoadEntries
{
public:
    virtual ~SceneLoadEntries() = default;
    virtual SceneLoadEntry* FindEntry(const std::string& key) = 0;
    virtual AssetRef FindLoadedAsset(const std::string& name) = 0;
};
void SetSceneLoadEntries(SceneLoadEntries* entries);

struct TextureBinding
{
    static constexpr size_t kMaxTextures = 10;
    MaterialRef material;
    std::vector<std::string> textureNames;
    bool resolved = false;
};

class TextureReferenceBinder
{
public:
    static constexpr const char* kNoMaterialFormat = "[TextureReferenceBinder] {0}: binding {1} has no material";
    static constexpr const char* kMissingFormat = "[TextureReferenceBinder] {0}: textures of {1} not found";

    explicit TextureReferenceBinder(std::string objectName) : objectName_(std::move(objectName)) {}
    // When the behaviour starts.
    void Register();
    bool ResolveAll();
    bool get_AllResolved() const { return allResolved; }

    std::vector<TextureBinding> bindings;
    bool allResolved = false;

private:
    bool Resolve(TextureBinding& binding);
    std::string objectName_;
};


struct Md5Digest
{
    uint32_t A = 0, B = 0, C = 0, D = 0;
};

class Md5Hasher
{
public:
    using Changing = std::function<void(const std::vector<uint8_t>& input)>;
    using Changed = std::function<void(const std::vector<uint8_t>& input, const std::string& digest)>;

    Md5Hasher() { set_Value(""); }
    // One byte per character, its low 8 bits (no text encoding).
    void set_Value(const std::u16string& text);
    void set_Value(const std::string& latin1);
    void set_ValueAsBytes(const std::vector<uint8_t>& bytes);
    std::u16string get_Value() const;
    std::vector<uint8_t> get_ValueAsBytes() const { return input; }
    std::string get_FingerPrint() const;

    // Subscription lists swapped whole with compare-and-exchange.
    void AddValueChanging(Changing handler);
    void AddValueChanged(Changed handler);

    static Md5Digest Compute(const uint8_t* data, size_t size);

    std::vector<uint8_t> input;
    Md5Digest digest;

private:
    void SetInput(std::vector<uint8_t> bytes);
    std::atomic<std::shared_ptr<const std::vector<Changing>>> changing_;
    std::atomic<std::shared_ptr<const std::vector<Changed>>> changed_;
};

struct CharacterSlotNames
{
    static constexpr const char* kSlot0Primary = "Weapon_R";
    static constexpr const char* kSlot0Secondary = "Hand_R";
    static constexpr const char* kSlot1Primary = "Weapon_L";
    static constexpr const char* kSlot1Secondary = "Hand_L";
    static constexpr const char* kBack = "Back";
    // Slot 0 or 1 for a name matching one of the four, tested in order; -1 otherwise.
    static int32_t SlotOf(const std::string& name);
};

} // namespace zz::game
