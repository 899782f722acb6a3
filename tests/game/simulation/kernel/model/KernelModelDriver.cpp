// Reads one operation's inputs (one record a line) from standard input and
// writes one result line per record, for the Python model to compare.
//
//   kernel_model_driver <operation>
//
// Tokens are separated by one space: integers in decimal, floats as the
// decimal of their 32-bit pattern, texts as 'n' (null) or 'x' and the hex of
// their UTF-16LE bytes, byte arrays as 'x' and their hex. A raised error is
// written as 'E' and its kind number.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "game/combat/kernel/TextCodec.h"
#include "game/flow/kernel/StableHash.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/FixedMath.h"
#include "game/simulation/kernel/FixedVector.h"
#include "game/simulation/kernel/KernelStateHash.h"
#include "game/simulation/kernel/SimRandom.h"
#include "game/simulation/kernel/TrigTables.h"

using namespace zz::game;

namespace {

using Args = std::vector<std::string_view>;

// Appends a result line's tokens to the whole output text.
struct Out {
    std::string& text;
    // Where the current line begins in text. main sets it before each record and Space compares
    // against it, so the first token of a line gets no leading space even when earlier lines are
    // still waiting in the text.
    size_t start = 0;
    void Space() {
        if (text.size() > start) text.push_back(' ');
    }
    // Twenty characters hold the longest value, -9223372036854775808, so to_chars cannot run out
    // of room. It writes no terminator, hence the append up to the returned end pointer.
    void Int(int64_t v) {
        Space();
        char digits[24];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
    }
    void Raw(Fixed f) { Int(f.raw); }
    void Vec(FixedVector3 v) { Int(v.x.raw), Int(v.y.raw), Int(v.z.raw); }
    // The pattern is widened without a sign, so -1.0f (0xBF800000) is written as 3212836864.
    // Writing bits instead of a rounded decimal keeps the sign of zero and the bits of a NaN
    // comparable.
    void Float(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Int(bits);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    void Hex(const uint8_t* data, size_t n) {
        Space();
        text.push_back('x');
        for (size_t i = 0; i < n; ++i) text.push_back(kHex[data[i] >> 4]), text.push_back(kHex[data[i] & 15]);
    }
    void Bytes(const std::vector<uint8_t>& b) { Hex(b.data(), b.size()); }
    // 'A' (0x0041) becomes "4100". A surrogate pair is written as its two units, since the loop
    // goes by char16_t and not by character.
    void Str(const Text& t) {
        // UTF-16LE: each unit's low byte first.
        Space();
        text.push_back('x');
        for (char16_t c : t) {
            text.push_back(kHex[(c >> 4) & 15]), text.push_back(kHex[c & 15]);
            text.push_back(kHex[c >> 12]), text.push_back(kHex[(c >> 8) & 15]);
        }
    }
};

// A missing token makes at() throw std::out_of_range, which main's handler for KernelError does
// not take, so a short record ends the program. A token that is not a number, or does not fit in
// 64 bits, leaves v at 0.
int64_t I(const Args& a, size_t k) {
    int64_t v = 0;
    std::from_chars(a.at(k).data(), a.at(k).data() + a.at(k).size(), v);
    return v;
}
// Keeps the low 32 bits, so 4294967295 and -1 give the same value.
int32_t I32(const Args& a, size_t k) { return static_cast<int32_t>(I(a, k)); }
Fixed R(const Args& a, size_t k) { return Fixed::FromRaw(I32(a, k)); }
// Takes three tokens, so the argument after a vector at k is at k + 3: two vectors and a scalar
// are read at 0, 3 and 6.
FixedVector3 V(const Args& a, size_t k) { return FixedVector3::FromRaw(I32(a, k), I32(a, k + 1), I32(a, k + 2)); }
float F(const Args& a, size_t k) {
    uint32_t bits = static_cast<uint32_t>(I(a, k));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
// Expects lower-case digits, as kHex has them: 'b' gives 98 - 97 + 10 = 11.
int HexDigit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }
// The leading 'x' is skipped, so "x" alone is an empty array and "x0aff" is the bytes 10 and 255.
std::vector<uint8_t> B(const Args& a, size_t k) {
    std::string_view s = a.at(k).substr(1);
    std::vector<uint8_t> b(s.size() / 2);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(HexDigit(s[2 * i]) * 16 + HexDigit(s[2 * i + 1]));
    return b;
}
// Keeps null and empty text apart: 'n' is nullopt, 'x' an empty Text. "x4100" gives 0x41 | 0x00 <<
// 8, which is 'A'.
std::optional<Text> T(const Args& a, size_t k) {
    if (a.at(k) == "n") return std::nullopt;
    std::vector<uint8_t> b = B(a, k);
    Text t(b.size() / 2, u'\0');
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    return t;
}
// The pointer leads into the optional it is given. With P(T(a, 0)) that is a temporary living
// until the end of the full expression, so the call that uses the pointer must stand in the same
// expression.
NullableText P(const std::optional<Text>& t) { return t ? &*t : nullptr; }

using Op = std::function<void(const Args&, Out&)>;

// An entry reads its tokens by position and writes its results in the order of its o calls, which
// is the order of the tokens on the output line. Entries do not handle a KernelError themselves;
// main turns it into an error line.
std::map<std::string, Op> Operations() {
    std::map<std::string, Op> ops;
    // Fixed.
    ops["f.fromint"] = [](const Args& a, Out& o) { o.Raw(Fixed::FromInt(I32(a, 0))); };
    ops["f.fromparts2"] = [](const Args& a, Out& o) { o.Raw(Fixed::FromParts(I32(a, 0), I32(a, 1))); };
    ops["f.fromparts3"] = [](const Args& a, Out& o) { o.Raw(Fixed(I32(a, 0), I32(a, 1), I32(a, 2))); };
    ops["f.fromthousandths"] = [](const Args& a, Out& o) { o.Raw(Fixed::FromThousandths(I32(a, 0))); };
    ops["f.fromfloat"] = [](const Args& a, Out& o) { o.Raw(Fixed::FromFloat(F(a, 0))); };
    ops["f.tofloat"] = [](const Args& a, Out& o) { o.Float(Fixed::ToFloat(R(a, 0))); };
    ops["f.toint"] = [](const Args& a, Out& o) { o.Int(Fixed::ToInt(R(a, 0))); };
    ops["f.add"] = [](const Args& a, Out& o) { o.Raw(Fixed::Add(R(a, 0), R(a, 1))); };
    ops["f.sub"] = [](const Args& a, Out& o) { o.Raw(Fixed::Subtract(R(a, 0), R(a, 1))); };
    ops["f.neg"] = [](const Args& a, Out& o) { o.Raw(Fixed::Negate(R(a, 0))); };
    ops["f.mul"] = [](const Args& a, Out& o) { o.Raw(Fixed::Multiply(R(a, 0), R(a, 1))); };
    ops["f.div"] = [](const Args& a, Out& o) { o.Raw(Fixed::Divide(R(a, 0), R(a, 1))); };
    ops["f.mulint"] = [](const Args& a, Out& o) { o.Raw(R(a, 0).MultiplyByInt(I32(a, 1))); };
    ops["f.divint"] = [](const Args& a, Out& o) { o.Raw(R(a, 0).DivideByInt(I32(a, 1))); };
    ops["f.square"] = [](const Args& a, Out& o) { o.Raw(R(a, 0).Square()); };
    ops["f.sqrt"] = [](const Args& a, Out& o) { o.Raw(R(a, 0).Sqrt()); };
    ops["f.compare"] = [](const Args& a, Out& o) {
        Fixed x = R(a, 0), y = R(a, 1);
        // Packs six answers into one number. With consistent comparisons x < y gives 2 + 4 + 8 =
        // 14, equality 1 + 8 + 32 = 41 and x > y 2 + 16 + 32 = 50, so a different value means that
        // two operators disagree.
        o.Int(Fixed::Equals(x, y) | Fixed::NotEquals(x, y) << 1 | Fixed::LessThan(x, y) << 2 |
              Fixed::LessOrEqual(x, y) << 3 | Fixed::GreaterThan(x, y) << 4 | Fixed::GreaterOrEqual(x, y) << 5);
    };
    ops["f.tostring"] = [](const Args& a, Out& o) { o.Str(Fixed::ToString(R(a, 0))); };
    ops["f.parse"] = [](const Args& a, Out& o) { o.Raw(Fixed::Parse(P(T(a, 0)))); };
    // Integer and Fixed helpers.
    ops["m.intsqrt"] = [](const Args& a, Out& o) { o.Int(FixedMath::IntSqrt(static_cast<uint32_t>(I(a, 0)))); };
    ops["m.imin"] = [](const Args& a, Out& o) { o.Int(IntMath::Min(I32(a, 0), I32(a, 1))); };
    ops["m.imax"] = [](const Args& a, Out& o) { o.Int(IntMath::Max(I32(a, 0), I32(a, 1))); };
    ops["m.iabs"] = [](const Args& a, Out& o) { o.Int(IntMath::Abs(I32(a, 0))); };
    ops["m.iclamp"] = [](const Args& a, Out& o) { o.Int(IntMath::Clamp(I32(a, 0), I32(a, 1), I32(a, 2))); };
    ops["m.ilerp"] = [](const Args& a, Out& o) { o.Int(IntMath::Lerp(I32(a, 0), I32(a, 1), I32(a, 2), I32(a, 3))); };
    ops["m.iround"] = [](const Args& a, Out& o) { o.Int(IntMath::RoundToMultiple(I32(a, 0), I32(a, 1))); };
    ops["m.mulceil"] = [](const Args& a, Out& o) { o.Int(IntMath::MulCeilPercent(I32(a, 0), I32(a, 1))); };
    ops["m.muldiv"] = [](const Args& a, Out& o) { o.Int(IntMath::MulDiv(I32(a, 0), I32(a, 1), I32(a, 2))); };
    ops["m.muldivsat"] = [](const Args& a, Out& o) { o.Int(IntMath::MulDivSaturate(I32(a, 0), I32(a, 1), I32(a, 2))); };
    ops["m.truncf"] = [](const Args& a, Out& o) { o.Int(IntMath::TruncateToInt32(F(a, 0))); };
    ops["m.truncd"] = [](const Args& a, Out& o) { o.Int(IntMath::TruncateToInt32(static_cast<double>(F(a, 0)) * 100.0)); };
    ops["m.secondsticks"] = [](const Args& a, Out& o) { o.Int(IntMath::SecondsToTicks(F(a, 0), 60)); };
    ops["m.lmin"] = [](const Args& a, Out& o) { o.Int(IntMath::Min(I(a, 0), I(a, 1))); };
    ops["m.lmax"] = [](const Args& a, Out& o) { o.Int(IntMath::Max(I(a, 0), I(a, 1))); };
    ops["m.lclamp"] = [](const Args& a, Out& o) { o.Int(IntMath::Clamp(I(a, 0), I(a, 1), I(a, 2))); };
    ops["m.fabs"] = [](const Args& a, Out& o) { o.Raw(FixedMath::Abs(R(a, 0))); };
    ops["m.ceil"] = [](const Args& a, Out& o) { o.Int(FixedMath::CeilToInt(R(a, 0))); };
    ops["m.flerp"] = [](const Args& a, Out& o) { o.Raw(FixedMath::Lerp(R(a, 0), R(a, 1), R(a, 2))); };
    ops["m.fclamp"] = [](const Args& a, Out& o) { o.Raw(FixedMath::Clamp(R(a, 0), R(a, 1), R(a, 2))); };
    ops["m.fmove"] = [](const Args& a, Out& o) { o.Raw(FixedMath::MoveTowards(R(a, 0), R(a, 1), R(a, 2))); };
    ops["m.sin"] = [](const Args& a, Out& o) { o.Raw(FixedMath::Sin(I32(a, 0))); };
    ops["m.cos"] = [](const Args& a, Out& o) { o.Raw(FixedMath::Cos(I32(a, 0))); };
    ops["m.acos"] = [](const Args& a, Out& o) { o.Int(FixedMath::Acos(I32(a, 0))); };
    // Needs no tokens, so an empty line is a valid record: run hands over empty args and the three
    // tables come back on one line, kSin first.
    ops["m.tables"] = [](const Args&, Out& o) {
        for (int16_t v : trig::kSin) o.Int(v);
        for (int16_t v : trig::kCos) o.Int(v);
        for (int16_t v : trig::kAcos) o.Int(v);
    };
    // Vectors and rotations.
    ops["v2.dot"] = [](const Args& a, Out& o) { o.Raw(FixedVector2::Dot({R(a, 0), R(a, 1)}, {R(a, 2), R(a, 3)})); };
    ops["v2.dotp"] = [](const Args& a, Out& o) {
        o.Raw(FixedVector2::DotPrecise({R(a, 0), R(a, 1)}, {R(a, 2), R(a, 3)}));
    };
    ops["v2.mag"] = [](const Args& a, Out& o) { o.Raw(FixedVector2::Magnitude({R(a, 0), R(a, 1)})); };
    ops["v2.norm"] = [](const Args& a, Out& o) {
        FixedVector2 n = FixedVector2::Normalized({R(a, 0), R(a, 1)});
        o.Raw(n.x), o.Raw(n.y);
    };
    ops["v3.sqrmag"] = [](const Args& a, Out& o) { o.Raw(FixedVector3::SqrMagnitude(V(a, 0))); };
    ops["v3.mag"] = [](const Args& a, Out& o) { o.Raw(FixedVector3::Magnitude(V(a, 0))); };
    ops["v3.magc"] = [](const Args& a, Out& o) { o.Raw(FixedVector3::MagnitudeCoarse(V(a, 0))); };
    ops["v3.norm"] = [](const Args& a, Out& o) { o.Vec(FixedVector3::Normalized(V(a, 0))); };
    ops["v3.dot"] = [](const Args& a, Out& o) { o.Raw(FixedVector3::Dot(V(a, 0), V(a, 3))); };
    ops["v3.cross"] = [](const Args& a, Out& o) { o.Vec(FixedVector3::Cross(V(a, 0), V(a, 3))); };
    ops["v3.angle"] = [](const Args& a, Out& o) { o.Int(FixedVector3::Angle(V(a, 0), V(a, 3))); };
    ops["v3.movemag"] = [](const Args& a, Out& o) { o.Raw(FixedVector3::MoveMagnitude(R(a, 0), R(a, 1), R(a, 2))); };
    ops["v3.move"] = [](const Args& a, Out& o) { o.Vec(FixedVector3::MoveTowards(V(a, 0), V(a, 3), R(a, 6))); };
    ops["v3.rotate"] = [](const Args& a, Out& o) {
        o.Vec(FixedVector3::RotateTowards(V(a, 0), V(a, 3), I32(a, 6), R(a, 7)));
    };
    ops["v3.lerp"] = [](const Args& a, Out& o) { o.Vec(FixedVector3::Lerp(V(a, 0), V(a, 3), R(a, 6))); };
    ops["v3.mulint"] = [](const Args& a, Out& o) { o.Vec(FixedVector3::MultiplyByInt(V(a, 0), I32(a, 3))); };
    ops["v3.divint"] = [](const Args& a, Out& o) { o.Vec(FixedVector3::DivideByInt(V(a, 0), I32(a, 3))); };
    ops["v3.bymatrix"] = [](const Args& a, Out& o) {
        FixedMatrix3 m{};
        for (int i = 0; i < 9; ++i) m.m[i] = R(a, 3 + i);
        o.Vec(FixedVector3::TransformByMatrix(V(a, 0), m));
    };
    ops["v3.fromfloats"] = [](const Args& a, Out& o) { o.Vec(FixedVector3::FromFloats(F(a, 0), F(a, 1), F(a, 2))); };
    ops["v3.tostring"] = [](const Args& a, Out& o) { o.Str(FixedVector3::ToString(V(a, 0))); };
    ops["v3.parse"] = [](const Args& a, Out& o) { o.Vec(FixedVector3::Parse(P(T(a, 0)))); };
    ops["mat.axis"] = [](const Args& a, Out& o) {
        FixedMatrix3 m = FixedMath::AxisAngle(V(a, 0), I32(a, 3));
        for (Fixed f : m.m) o.Raw(f);
    };
    ops["mat.apply"] = [](const Args& a, Out& o) {
        FixedMatrix3 m{};
        m.FromAxisAngle(V(a, 0), I32(a, 3));
        o.Vec(m.Transform(V(a, 4)));
        // Transpose changes m in place, so the second result comes from the same matrix turned
        // over, and one record covers both directions.
        m.Transpose();
        o.Vec(m.Transform(V(a, 4)));
    };
    // Random source: seed, then `skip` outputs, then the draw.
    ops["r.next"] = [](const Args& a, Out& o) {
        SimRandom r(I32(a, 0));
        // Here the count is the number of outputs to write, not to skip. The cast makes them
        // signed, so a 64-bit output with its top bit set appears as a negative number.
        for (int64_t i = 0, n = I(a, 1); i < n; ++i) o.Int(static_cast<int64_t>(r.Next()));
    };
    ops["r.range"] = [](const Args& a, Out& o) {
        SimRandom r(I32(a, 0));
        for (int64_t i = 0, n = I(a, 1); i < n; ++i) r.Next();
        o.Int(r.Range(I(a, 2), I(a, 3)));
        // The count goes out beside the value: two generators can agree on a number and still have
        // used a different number of draws, which would part them later.
        o.Int(r.GetDrawCount());
    };
    ops["r.rangefixed"] = [](const Args& a, Out& o) {
        SimRandom r(I32(a, 0));
        for (int64_t i = 0, n = I(a, 1); i < n; ++i) r.Next();
        o.Raw(r.RangeFixed(R(a, 2), R(a, 3)));
        // The state after the draw shows whether the generator advanced as the model's did, even
        // where the drawn value is the same.
        o.Int(static_cast<int64_t>(r.state0));
    };
    ops["r.weighted"] = [](const Args& a, Out& o) {
        SimRandom r(I32(a, 0));
        for (int64_t i = 0, n = I(a, 1); i < n; ++i) r.Next();
        std::vector<int32_t> w;
        for (size_t k = 2; k < a.size(); ++k) w.push_back(I32(a, k));
        o.Int(r.WeightedIndex(w));
    };
    // Hashes, binary strings and the text codec.
    ops["h.stable"] = [](const Args& a, Out& o) { o.Int(StableHash(P(T(a, 0)))); };
    ops["h.message"] = [](const Args& a, Out& o) { o.Int(MessageHash(P(T(a, 0)))); };
    ops["s.wide"] = [](const Args& a, Out& o) {
        Text t = *T(a, 0);
        MemoryStream s(2);
        GameBinaryWriter w(s);
        o.Int(w.WriteWideString(t));
        o.Int(GameBinaryWriter::GetWideStringSize(t));
        o.Bytes(s.Bytes());
        // Writer and reader share the stream and its position, so without the rewind the reader
        // would start after the bytes just written.
        s.SetPosition(0);
        GameBinaryReader r(s);
        Text back;
        o.Int(r.ReadWideString(back));
        o.Str(back);
    };
    ops["s.byte"] = [](const Args& a, Out& o) {
        Text t = *T(a, 0);
        MemoryStream s(2);
        GameBinaryWriter w(s);
        w.WriteString(t);
        o.Bytes(s.Bytes());
        s.SetPosition(0);
        GameBinaryReader r(s);
        Text back;
        r.ReadString(back);
        o.Str(back);
    };
    ops["t.encode"] = [](const Args& a, Out& o) { o.Str(TextCodec::EncodeBytes(B(a, 0), I(a, 1) != 0)); };
    ops["t.encodetext"] = [](const Args& a, Out& o) {
        Text t = *T(a, 0);
        o.Str(I(a, 1) != 0 ? TextCodec::EncodeTextA(t) : TextCodec::EncodeTextB(t));
    };
    ops["t.decodeb"] = [](const Args& a, Out& o) { o.Bytes(TextCodec::DecodeB(*T(a, 0))); };
    ops["t.rot13"] = [](const Args& a, Out& o) { o.Str(TextCodec::Rotate13(*T(a, 0))); };
    ops["t.escape"] = [](const Args& a, Out& o) { o.Str(TextCodec::Escape(*T(a, 0))); };
    ops["t.mask"] = [](const Args& a, Out& o) {
        std::vector<uint8_t> bytes = B(a, 0);
        TextCodec::MaskWithKey(bytes, B(a, 1));
        o.Bytes(bytes);
    };
    ops["statehash"] = [](const Args& a, Out& o) {
        o.Int(static_cast<int64_t>(KernelStateHash(I32(a, 0), static_cast<int32_t>(I(a, 1)))));
    };
    return ops;
}

// The fflush is needed because stdout is buffered when it leads to a pipe. A failed write ends the
// process with 1 instead of leaving a gap in the answers; on success the text is emptied for
// further lines.
void Flush(std::string& output) {
    if (std::fwrite(output.data(), 1, output.size(), stdout) != output.size() || std::fflush(stdout) != 0) {
        std::perror("write");
        std::exit(1);
    }
    output.clear();
}

} // namespace

// Runs one operation for the whole input. Returns 2 for a wrong call or an unknown operation,
// before any input is read, and 1 when reading fails; a failed write exits with 1 from Flush.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <operation>\n", argv[0]);
        return 2;
    }
    auto ops = Operations();
    auto it = ops.find(argv[1]);
    if (it == ops.end()) {
        std::fprintf(stderr, "unknown operation %s\n", argv[1]);
        return 2;
    }
    std::string output;
    Args args;
    Out out{output};
    auto run = [&](std::string_view line) {
        args.clear();
        while (!line.empty()) {
            size_t sp = line.find(' ');
            args.push_back(line.substr(0, sp));
            if (sp == std::string_view::npos) break;
            line.remove_prefix(sp + 1);
        }
        out.start = output.size();
        try {
            it->second(args, out);
        } catch (const KernelError& e) {
            // Drops tokens the operation wrote before it raised the error, so the line holds the
            // error alone and earlier lines stay.
            output.resize(out.start);
            output += "E" + std::to_string(static_cast<int>(e.Kind()));
        }
        output.push_back('\n');
        // About a pipe's worth: the model compares the answers as they come.
        if (output.size() >= (1u << 16)) Flush(output);
    };
    // Whole lines out of large reads; the buffer grows only for a line longer
    // than it, and a last line may lack its newline.
    std::vector<char> buffer(1 << 20);
    // Bytes at the front of buffer that belong to a line whose newline has not been read yet.
    size_t have = 0;
    for (;;) {
        // Without free room the read would ask for 0 bytes and return 0, which the loop takes for
        // the end of input.
        if (have == buffer.size()) buffer.resize(2 * buffer.size());
        ssize_t n;
        do n = read(0, buffer.data() + have, buffer.size() - have);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            std::perror("read");
            return 1;
        }
        if (n == 0) break;
        std::string_view data(buffer.data(), have + static_cast<size_t>(n));
        size_t begin = 0;
        for (size_t nl; (nl = data.find('\n', begin)) != std::string_view::npos; begin = nl + 1)
            run(data.substr(begin, nl - begin));
        have = data.size() - begin;
        // "1 2\n3" leaves begin at 4 and have at 1, and the '3' moves to the front for the next
        // read to continue. The ranges can overlap, hence memmove.
        std::memmove(buffer.data(), buffer.data() + begin, have);
    }
    // Input ending in a newline leaves have at 0, so no empty record is added at the end.
    if (have > 0) run(std::string_view(buffer.data(), have));
    Flush(output);
    return 0;
}
