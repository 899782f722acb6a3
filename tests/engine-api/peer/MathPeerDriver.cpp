// Serves the operations of the managed maths types to the numpy peer: one
// request after another on standard input until it ends, each answered on
// standard output before the next is read, so one process serves every
// operation.
//
//   math_peer_driver
//
// All words are little-endian 32-bit: floats travel as their bit patterns,
// booleans and integers as int32.
//   request:  u32 name length, the operation's name, u32 records,
//             u32 words per record, then records x words input words
//   response: u32 records, u32 words per result, then records x words
// A malformed request ends the driver with a message and status 1 (2 for an
// unknown operation, with the list of operations).
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "engine-api/MathTypes.h"

using namespace ZazavEngine;

namespace
{
// Words are copied between memory and the streams with no byte swapping, so the host's order has
// to match the protocol's.
static_assert(std::endian::native == std::endian::little, "the peer protocol is little-endian");

// One record's results; the widest operation (m.mul) gives 16 words.
struct Out
{
    // Left uninitialised on purpose of speed or not, just the first count words hold results, and
    // main copies no more than those.
    uint32_t words[32];
    int count = 0;
    // Stays set once a word has been dropped. Operations do not look at it; main does after the
    // run and then ends the driver.
    bool overflow = false;

    void Word(uint32_t w)
    {
        if (count == 32)
        {
            overflow = true;
            return;
        }
        words[count++] = w;
    }
    // Integers the maths types return fit in 32 bits; a wider type would
    // be cut here, so it is refused at compile time.
    template <typename T> void Int(T v)
    {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "results travel as int32");
        // Going through int32 sign-extends narrower types before the bits are taken, so -1 travels
        // as 0xFFFFFFFF and true as 1.
        Word(static_cast<uint32_t>(static_cast<int32_t>(v)));
    }
    // The bit pattern is kept exactly, so negative zero and NaN reach the peer unchanged.
    void F(float f) { Word(std::bit_cast<uint32_t>(f)); }
    // The comma operator runs left to right, which fixes the order of the words as x, y, z.
    void V(Vector3 v) { F(v.x), F(v.y), F(v.z); }
    void V4(Vector4 v) { F(v.x), F(v.y), F(v.z), F(v.w); }
};

// A view of one record inside main's buffer; it owns nothing. Offsets count words, not vectors,
// and are not checked, so an operation must stay within its declared inputs.
struct In
{
    const float* f;
    Vector3 V3(int i) const { return {f[i], f[i + 1], f[i + 2]}; }
    Vector4 V4(int i) const { return {f[i], f[i + 1], f[i + 2], f[i + 3]}; }
    Quaternion Q(int i) const { return {f[i], f[i + 1], f[i + 2], f[i + 3]}; }
    Matrix4x4 M(int i) const
    {
        Matrix4x4 m;
        // 64 bytes are 16 floats, taken in the matrix's own memory order. The m.mul result goes
        // out in that same order, so the peer needs one layout for both directions.
        std::memcpy(&m, f + i, 64);
        return m;
    }
    Rect R(int i) const { return {f[i], f[i + 1], f[i + 2], f[i + 3]}; }
};

struct Operation
{
    // Words per record, which must cover the highest index that run reads. v3.lerp, for example,
    // reads words 0 to 2, 3 to 5 and 6, so it declares 7. Main refuses a request whose width
    // differs.
    int inputs;
    std::function<void(const In&, Out&)> run;
};

// The table is built on the first call and lives until the process ends, so main may keep
// references into it. Being a map, it lists the names in sorted order for the unknown-operation
// message.
const std::map<std::string, Operation>& Operations()
{
    static const std::map<std::string, Operation> ops = {
        {"v3.dot", {6, [](const In& a, Out& o) { o.F(Vector3::Dot(a.V3(0), a.V3(3))); }}},
        {"v3.cross", {6, [](const In& a, Out& o) { o.V(Vector3::Cross(a.V3(0), a.V3(3))); }}},
        {"v3.normalize", {3, [](const In& a, Out& o) { o.V(Vector3::Normalize(a.V3(0))); }}},
        {"v3.magnitude", {3, [](const In& a, Out& o) { o.F(a.V3(0).get_magnitude()); }}},
        {"v3.distance", {6, [](const In& a, Out& o) { o.F(Vector3::Distance(a.V3(0), a.V3(3))); }}},
        {"v3.lerp", {7, [](const In& a, Out& o) { o.V(Vector3::Lerp(a.V3(0), a.V3(3), a.f[6])); }}},
        {"v3.equal",
         {6,
          [](const In& a, Out& o)
          {
              // Both operators are sent, so the peer can check that they are consistent with one
              // another.
              o.Int(a.V3(0) == a.V3(3));
              o.Int(a.V3(0) != a.V3(3));
          }}},
        {"v3.angle",
         {6,
          [](const In& a, Out& o)
          {
              // The clamped dot product, then the angle from it.
              Vector3 f = Vector3::Normalize(a.V3(0));
              Vector3 t = Vector3::Normalize(a.V3(3));
              // Rounding can carry the dot product of two unit vectors slightly past 1, where an
              // arc cosine has no value. Sending the clamped dot as well lets the peer tell an
              // error in it from an error in the angle.
              o.F(MathUtil::ClampFloat(Vector3::Dot(f, t), -1.0f, 1.0f));
              o.F(Vector3::Angle(a.V3(0), a.V3(3)));
          }}},
        {"v4.dot", {8, [](const In& a, Out& o) { o.F(Vector4::Dot(a.V4(0), a.V4(4))); }}},
        {"mu.smoothstep", {3, [](const In& a, Out& o) { o.F(MathUtil::SmoothStep(a.f[0], a.f[1], a.f[2])); }}},
        {"mu.damp",
         {6,
          [](const In& a, Out& o)
          {
              // The record is read-only, so the velocity goes in through a local variable. It is
              // sent as the second result, after the call, so that the peer can compare its new
              // value too.
              float velocity = a.f[2];
              o.F(MathUtil::DampTowards(a.f[0], a.f[1], velocity, a.f[3], a.f[4], a.f[5]));
              o.F(velocity);
          }}},
        {"mu.wrap", {2, [](const In& a, Out& o) { o.F(MathUtil::Wrap(a.f[0], a.f[1])); }}},
        {"mu.lerp", {3, [](const In& a, Out& o) { o.F(MathUtil::Lerp(a.f[0], a.f[1], a.f[2])); }}},
        {"mu.inverselerp", {3, [](const In& a, Out& o) { o.F(MathUtil::InverseLerp(a.f[0], a.f[1], a.f[2])); }}},
        {"mu.approx", {2, [](const In& a, Out& o) { o.Int(MathUtil::ApproxEqual(a.f[0], a.f[1])); }}},
        {"mu.round",
         {1,
          [](const In& a, Out& o)
          {
              // One float followed by three integers, all from the same input, which lets halves
              // and negative values be compared across the rounding modes.
              o.F(MathUtil::Round(a.f[0]));
              o.Int(MathUtil::RoundToInt(a.f[0]));
              o.Int(MathUtil::CeilToInt(a.f[0]));
              o.Int(MathUtil::FloorToInt(a.f[0]));
          }}},
        {"mu.double",
         {2,
          [](const In& a, Out& o)
          {
              float x = a.f[0], p = a.f[1];
              // Eight results in a fixed order; p serves as the exponent for Pow and as the second
              // argument of LogBase.
              o.F(MathUtil::Sin(x)), o.F(MathUtil::Cos(x)), o.F(MathUtil::Tan(x));
              o.F(MathUtil::Asin(x)), o.F(MathUtil::Acos(x)), o.F(MathUtil::Log(x));
              o.F(MathUtil::Pow(x, p)), o.F(MathUtil::LogBase(x, p));
          }}},
        {"q.mul",
         {8,
          [](const In& a, Out& o)
          {
              // Operand order matters, because a quaternion product does not commute.
              Quaternion q = a.Q(0) * a.Q(4);
              o.F(q.x), o.F(q.y), o.F(q.z), o.F(q.w);
          }}},
        {"q.rotate", {7, [](const In& a, Out& o) { o.V(a.Q(0) * a.V3(4)); }}},
        {"m.mul",
         {32,
          [](const In& a, Out& o)
          {
              Matrix4x4 c = a.M(0) * a.M(16);
              for (int i = 0; i < 16; ++i)
                  o.F((&c.m00)[i]);
          }}},
        {"m.point", {19, [](const In& a, Out& o) { o.V(a.M(0).MultiplyPoint(a.V3(16))); }}},
        {"m.affine", {19, [](const In& a, Out& o) { o.V(a.M(0).MultiplyPointAffine(a.V3(16))); }}},
        {"m.vector", {19, [](const In& a, Out& o) { o.V(a.M(0).MultiplyVector(a.V3(16))); }}},
        {"m.vec4", {20, [](const In& a, Out& o) { o.V4(a.M(0) * a.V4(16)); }}},
        {"rect.ops",
         {9,
          [](const In& a, Out& o)
          {
              // Words 0 to 3 are the rectangle, 4 to 7 the other one, and 8 a new edge position.
              // The record yields 14 words: three integers, then 4, 2, 3 and 2 floats.
              Rect r = a.R(0);
              Rect other = a.R(4);
              o.Int(r.Contains(Vector2{other.m_XMin, other.m_YMin}));
              o.Int(r.Overlaps(other));
              o.Int(r.Overlaps(other, true));
              Rect ordered = Rect::OrderMinMax(r);
              o.F(ordered.m_XMin), o.F(ordered.m_YMin), o.F(ordered.m_Width), o.F(ordered.m_Height);
              Vector2 c = r.get_center();
              o.F(c.x), o.F(c.y);
              // Edges are moved on a copy. Both setters take word 8, and the second works on the
              // rectangle that the first has already changed.
              Rect edges = r;
              edges.set_xMin(a.f[8]);
              edges.set_yMax(a.f[8]);
              o.F(edges.m_XMin), o.F(edges.m_Width), o.F(edges.m_Height);
              // The four words that made the other rectangle are read again here, this time as the
              // arguments of MinMaxRect.
              Rect mm = Rect::MinMaxRect(a.f[4], a.f[5], a.f[6], a.f[7]);
              o.F(mm.m_Width), o.F(mm.m_Height);
          }}},
        {"plane.ops",
         {13,
          [](const In& a, Out& o)
          {
              // Normal and point; a ray's origin and direction as given.
              Plane p = Plane::New(a.V3(0), a.V3(3));
              o.V(p.m_Normal);
              o.F(p.m_Distance);
              o.F(p.GetDistanceToPoint(a.V3(6)));
              // Words 6 to 8 serve twice, as the point whose distance was just measured and as the
              // ray's origin.
              Ray ray{a.V3(6), a.V3(9)};
              // Given a value first, so the word sent is defined even if the raycast were to leave
              // it alone.
              float enter = 0.0f;
              bool hit = p.Raycast(ray, enter);
              o.Int(hit);
              o.F(enter);
              // Uses the distance in word 12 rather than enter, so this result does not depend on
              // whether the ray hit.
              o.V(ray.GetPoint(a.f[12]));
          }}},
        {"plane.three",
         {9,
          [](const In& a, Out& o)
          {
              Plane p = Plane::New(a.V3(0), a.V3(3), a.V3(6));
              o.V(p.m_Normal);
              o.F(p.m_Distance);
          }}},
    };
    return ops;
}
} // namespace

namespace
{
// Reads exactly size bytes; false at a clean end of input before the first
// byte, a message and exit at a cut-off request.
bool ReadAll(void* data, size_t size, bool endAllowed)
{
    size_t got = std::fread(data, 1, size, stdin);
    if (got == size)
        return true;
    // A normal end needs all three: no byte read, the stream at its end, and a caller that allows
    // it. A read error, or a request cut after a few bytes, falls through to the message and exit.
    if (got == 0 && endAllowed && std::feof(stdin))
        return false;
    std::fprintf(stderr, "math_peer_driver: request cut off (%zu of %zu bytes)\n", got, size);
    std::exit(1);
}

// ReadAll exits if the word is incomplete, so w is filled whenever this returns.
uint32_t ReadWord()
{
    uint32_t w;
    ReadAll(&w, 4, false);
    return w;
}

// Does not return. Main depends on that, since it uses the looked-up entry straight after this
// call.
void UnknownOperation(const std::string& name)
{
    std::fprintf(stderr, "math_peer_driver: unknown operation \"%s\"; operations:", name.c_str());
    for (const auto& op : Operations())
        std::fprintf(stderr, " %s", op.first.c_str());
    std::fprintf(stderr, "\n");
    std::exit(2);
}
} // namespace

int main(int argc, char**)
{
    if (argc != 1)
    {
        std::fprintf(stderr, "usage: math_peer_driver < requests > responses (see the file's header)\n");
        return 2;
    }
    // No request is larger than 10^6 records of the widest operation.
    constexpr uint64_t kMaxWords = uint64_t(1) << 28;
    // Both buffers live outside the loop, so their memory is reused from one request to the next.
    std::vector<float> values;
    std::vector<uint32_t> results;
    for (;;)
    {
        uint32_t nameLength;
        // Between two requests is the one place where input may end; the later reads pass false.
        if (!ReadAll(&nameLength, 4, true))
            return 0;
        // Checked before the string is allocated, so a garbled length cannot ask for a huge name.
        if (nameLength == 0 || nameLength > 64)
        {
            std::fprintf(stderr, "math_peer_driver: bad operation name length %u\n", nameLength);
            return 1;
        }
        std::string name(nameLength, '\0');
        ReadAll(name.data(), nameLength, false);
        auto found = Operations().find(name);
        if (found == Operations().end())
            UnknownOperation(name);
        const Operation& op = found->second;
        uint32_t records = ReadWord();
        uint32_t width = ReadWord();
        if (width != static_cast<uint32_t>(op.inputs))
        {
            std::fprintf(stderr, "%s: expected %d values, got %u\n", name.c_str(), op.inputs, width);
            return 1;
        }
        // Widened to 64 bits before multiplying: 2^31 records of 2 words would wrap to 0 in 32
        // bits and pass. The limit of 2^28 words is 1 GiB of input, and it is tested before the
        // buffer grows.
        if (uint64_t(records) * width > kMaxWords)
        {
            std::fprintf(stderr, "%s: %u records are more than a request may hold\n", name.c_str(), records);
            return 1;
        }
        values.resize(size_t(records) * width);
        ReadAll(values.data(), values.size() * sizeof(float), false);

        // An operation does not declare its result count, so the first record sets it and the rest
        // must match. With no records it stays 0.
        int columns = 0;
        uint32_t* slot = nullptr;
        for (uint32_t r = 0; r < records; ++r)
        {
            // A new Out for each record starts the count and the overflow flag afresh.
            Out o;
            // Records lie back to back: with a width of 7, record 2 starts at word 14.
            op.run(In{values.data() + size_t(r) * width}, o);
            if (r == 0)
            {
                columns = o.count;
                results.resize(size_t(records) * columns);
                slot = results.data();
            }
            // A differing count would shift the later rows in the packed response. Nothing has
            // been written for this request yet, so the peer never gets half an answer.
            if (o.overflow || o.count != columns)
            {
                std::fprintf(stderr, "%s: record %u gave %d results, the first %d\n", name.c_str(), r, o.count,
                             columns);
                return 1;
            }
            std::memcpy(slot, o.words, size_t(columns) * 4);
            slot += columns;
        }
        // The loop did not run, so the buffer still holds the previous request's results. Without
        // this they would follow a header that announces 0 records.
        if (records == 0)
            results.clear();
        uint32_t head[2] = {records, static_cast<uint32_t>(columns)};
        // The flush is needed because the peer waits for this answer before it sends more; a
        // response left in the buffer would stall both sides.
        if (std::fwrite(head, 4, 2, stdout) != 2 ||
            std::fwrite(results.data(), 4, results.size(), stdout) != results.size() || std::fflush(stdout) != 0)
        {
            std::fprintf(stderr, "%s: could not write the results\n", name.c_str());
            return 1;
        }
    }
}
