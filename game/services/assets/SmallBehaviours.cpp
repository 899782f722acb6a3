/*
 * Holds small independent helpers: a bouncing node, an id pair comparison, a binder that gives
 * materials their textures by name, an MD5 hasher with change events, and a name to slot lookup.
 * The binder reaches loaded assets through one scene load pointer, which may be null. The hasher
 * keeps its input and digest in step by sending the setters through one method, which calls
 * handlers before and after the change.
 */
#include "game/services/assets/SmallBehaviours.h"

#include <cmath>
#include <cstring>

#include "game/services/assets/AssetHelpers.h"

namespace zz::game
{

// Takes the current height as the floor, so it has to run before the first update and with the
// node in its resting place.
void BounceMotion::Start()
{
    restHeight = node_->LocalPosition().y;
    speed = initialSpeed;
}

void BounceMotion::Update(float dt)
{
    if (speed == 0.0f)
        return;
    Vec3 p = node_->LocalPosition();
    p.y += speed * dt;
    speed += dt * kGravity;
    // Landing needs a downward speed as well as a position below the floor. The node is put back
    // on the floor, and a rebound slower than kStopSpeed becomes exactly zero, which the test at
    // the top takes as at rest.
    if (speed < 0.0f && p.y < restHeight)
    {
        speed *= kRebound;
        p.y = restHeight;
        if (std::fabs(speed) < kStopSpeed)
            speed = 0.0f;
    }
    node_->SetLocalPosition(p);
}

const IdPair IdPair::None{-1, 0};

bool IdPair::Equals(const std::any& other) const
{
    const IdPair* p = std::any_cast<IdPair>(&other);
    return p != nullptr && *p == *this;
}

namespace
{
SceneLoadEntries* g_SceneLoad = nullptr;

std::string Format(const char* format, const std::string& a, const std::string& b)
{
    std::string out = format;
    out.replace(out.find("{0}"), 3, a);
    out.replace(out.find("{1}"), 3, b);
    return out;
}
} // namespace

void SetSceneLoadEntries(SceneLoadEntries* entries)
{
    g_SceneLoad = entries;
}

void TextureReferenceBinder::Register()
{
    if (g_SceneLoad == nullptr)
        return;
    if (SceneLoadEntry* entry = g_SceneLoad->FindEntry(objectName_))
        entry->AttachBinder(this);
}

// All or nothing: one missing texture returns before the material is touched, so a later call can
// try again. Empty names leave a null slot, which keeps the later textures at their own index;
// names past kMaxTextures are ignored.
bool TextureReferenceBinder::Resolve(TextureBinding& binding)
{
    const size_t count = std::min(binding.textureNames.size(), TextureBinding::kMaxTextures);
    std::vector<AssetRef> slots(count);
    for (size_t i = 0; i < count; ++i)
    {
        const std::string& name = binding.textureNames[i];
        if (name.empty())
            continue;
        AssetRef found = g_SceneLoad ? g_SceneLoad->FindLoadedAsset(name) : nullptr;
        if (!IsAlive(found))
            return false;
        slots[i] = std::move(found);
    }
    binding.resolved = MaterialTextures::Apply(binding.material, &slots);
    return binding.resolved;
}

// Can be called again as assets arrive: bindings already resolved are skipped. A failure does not
// stop the loop, so each unresolved binding gets its own warning.
bool TextureReferenceBinder::ResolveAll()
{
    allResolved = true;
    for (size_t i = 0; i < bindings.size(); ++i)
    {
        TextureBinding& binding = bindings[i];
        if (binding.resolved)
            continue;
        if (!IsAlive(binding.material))
        {
            Assets().LogWarning(Format(kNoMaterialFormat, objectName_, std::to_string(i)));
            allResolved = false;
        }
        else if (!Resolve(binding))
        {
            Assets().LogWarning(Format(kMissingFormat, objectName_, binding.material->Name()));
            allResolved = false;
        }
    }
    return allResolved;
}

// ---- MD5 (RFC 1321) ----
namespace
{
constexpr uint32_t kShift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                                 14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                                 4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr uint32_t kIndex[64] = {0,  1,  2,  3,  4, 5, 6,  7, 8,  9,  10, 11, 12, 13, 14, 15, 1, 6,  11, 0, 5, 10,
                                 15, 4,  9,  14, 3, 8, 13, 2, 7,  12, 5,  8,  11, 14, 1,  4,  7, 10, 13, 0, 3, 6,
                                 9,  12, 15, 2,  0, 7, 14, 5, 12, 3,  10, 1,  8,  15, 6,  13, 4, 11, 2,  9};

// The count must be 1 to 31, as a shift by 32 is undefined; kShift stays within 4 to 23.
inline uint32_t Rotl(uint32_t x, uint32_t c)
{
    return (x << c) | (x >> (32 - c));
}

void Block(Md5Digest& d, const uint8_t* p)
{
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(p[i * 4]) | uint32_t(p[i * 4 + 1]) << 8 | uint32_t(p[i * 4 + 2]) << 16 |
               uint32_t(p[i * 4 + 3]) << 24;
    uint32_t a = d.A, b = d.B, c = d.C, dd = d.D;
    // The four rounds without branches: one step shape per round, the
    // message word order from the table.
    auto step = [&](uint32_t f, uint32_t i)
    {
        // f arrives already computed from the old registers, so they can be shifted here; dd is
        // saved first because the next line overwrites it.
        const uint32_t next = dd;
        dd = c;
        c = b;
        b = b + Rotl(a + f + kSine[i] + m[kIndex[i]], kShift[i]);
        a = next;
    };
    for (uint32_t i = 0; i < 16; ++i)
        step((b & c) | (~b & dd), i);
    for (uint32_t i = 16; i < 32; ++i)
        step((dd & b) | (~dd & c), i);
    for (uint32_t i = 32; i < 48; ++i)
        step(b ^ c ^ dd, i);
    for (uint32_t i = 48; i < 64; ++i)
        step(c ^ (b | ~dd), i);
    d.A += a;
    d.B += b;
    d.C += c;
    d.D += dd;
}

uint32_t ByteSwap(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}
} // namespace

Md5Digest Md5Hasher::Compute(const uint8_t* data, size_t size)
{
    Md5Digest d{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    size_t whole = size / 64;
    for (size_t i = 0; i < whole; ++i)
        Block(d, data + i * 64);
    uint8_t tail[128] = {};
    const size_t rest = size - whole * 64;
    if (rest != 0)
        std::memcpy(tail, data + whole * 64, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the 8 length bytes must fit after the rest: 55 bytes left over fill one
    // block exactly, 56 need a second one.
    const size_t tailSize = rest < 56 ? 64 : 128;
    const uint64_t bits = uint64_t(size) * 8u;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 8 + size_t(i)] = uint8_t(bits >> (8 * i));
    Block(d, tail);
    if (tailSize == 128)
        Block(d, tail + 64);
    return d;
}

void Md5Hasher::SetInput(std::vector<uint8_t> bytes)
{
    // These handlers get the new bytes while input and digest still hold the old ones. The loaded
    // list stays as it was during the loop, so a handler added to it meanwhile is first called at
    // the next change.
    if (auto handlers = changing_.load(); handlers && !handlers->empty())
        for (const auto& h : *handlers)
            h(bytes);
    input = std::move(bytes);
    digest = Compute(input.data(), input.size());
    if (auto handlers = changed_.load(); handlers && !handlers->empty())
    {
        const std::string text = get_FingerPrint();
        for (const auto& h : *handlers)
            h(input, text);
    }
}

// Keeps only the low byte of each unit: U+0141 is stored as 0x41, the same as A, so only text up
// to U+00FF comes back unchanged from get_Value.
void Md5Hasher::set_Value(const std::u16string& text)
{
    std::vector<uint8_t> bytes(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        bytes[i] = uint8_t(text[i] & 0xff);
    SetInput(std::move(bytes));
}

void Md5Hasher::set_Value(const std::string& latin1)
{
    SetInput(std::vector<uint8_t>(latin1.begin(), latin1.end()));
}

void Md5Hasher::set_ValueAsBytes(const std::vector<uint8_t>& bytes)
{
    SetInput(bytes);
}

std::u16string Md5Hasher::get_Value() const
{
    return std::u16string(input.begin(), input.end());
}

std::string Md5Hasher::get_FingerPrint() const
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (uint32_t word : {digest.A, digest.B, digest.C, digest.D})
    {
        // Digest words hold their first byte lowest; swapping makes the hex come out in byte
        // order, so 0x67452301 prints as 01234567.
        const uint32_t v = ByteSwap(word);
        for (int shift = 28; shift >= 0; shift -= 4)
            out += kHex[(v >> shift) & 0xf];
    }
    return out;
}

namespace
{
// Copies the list, adds the handler and publishes the copy, so a published list never changes
// under a reader. If another thread got in first, the failed exchange reloads current and the next
// copy includes its handler.
template <class H> void Append(std::atomic<std::shared_ptr<const std::vector<H>>>& list, H handler)
{
    auto current = list.load();
    for (;;)
    {
        auto next = std::make_shared<std::vector<H>>(current ? *current : std::vector<H>{});
        next->push_back(handler);
        if (list.compare_exchange_weak(current, std::shared_ptr<const std::vector<H>>(std::move(next))))
            return;
    }
}
} // namespace

void Md5Hasher::AddValueChanging(Changing handler)
{
    Append(changing_, std::move(handler));
}
void Md5Hasher::AddValueChanged(Changed handler)
{
    Append(changed_, std::move(handler));
}

// Two names map to each slot; the match is exact, and -1 means neither slot.
int32_t CharacterSlotNames::SlotOf(const std::string& name)
{
    if (name == kSlot0Primary)
        return 0;
    if (name == kSlot0Secondary)
        return 0;
    if (name == kSlot1Primary)
        return 1;
    if (name == kSlot1Secondary)
        return 1;
    return -1;
}

} // namespace zz::game
