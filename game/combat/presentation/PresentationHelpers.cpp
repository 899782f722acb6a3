/*
 * Gives scene code small operations on engine objects and plain data: circling a pivot, driving a
 * particle system, copying textures between materials, stepping through materials, parsing numbers
 * and combining bit sets. Engine pointers are borrowed, not owned, and a missing pivot or particle
 * system turns a call into a no-op, while malformed text or too short a bit set throws. Texture
 * copying goes through an interface, so the shader matching does not depend on engine materials.
 */
#include "game/combat/presentation/PresentationHelpers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <memory>

#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/ParticleSystem.h"
#include "engine-api/Renderer.h"
#include "engine-api/Transform.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/shared/BitSet.h"
#include "game/shared/ComponentLookup.h"

namespace zz::game
{
namespace
{
bool Live(ZazavEngine::Object* object)
{
    return ZazavEngine::Object::op_Implicit(object);
}

class EngineMaterialSlots final : public IMaterialSlots
{
public:
    explicit EngineMaterialSlots(ZazavEngine::Material* m) : material(m) {}
    bool HasShader() const override { return Live(material->get_shader()); }
    std::string ShaderName() const override { return lookup_detail::Utf8(material->get_shader()->get_name()); }
    ZazavEngine::Texture* GetTexture(const std::string& property) const override
    {
        return material->GetTexture(script::StringNew(property.c_str()));
    }
    void SetTexture(const std::string& property, ZazavEngine::Texture* texture) override
    {
        material->SetTexture(script::StringNew(property.c_str()), texture);
    }
    ZazavEngine::Material* material;
};
} // namespace

// Orbiting rig.

void OrbitingBehaviour::Orbit()
{
    if (!Live(pivot))
        return;
    ZazavEngine::Vector3 position;
    ZazavEngine::Quaternion rotation;
    Advance(GameTime::GetGameClock().GetDeltaTime(), position, rotation);
    ZazavEngine::Transform* t = get_transform();
    t->set_position(position);
    t->set_rotation(rotation);
}

void OrbitingBehaviour::Advance(float deltaTime, ZazavEngine::Vector3& position, ZazavEngine::Quaternion& rotation)
{
    // The angle is in radians and grows without wrapping. At angle 0, with the default radius 10
    // and height 5, the rig sits at the centre plus (0, 5, 10) and looks along (0, -5, -10); the
    // default speed of 1 takes about 6.28 s a turn.
    angle += deltaTime * angularSpeed;
    ZazavEngine::Vector3 centre = Centre();
    position = ZazavEngine::Vector3{centre.x + std::sin(angle) * radius, centre.y + height,
                                    centre.z + std::cos(angle) * radius};
    ZazavEngine::Vector3 look = Centre();
    ZazavEngine::Vector3 forward{look.x - position.x, look.y - position.y, look.z - position.z};
    // The look rotation applies first and the yaw then turns it about the world's up axis; the
    // other order would yaw about the tilted view's own up axis.
    rotation = ZazavEngine::Quaternion::AngleAxis(yawOffset, ZazavEngine::Vector3{0, 1, 0}) *
               ZazavEngine::Quaternion::LookRotation(forward);
}

ZazavEngine::Vector3 OrbitingBehaviour::Centre()
{
    return Live(pivot) ? pivot->get_position() : ZazavEngine::Vector3{0, 0, 0};
}

ZazavEngine::Vector3 OrbitingBehaviour::TargetOffset(const ZazavEngine::Vector3&)
{
    return ZazavEngine::Vector3{0, lookHeight, 0};
}

ZazavEngine::Vector3 OrbitingBehaviour::LookTarget()
{
    ZazavEngine::Vector3 p = get_transform()->get_position();
    ZazavEngine::Vector3 offset = TargetOffset(p);
    return ZazavEngine::Vector3{p.x + offset.x, p.y + offset.y, p.z + offset.z};
}

// Particle handle.

ParticleHandle::ParticleHandle(ZazavEngine::Transform* root, const std::string& path)
{
    // When no system is found, transform is null as well and the other methods do nothing.
    system = TransformUtil::FindComponent<ZazavEngine::ParticleSystem>(root, path, false);
    transform = Live(system) ? system->get_transform() : nullptr;
}

void ParticleHandle::SetActive(bool value)
{
    if (Live(system))
        system->get_gameObject()->SetActive(value);
}

void ParticleHandle::Play()
{
    if (Live(system))
        system->Play(true);
}

void ParticleHandle::PlayAt(float x, float y, float z)
{
    Play();
    if (Live(transform))
        transform->set_localPosition(ZazavEngine::Vector3{x, y, z});
}

void ParticleHandle::Stop()
{
    if (Live(system))
        system->Stop(true, 1);
}

void ParticleHandle::Clear()
{
    if (Live(system))
        system->Clear(true);
}

// Texture slots.

std::unique_ptr<IMaterialSlots> IMaterialSlots::Of(ZazavEngine::Material* material)
{
    if (!Live(material))
        return nullptr;
    return std::make_unique<EngineMaterialSlots>(material);
}

bool ShaderTextureSlots::Matches(const IMaterialSlots* material) const
{
    // The order matters: ShaderName reads through the shader pointer, so HasShader has to come
    // first.
    return material != nullptr && material->HasShader() && material->ShaderName() == shaderName;
}

bool ShaderTextureSlots::GetTextures(const IMaterialSlots* material, std::vector<ZazavEngine::Texture*>& out) const
{
    // Cleared before the match test, so a failed call leaves no textures of an earlier material
    // behind.
    out.clear();
    if (!Matches(material))
        return false;
    // Null textures are kept, so positions stay in step with propertyNames and the list can go
    // straight to SetTextures.
    for (const std::string& property : propertyNames)
        out.push_back(material->GetTexture(property));
    return true;
}

bool ShaderTextureSlots::SetTextures(IMaterialSlots* material, const std::vector<ZazavEngine::Texture*>* textures) const
{
    // Checked up front so that nothing is set by halves: three names with two textures change
    // nothing, while with five textures the first three are used.
    if (!Matches(material) || textures == nullptr || textures->empty() || textures->size() < propertyNames.size())
        return false;
    for (size_t i = 0; i < propertyNames.size(); ++i)
        material->SetTexture(propertyNames[i], (*textures)[i]);
    return true;
}

// Material cycler.

void MaterialCycler::Step(int32_t delta)
{
    const int32_t count = static_cast<int32_t>(materials.size());
    // Overshoot goes to the opposite end rather than wrapping by remainder: with three materials,
    // 2 plus 1 gives 0, 0 minus 1 gives 2, and 1 plus 5 gives 0.
    index += delta;
    if (index >= count)
        index = 0;
    else if (index < 0)
        index = count - 1;
    // An empty list leaves index at 0 or -1 and stops here. A null entry stops too, but index has
    // already moved, so the next step goes past it.
    if (index < 0 || index >= count || materials[static_cast<size_t>(index)] == nullptr)
        return;
    ZazavEngine::Material* material = materials[static_cast<size_t>(index)];
    // The hook is static, so it replaces the renderer path for every cycler, and it receives
    // target without a liveness test.
    if (assign != nullptr)
    {
        assign(target, material);
        return;
    }
    auto* renderer = Live(target) ? target->GetComponent<ZazavEngine::Renderer>() : nullptr;
    if (Live(renderer))
        renderer->set_material(material);
}

// Text.

float TextHelpers::ParseFloat(const std::string& text)
{
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "1.5x" fails, as do a leading blank and a leading plus.
    // A value out of range raises this same error.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw FormatError("Input string was not in a correct format: " + text);
    return value;
}

int32_t TextHelpers::ParseInt(const std::string& text)
{
    int32_t value = 0;
    const char* first = text.data();
    if (!text.empty() && text[0] == '+')
        ++first;
    auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // Tested before the format check, which would otherwise report a number such as 2147483648 as
    // malformed.
    if (error == std::errc::result_out_of_range)
        throw OverflowError("Value was either too large or too small for an Int32: " + text);
    if (error != std::errc() || end != text.data() + text.size() || first == text.data() + text.size())
        throw FormatError("Input string was not in a correct format: " + text);
    return value;
}

// Bit sets.

namespace
{
template <class Op> void Combine(BitSet& set, const BitSet& other, Op op)
{
    const auto& words = set.Words();
    const auto& others = other.Words();
    if (others.size() < words.size())
        throw IndexOutOfRangeError("BitSet: the other set has fewer words");
    // The set keeps its words private: rebuild them bit by bit in place.
    for (int32_t i = 0; i < set.Length(); ++i)
    {
        // Bit i is read from both sets before Set writes it, so a set may also be combined with
        // itself.
        uint32_t a = words[static_cast<size_t>(BitSet::WordIndex(i))] >> BitSet::BitIndex(i) & 1u;
        uint32_t b = others[static_cast<size_t>(BitSet::WordIndex(i))] >> BitSet::BitIndex(i) & 1u;
        set.Set(i, op(a, b) != 0);
    }
}
} // namespace

void BitSetOps::And(BitSet& set, const BitSet& other)
{
    Combine(set, other, [](uint32_t a, uint32_t b) { return a & b; });
}

void BitSetOps::Or(BitSet& set, const BitSet& other)
{
    Combine(set, other, [](uint32_t a, uint32_t b) { return a | b; });
}

} // namespace zz::game
