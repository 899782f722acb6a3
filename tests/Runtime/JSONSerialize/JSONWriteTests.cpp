// The JSON writer: the field-write protocol, scalar and structured forms,
// escapes and number forms checked against Python's json and struct modules
// and jq, and round trips through the reader.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>
#include <unistd.h>

#include "Runtime/JSONSerialize/JSONRead.h"
#include "Runtime/JSONSerialize/JSONWrite.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "tests/support/LogCapture.h"

namespace
{
// Copies by pointer and length, so the comparison covers the whole output even if it held a zero
// byte.
std::string Text(const JSONWriteTransfer& w)
{
    CoreString out;
    w.OutputToString(out);
    return std::string(out.c_str(), out.size());
}

// Runs the shell command with `input` on its standard input; its output,
// and its exit status in `status`.
std::string RunWithInput(const std::string& command, const std::string& input, int& status)
{
    // mkstemp overwrites the six X's in place, so the path has to be a writable array rather than
    // a pointer to a literal.
    char path[] = "/tmp/zz-json-peer-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    // The input goes through a file, not a second pipe, so a large document can't leave parent and
    // child each blocked on a full pipe. The one write call must take all of it; a short write
    // fails the test.
    EXPECT_EQ(write(fd, input.data(), input.size()), ssize_t(input.size()));
    close(fd);
    std::string full = command + " < " + path;
    FILE* pipe = popen(full.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    // Reads to end of file before pclose, so a command with much output isn't left blocked on a
    // full pipe. A zero count from fread ends the loop.
    while (pipe != nullptr && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    // pclose gives the wait status, not the bare exit code: 0 still means a clean exit, but exit
    // code 1 arrives as 256 on Linux. A failed popen reports -1, so callers that test for 0 see it
    // too.
    status = pipe != nullptr ? pclose(pipe) : -1;
    // The shell opens the file by name, so it is removed only after pclose has seen the command
    // end.
    unlink(path);
    return output;
}

std::string PythonCompact(const std::string& json, int& status)
{
    return RunWithInput("python3 -c \"import json,sys; d=json.loads(sys.stdin.buffer.read().decode('utf-8')); "
                        "sys.stdout.buffer.write(json.dumps(d, separators=(',',':'), ensure_ascii=False)"
                        ".encode('utf-8'))\"",
                        json, status);
}

TEST(JSONWrite, EmptyWriterAndScalarForms)
{
    // A writer that got no fields still gives an object, not an empty text.
    JSONWriteTransfer empty;
    EXPECT_EQ(Text(empty), "{}");

    JSONWriteTransfer w;
    w.Transfer(int32_t(-5), "i");
    w.Transfer(uint32_t(3000000000u), "u");
    w.Transfer(uint8_t(7), "b");
    // The same byte 7 is a number without the flag and true with it: any nonzero byte counts as
    // true, and 0 as false in the next field.
    w.Transfer(uint8_t(7), "flag", kJSONBoolMeta);
    w.Transfer(uint8_t(0), "off", kJSONBoolMeta);
    w.Transfer(int8_t(-2), "s8");
    w.Transfer(uint16_t(65535), "u16");
    // The 64-bit limits lie outside the range where a double holds every integer, so these digits
    // come out right only if the value stays an integer all the way.
    w.Transfer(int64_t(INT64_MIN), "i64");
    w.Transfer(uint64_t(UINT64_MAX), "u64");
    // The hex form is a string of the eight bytes, lowest byte first: 1 becomes 0100000000000000,
    // and 0x0123456789ABCDEF in the next field becomes efcdab8967452301.
    w.Transfer(uint64_t(1), "hex", kJSONHex64Meta);
    w.Transfer(int64_t(0x0123456789ABCDEF), "hex2", kJSONHex64Meta);
    // A whole float keeps its ".0", which tells it apart from an integer in the text.
    w.Transfer(1.0f, "one");
    // A float is printed as the double it widens to, so 0.1f shows 0.10000000149011612, while the
    // double 0.1 in the next field needs only 0.1.
    w.Transfer(0.1f, "tenth");
    w.Transfer(0.1, "tenthd");
    w.Transfer(true, "t");
    w.Transfer(CoreString("x"), "str");
    w.Transfer(std::string("y"), "std");
    w.Transfer("z", "chars");
    EXPECT_EQ(Text(w), "{\"i\":-5,\"u\":3000000000,\"b\":7,\"flag\":true,\"off\":false,\"s8\":-2,\"u16\":65535,"
                       "\"i64\":-9223372036854775808,\"u64\":18446744073709551615,\"hex\":\"0100000000000000\","
                       "\"hex2\":\"efcdab8967452301\",\"one\":1.0,\"tenth\":0.10000000149011612,\"tenthd\":0.1,"
                       "\"t\":true,\"str\":\"x\",\"std\":\"y\",\"chars\":\"z\"}");
}

TEST(JSONWrite, FloatTextMatchesPythonStruct)
{
    // The values take in both ends of the normal float range, a negative, and numbers with no
    // exact binary form such as 0.3f.
    const float values[] = {0.1f, 1.0f, -2.5f, 1e-7f, 3.4028235e38f, 123456.789f, 1.17549435e-38f, 0.3f, 1e10f};
    // Per line: the float's bytes in hex and our text; Python answers its
    // repr of the float and whether our text reads back as that double.
    std::string input;
    std::vector<std::string> texts;
    for (float f : values)
    {
        JSONWriteTransfer w;
        w.Transfer(f, "v");
        std::string text = Text(w);
        // Cuts the bare number out of the object: the opening {"v": is 5 characters and the
        // closing brace is 1. For {"v":1.0}, 9 characters long, this takes 3 characters from
        // position 5, which is 1.0.
        std::string number = text.substr(5, text.size() - 6);
        texts.push_back(number);
        char hex[9];
        // The bytes go out in memory order and Python unpacks them with '<f', so the two agree on
        // a little-endian machine.
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&f);
        std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
        input += std::string(hex) + " " + number + "\n";
        JSONReadTransfer reader(text.c_str(), 0, kMemTempAlloc);
        // Starts at 0, which is not among the values, so a read that leaves the variable alone
        // fails the comparison.
        float back = 0;
        reader.Transfer(back, "v");
        EXPECT_EQ(back, f) << text;
    }
    int status = 0;
    std::string out = RunWithInput(
        "python3 -c \"import struct,sys\n"
        "for line in sys.stdin:\n"
        "  h, t = line.split()\n"
        "  f = struct.unpack('<f', bytes.fromhex(h))[0]\n"
        "  print(repr(f), int(float(t) == f))\"",
        input, status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> lines;
    size_t at = 0;
    // Splits the output at newlines. A last line without one is taken to the end, because substr
    // limits an oversized length to what is left.
    while (at < out.size())
    {
        size_t nl = out.find('\n', at);
        lines.push_back(out.substr(at, nl - at));
        at = nl == std::string::npos ? out.size() : nl + 1;
    }
    // An assert, since the loop below indexes both lists with the same i.
    ASSERT_EQ(lines.size(), texts.size());
    // The last character is Python's verdict: 1 when our text parses to exactly the double the
    // float widens to. This compares values, so another spelling of the same number passes.
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(lines[i].substr(lines[i].size() - 1), "1") << texts[i] << " / " << lines[i];
    // For the first two values the digits must match Python's repr as well, not only the value.
    EXPECT_EQ(lines[0], texts[0] + " 1"); // 0.1f: 0.10000000149011612 in both
    EXPECT_EQ(lines[1], texts[1] + " 1"); // 1.0
}

TEST(JSONWrite, NonFiniteNumbersAndEscapes)
{
    JSONWriteTransfer w;
    w.Transfer(std::numeric_limits<float>::quiet_NaN(), "nan");
    w.Transfer(-std::numeric_limits<float>::infinity(), "ninf");
    w.Transfer(std::numeric_limits<double>::infinity(), "inf");
    // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
    // the d would join it. The final \xFF is not valid UTF-8 on its own.
    w.Transfer(CoreString("a\tb\"c\x01" "d/e\\f\b\f\n\r\x1F\xC3\xA9\xFF"), "s");
    std::string text = Text(w);
    EXPECT_EQ(text, "{\"nan\":NaN,\"ninf\":-Infinity,\"inf\":Infinity,"
                    "\"s\":\"a\\tb\\\"c\\u0001d/e\\\\f\\b\\f\\n\\r\\u001F\xC3\xA9\xFF\"}");

    JSONReadTransfer reader(text.c_str(), 0, kMemTempAlloc);
    float nan = 0, ninf = 0;
    double inf = 0;
    CoreString s;
    reader.Transfer(nan, "nan");
    reader.Transfer(ninf, "ninf");
    reader.Transfer(inf, "inf");
    reader.Transfer(s, "s");
    // NaN compares unequal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_EQ(ninf, -INFINITY);
    EXPECT_EQ(inf, INFINITY);
    EXPECT_EQ(std::string(s.c_str(), s.size()), "a\tb\"c\x01" "d/e\\f\b\f\n\r\x1F\xC3\xA9\xFF");
}

TEST(JSONWrite, StructuredFormsAndProtocol)
{
    JSONWriteTransfer w;
    // Some types carry a serializedVersion member ahead of their own, as the rectangle and the bit
    // field do here; the colours, bounds and offset do not.
    w.Transfer(Rectf{1, 2, 3, 4}, "rect");
    w.Transfer(BitField{5}, "mask");
    w.Transfer(ColorRGBA32(1, 2, 3, 4), "c32");
    w.Transfer(ColorRGBAf(1, 0.5f, 0, 1), "c");
    w.Transfer(AABB(Vector3f(1, 2, 3), Vector3f(0, 0, 1)), "bounds");
    w.Transfer(RectOffset{1, 2, 3, 4}, "offset");
    w.Transfer(JSONObjectReference{0}, "none");
    w.Transfer(JSONObjectReference{77}, "ref");
    w.Transfer(int32_t(1), "twice");
    // Nothing looks for an earlier field of the same name: both are written, in call order.
    w.Transfer(int32_t(2), "twice");
    dynamic_array<Vector2f> empty(kMemTempAlloc);
    // An array without elements still writes its name and [], so a reader can tell it from a field
    // that is absent.
    w.TransferArray(empty, "empty");
    EXPECT_EQ(Text(w), "{\"rect\":{\"serializedVersion\":\"2\",\"x\":1.0,\"y\":2.0,\"width\":3.0,\"height\":4.0},"
                       "\"mask\":{\"serializedVersion\":\"2\",\"m_Bits\":5},"
                       "\"c32\":{\"r\":1,\"g\":2,\"b\":3,\"a\":4},\"c\":{\"r\":1.0,\"g\":0.5,\"b\":0.0,\"a\":1.0},"
                       "\"bounds\":{\"m_Center\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},"
                       "\"m_Extent\":{\"x\":0.0,\"y\":0.0,\"z\":1.0}},"
                       "\"offset\":{\"m_Left\":1,\"m_Right\":2,\"m_Top\":3,\"m_Bottom\":4},"
                       "\"none\":{\"m_FileID\":0,\"m_PathID\":0},\"ref\":{\"m_FileID\":77,\"m_PathID\":0},"
                       "\"twice\":1,\"twice\":2,\"empty\":[]}");
}

// The curve with its keyframes (each versioned) and its three ints; the
// gradient's keys, times, mode and counts; every member of both in order.
TEST(JSONWrite, CurveAndGradientMembersInOrder)
{
    AnimationCurve curve;
    // Drops whatever keys a new curve has, so that the expected text holds exactly the one pushed
    // below.
    curve.keys.clear();
    curve.keys.push_back(AnimationCurve::Keyframe(0.5f, 2.0f, 0.0f, 1.0f));
    curve.preInfinity = 1;
    curve.postInfinity = 2;
    curve.rotationOrder = 4;
    JSONWriteTransfer w;
    w.Transfer(curve, "curve");
    EXPECT_EQ(Text(w), "{\"curve\":{\"serializedVersion\":\"2\",\"m_Curve\":[{\"serializedVersion\":\"2\","
                       "\"time\":0.5,\"value\":2.0,\"inSlope\":0.0,\"outSlope\":1.0}],"
                       "\"m_PreInfinity\":1,\"m_PostInfinity\":2,\"m_RotationOrder\":4}}");

    Gradient gradient;
    // Only index 1 is changed, for the key and for its time, so a writer that mixed up the indexes
    // would give a different text.
    gradient.keys[1] = ColorRGBA32(1, 2, 3, 4);
    gradient.colorTimes[1] = 65535;
    gradient.mode = 1;
    JSONWriteTransfer g;
    g.Transfer(gradient, "g");
    // The expected text is built from the gradient's own values, so the defaults need not be
    // spelled out. What it fixes is the names, their order and the grouping: eight keys, eight
    // colour times, eight alpha times, then mode and counts.
    std::string expected = "{\"g\":{";
    for (int i = 0; i < 8; ++i)
    {
        const ColorRGBA32& k = gradient.keys[i];
        expected += "\"key" + std::to_string(i) + "\":{\"r\":" + std::to_string(k.r) + ",\"g\":" +
                    std::to_string(k.g) + ",\"b\":" + std::to_string(k.b) + ",\"a\":" + std::to_string(k.a) + "},";
    }
    for (int i = 0; i < 8; ++i)
        expected += "\"ctime" + std::to_string(i) + "\":" + std::to_string(gradient.colorTimes[i]) + ",";
    for (int i = 0; i < 8; ++i)
        expected += "\"atime" + std::to_string(i) + "\":" + std::to_string(gradient.alphaTimes[i]) + ",";
    expected += "\"m_Mode\":1,\"m_NumColorKeys\":" + std::to_string(gradient.numColorKeys) +
                ",\"m_NumAlphaKeys\":" + std::to_string(gradient.numAlphaKeys) + "}}";
    EXPECT_EQ(Text(g), expected);
    // Checks the expected text itself, to show that the changed key and time really went into it.
    EXPECT_NE(expected.find("\"key1\":{\"r\":1,\"g\":2,\"b\":3,\"a\":4}"), std::string::npos);
    EXPECT_NE(expected.find("\"ctime1\":65535"), std::string::npos);
}

TEST(JSONWrite, InheritedFlagsSkipsAndUnexpectedNodes)
{
    JSONWriteTransfer w;
    // The flag given to the outer field reaches what is written inside it, though the inner calls
    // pass none: the bytes 1 and 0 become true and false, and 3 becomes true.
    ASSERT_TRUE(w.BeginField("outer", kJSONBoolMeta));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.push_back(1);
    bytes.push_back(0);
    w.TransferArray(bytes, "flags");
    w.Transfer(uint8_t(3), "inner");
    // Closes the field opened by BeginField; fields transferred before this call land inside
    // "outer".
    w.EndField();
    EXPECT_EQ(Text(w), "{\"outer\":{\"flags\":[true,false],\"inner\":true}}");

    JSONWriteTransfer skipping(2);
    // The skipped field leaves neither its name nor a stray comma behind.
    skipping.Transfer(int32_t(1), "gone", kJSONSkippedMeta);
    skipping.Transfer(int32_t(2), "kept");
    EXPECT_EQ(Text(skipping), "{\"kept\":2}");

    LogCapture log;
    JSONWriteTransfer scalar;
    ASSERT_TRUE(scalar.BeginField("s", 0));
    // Setting a string makes the current node a scalar, which can't take members. The Transfer
    // that follows logs one message and drops its value, and the string stays as it was.
    scalar.SetCurrentString("text");
    scalar.Transfer(int32_t(1), "lost");
    scalar.EndField();
    EXPECT_EQ(log.Count("Unexpected node type."), 1u);
    EXPECT_EQ(Text(scalar), "{\"s\":\"text\"}");
}

TEST(JSONWrite, GUIStyleFormAndReadBack)
{
    GUIStyle style;
    style.name = "button";
    style.states[1].background = 42;
    style.states[1].textColor = ColorRGBAf(1, 0, 0, 1);
    style.padding = RectOffset{1, 2, 3, 4};
    style.font = 7;
    style.contentOffset = Vector2f(0.5f, -1);
    style.wordWrap = true;
    JSONWriteTransfer w;
    w.Transfer(style, "style");
    std::string text = Text(w);
    // A find result of 0 means the text begins with this. It also shows that states[0] is written
    // as m_Normal and states[1] as m_Hover.
    EXPECT_EQ(text.find("{\"style\":{\"m_Name\":\"button\",\"m_Normal\":{\"m_Background\":{\"instanceID\":0},"
                        "\"m_TextColor\":{\"r\":0.0,\"g\":0.0,\"b\":0.0,\"a\":1.0}},\"m_Hover\":{\"m_Background\":"
                        "{\"instanceID\":42}"),
              0u)
        << text;
    EXPECT_NE(text.find("\"m_Font\":{\"instanceID\":7},\"m_FontSize\":0"), std::string::npos);
    // The closing braces in the pattern make m_StretchHeight the last member of the style.
    EXPECT_NE(text.find("\"m_StretchWidth\":true,\"m_StretchHeight\":false}}"), std::string::npos);

    JSONReadTransfer r(text.c_str(), 0, kMemTempAlloc);
    GUIStyle back;
    r.Transfer(back, "style");
    JSONWriteTransfer again;
    again.Transfer(back, "style");
    // Comparing the second text with the first checks every member the writer emits, without
    // naming each one.
    EXPECT_EQ(Text(again), text);

    // A background object without "instanceID" reads as no texture.
    JSONReadTransfer partial("{\"s\":{\"m_Background\":{},\"m_TextColor\":{\"g\":1}}}", 0, kMemTempAlloc);
    GUIStyleState state;
    // Starts at 9 so that the 0 below must come from the read, not from the initial value.
    state.background = 9;
    partial.Transfer(state, "s");
    EXPECT_EQ(state.background, 0);
    EXPECT_EQ(state.textColor.g, 1.0f);
}

// Declared ahead because the test comes before the definition. Both use the same field names in
// the same order, and the text comparison depends on that.
std::string ReadAndWriteAgain(const std::string& text);

// Everything the writer emits, read back by the reader and by Python and jq.
TEST(JSONWrite, WrittenDocumentsRoundTripThroughReaderPythonAndJq)
{
    // Each element gets its own value, a multiple of 0.25 that a float holds exactly, so swapped
    // elements show up. Element 9 holds 2.25, which the read side looks up as Get(1, 2), row 1 of
    // column 2: 1 + 2 x 4 = 9.
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = float(i) * 0.25f;
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 1.0f, 0.5f, 0.5f));
    curve.AddKey(Keyframe(2.0f, -1.0f, 0.0f, 0.0f));
    curve.preInfinity = 0;
    Gradient gradient;
    gradient.keys[1] = ColorRGBA32(10, 20, 30, 40);
    gradient.colorTimes[1] = 1234;
    dynamic_array<Vector3f> points(kMemTempAlloc);
    points.push_back(Vector3f(1, 2, 3));
    points.push_back(Vector3f(-0.1f, 1e10f, 0));
    std::vector<CoreString> names = {CoreString("a"), CoreString("\xE2\x82\xAC\t\"/")};

    JSONWriteTransfer w;
    w.Transfer(int32_t(-7), "i");
    w.Transfer(uint32_t(4000000000u), "u");
    w.Transfer(int64_t(-5000000000LL), "l");
    w.Transfer(uint64_t(UINT64_MAX), "ul");
    w.Transfer(0.3f, "f");
    w.Transfer(1e300, "d");
    w.Transfer(Quaternionf(0, 0, 0, 1), "q");
    w.Transfer(m, "m");
    w.Transfer(curve, "curve");
    w.Transfer(gradient, "gradient");
    w.TransferArray(points, "points");
    w.TransferArray(names, "names");
    std::string text = Text(w);

    int status = 0;
    // With -e, jq fails when its last output is null or false as well as on a parse error; an
    // object gives status 0.
    RunWithInput("jq -e . > /dev/null", text, status);
    EXPECT_EQ(status, 0);
    // Python's own compact text of what it parsed, read and written again
    // here, gives our text back: Python read the same values.
    std::string python = PythonCompact(text, status);
    EXPECT_EQ(status, 0);
    // Python may spell the same number differently, so its text is not compared directly. It is
    // read and written here first, which brings it back to our spelling.
    EXPECT_EQ(ReadAndWriteAgain(python), text);
    EXPECT_EQ(ReadAndWriteAgain(text), text);
}

std::string ReadAndWriteAgain(const std::string& text)
{
    JSONReadTransfer r(text.c_str(), 0, kMemTempAlloc);
    int32_t i = 0;
    uint32_t u = 0;
    int64_t l = 0;
    uint64_t ul = 0;
    float f = 0;
    double d = 0;
    // Starts with all ones so that x reading as 0 proves the field was read.
    Quaternionf q(1, 1, 1, 1);
    Matrix4x4f m2;
    AnimationCurve curve2;
    Gradient gradient2;
    dynamic_array<Vector3f> points2(kMemTempAlloc);
    std::vector<CoreString> names2;
    r.Transfer(i, "i");
    r.Transfer(u, "u");
    r.Transfer(l, "l");
    r.Transfer(ul, "ul");
    r.Transfer(f, "f");
    r.Transfer(d, "d");
    r.Transfer(q, "q");
    r.Transfer(m2, "m");
    r.Transfer(curve2, "curve");
    r.Transfer(gradient2, "gradient");
    r.TransferArray(points2, "points");
    r.TransferArray(names2, "names");
    EXPECT_EQ(i, -7);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_EQ(l, -5000000000LL);
    EXPECT_EQ(ul, UINT64_MAX);
    EXPECT_EQ(f, 0.3f);
    EXPECT_EQ(d, 1e300);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(m2.Get(1, 2), 2.25f);
    EXPECT_EQ(curve2.GetKeyCount(), 2u);
    // An EXPECT does not stop the function, so the condition keeps the key lookups in range when
    // the count is wrong.
    if (curve2.GetKeyCount() == 2)
    {
        EXPECT_EQ(curve2.GetKey(0).inSlope, 0.5f);
        EXPECT_EQ(curve2.GetKey(1).value, -1.0f);
    }
    EXPECT_EQ(curve2.preInfinity, 0);
    EXPECT_EQ(gradient2.keys[1], ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(gradient2.colorTimes[1], 1234);
    // A wrong size only skips this check. It still fails in the caller, because the rewritten text
    // would then differ.
    if (points2.size() == 2)
    {
        EXPECT_EQ(points2[1], Vector3f(-0.1f, 1e10f, 0));
    }
    if (names2.size() == 2)
    {
        EXPECT_STREQ(names2[1].c_str(), "\xE2\x82\xAC\t\"/");
    }

    // Writing what was read.
    JSONWriteTransfer again;
    // Same names and order as in the test above, since the caller compares the two texts byte for
    // byte.
    again.Transfer(i, "i");
    again.Transfer(u, "u");
    again.Transfer(l, "l");
    again.Transfer(ul, "ul");
    again.Transfer(f, "f");
    again.Transfer(d, "d");
    again.Transfer(q, "q");
    again.Transfer(m2, "m");
    again.Transfer(curve2, "curve");
    again.Transfer(gradient2, "gradient");
    again.TransferArray(points2, "points");
    again.TransferArray(names2, "names");
    return Text(again);
}
} // namespace
