/*
 * Checks the JPEG encoder from two sides: its own tables, rounding and byte layout, and the
 * verdict of the external djpeg and cjpeg programs. A picture goes from a colour array through the
 * encoder into a temporary file, is decoded by djpeg to a PPM file, and is read back as RGB bytes
 * for comparison. The tests that call these programs need them on the PATH and fail without them.
 * Array rows run bottom-up while decoded rows run top-down, so comparisons have to flip the row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/data/JpegEncoder.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game {
namespace {

using Bytes = std::vector<uint8_t>;

// Makes a picture of slow waves and a gradient, which JPEG compresses with little loss. Red stays
// within 0.1 to 0.9, green within 0.3 to 0.8 and blue within 0.2 to 0.8, so clamping plays no part
// unless a test overwrites pixels.
std::vector<PixelColor> Smooth(int w, int h) {
    std::vector<PixelColor> px(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(x + y * w)] = {0.5f + 0.4f * std::sin(x * 0.11f), 0.3f + 0.5f * float(y) / float(h),
                                                   0.5f + 0.3f * std::cos((x + y) * 0.07f), 1.0f};
    return px;
}

Bytes EncodeOf(const std::vector<PixelColor>& px, int w, int h, float quality) {
    JpegEncoder e(px, w, h, quality);
    e.Encode();
    EXPECT_TRUE(e.IsDone());
    return e.GetBytes();
}

// Segments before the scan: marker -> payload (after the length).
struct Segment {
    // The byte after the FF, for example 0xDB for quantisation tables.
    uint8_t marker;
    Bytes payload;
};
// Walks the marker segments from just after the two-byte start marker. A segment's length counts
// its own two bytes but not the marker, so the next one starts at i + 2 + len: with length 16 at
// offset 2, the payload is bytes 6 to 19 and the next marker sits at 20.
std::vector<Segment> Segments(const Bytes& jpeg, size_t* scanStart = nullptr) {
    std::vector<Segment> out;
    size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
        uint8_t m = jpeg[i + 1];
        size_t len = static_cast<size_t>(jpeg[i + 2] << 8 | jpeg[i + 3]);
        out.push_back({m, Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(i + 4), jpeg.begin() + static_cast<std::ptrdiff_t>(i + 2 + len))});
        i += 2 + len;
        // Entropy-coded data follows the scan header and has no length, so the walk must end here.
        // At this point i is already the first byte of that data, which is what scanStart reports.
        if (m == 0xDA) break;
    }
    if (scanStart) *scanStart = i;
    return out;
}

// A directory that lives as long as the object. The destructor also runs when a failed ASSERT
// returns early from the test, so the files do not pile up.
class TempDir {
public:
    TempDir() {
        std::string t = ::testing::TempDir() + "jpegXXXXXX";
        // mkdtemp overwrites the XXXXXX in place, so it needs a writable, null-terminated buffer
        // and not the string's constant text.
        std::vector<char> buf(t.begin(), t.end());
        buf.push_back('\0');
        path = mkdtemp(buf.data());
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

void WriteFile(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
Bytes ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}
// Runs a shell command with its error output dropped; 0 means success.
int RunTool(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

// The decoded P6 picture's RGB bytes (top row first), or empty.
Bytes DecodePpm(const Bytes& ppm, int& w, int& h) {
    int maxval = 0, consumed = 0;
    // The header is short, so 64 bytes are enough for it, and sscanf gets a terminated string
    // instead of raw pixel data.
    std::string head(ppm.begin(), ppm.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(ppm.size(), 64)));
    // The %n does not count as a conversion, so a full match returns 3. A space in the format also
    // matches a line break.
    if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &consumed) != 3) return {};
    // One whitespace byte separates the maximum value from the pixels. For a header of "P6", "10
    // 10" and "255" on three lines, consumed is 12 and the pixels start at 13.
    return Bytes(ppm.begin() + consumed + 1, ppm.end());
}

// The expected scales follow 5000 / q below 50 and 200 - 2q from there on: 25 gives 200 and 75
// gives 50. Qualities under 1 count as 1 and those over 100 count as 100.
TEST(JpegEncoder, ScaleFactorFromQuality) {
    std::vector<PixelColor> one(1);
    struct Case {
        float quality;
        int32_t scale;
    } cases[] = {{0, 5000}, {-5, 5000}, {1, 5000}, {150, 0}, {100, 0}, {50, 100}, {75, 50}, {25, 200}, {10, 500}};
    for (const Case& c : cases) EXPECT_EQ(JpegEncoder(one, 1, 1, c.quality).ScaleFactor(), c.scale) << c.quality;
    JpegEncoder top(one, 1, 1, 150);
    top.InitQuantTables(top.ScaleFactor());
    // Scale 0 must still leave 1 in each entry, since a quantisation step of 0 could not be
    // divided by.
    for (int32_t v : top.LuminanceTable()) EXPECT_EQ(v, 1);
    for (int32_t v : top.ChrominanceTable()) EXPECT_EQ(v, 1);
}

TEST(JpegEncoder, FileLayoutAndStuffing) {
    std::vector<PixelColor> px = Smooth(10, 10);
    px[3] = {1, 1, 1, 1};
    Bytes jpeg = EncodeOf(px, 10, 10, 90);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    size_t scan = 0;
    std::vector<Segment> segs = Segments(jpeg, &scan);
    ASSERT_EQ(segs.size(), 5u);
    const uint8_t markers[] = {0xE0, 0xDB, 0xC0, 0xC4, 0xDA};
    // Lengths include their own two bytes. 132 is 2 + 2 tables of 65, and 418 is 2 + 2 DC tables
    // of 29 + 2 AC tables of 179.
    const size_t lengths[] = {16, 132, 17, 418, 12};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(segs[i].marker, markers[i]);
        EXPECT_EQ(segs[i].payload.size() + 2, lengths[i]);
    }
    EXPECT_EQ(Bytes(segs[0].payload.begin(), segs[0].payload.begin() + 5), (Bytes{'J', 'F', 'I', 'F', 0}));
    // Byte 0 of this payload is the sample precision, so the big-endian height starts at 1 and the
    // width at 3.
    EXPECT_EQ(segs[2].payload[1] << 8 | segs[2].payload[2], 10);  // height
    EXPECT_EQ(segs[2].payload[3] << 8 | segs[2].payload[4], 10);  // width
    // Every entropy-coded FF is followed by a stuffed 00.
    for (size_t i = scan; i + 2 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF) {
            // The increment steps over the stuffed byte, so it is not examined again. The loop
            // bound keeps the end marker, an FF that is not stuffed, out of the check.
            EXPECT_EQ(jpeg[++i], 0x00) << i;
        }
}

TEST(JpegEncoder, BeforeEncodeZeroWidthAndShortArrays) {
    std::vector<PixelColor> px = Smooth(4, 4);
    JpegEncoder fresh(px, 4, 4, 75);
    // Before encoding, the result is a single zero byte, not an empty array.
    EXPECT_EQ(fresh.GetBytes(), Bytes{0});
    EXPECT_FALSE(fresh.IsDone());

    Bytes headers = EncodeOf(px, 0, 4, 75);
    size_t scan = 0;
    EXPECT_EQ(Segments(headers, &scan).size(), 5u);
    // Only the fill byte (stuffed) and EOI follow the headers.
    EXPECT_EQ(Bytes(headers.begin() + static_cast<std::ptrdiff_t>(scan), headers.end()), (Bytes{0xFF, 0x00, 0xFF, 0xD9}));

    // A 4 x 4 picture needs 16 colours; with 10 the encoder raises part-way, and the object still
    // looks as if Encode had not been called.
    std::vector<PixelColor> shortArray(10);
    JpegEncoder bad(shortArray, 4, 4, 75);
    EXPECT_THROW(bad.Encode(), IndexOutOfRangeError);
    EXPECT_FALSE(bad.IsDone());
    EXPECT_EQ(bad.GetBytes(), Bytes{0});
}

TEST(JpegEncoder, RoundsTiesToEvenAndBuildsCanonicalCodes) {
    std::array<float, 64> block{}, divisors{};
    divisors.fill(0.0f);
    // The divisors are multiplied in, so they are reciprocals: 64 * 2.5 / 64 gives exactly 2.5.
    // The tie goes to the even 2, where rounding half away from zero would give 3. The cases below
    // take 3.5 to 4 and -2.5 to -2.
    divisors[0] = 2.5f / 64.0f;  // DC of an all-ones block is 64
    block.fill(1.0f);
    std::array<int32_t, 64> out{};
    JpegEncoder::TransformAndQuantise(block, divisors, out);
    EXPECT_EQ(out[0], 2);
    block.fill(1.0f);
    divisors[0] = 3.5f / 64.0f;
    JpegEncoder::TransformAndQuantise(block, divisors, out);
    EXPECT_EQ(out[0], 4);
    block.fill(-1.0f);
    divisors[0] = 2.5f / 64.0f;
    JpegEncoder::TransformAndQuantise(block, divisors, out);
    EXPECT_EQ(out[0], -2);

    // counts[n] is the number of codes of length n; index 0 is unused. Codes count up within a
    // length and shift left by one for the next: 00, then 010 to 110 for five symbols, then 1110,
    // and so on to 111111110 for symbol 11.
    const int32_t counts[17] = {0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    const int32_t values[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    auto codes = JpegEncoder::BuildHuffmanTable(counts, values);
    EXPECT_EQ(codes[0].length, 2);
    EXPECT_EQ(codes[0].value, 0b00);
    EXPECT_EQ(codes[1].length, 3);
    EXPECT_EQ(codes[1].value, 0b010);
    EXPECT_EQ(codes[11].length, 9);
    EXPECT_EQ(codes[11].value, 0b111111110);
}

// The top output row comes from the colour array's last row.
TEST(JpegEncoder, RowsRunBottomUpAndDecodeWithDjpeg) {
    TempDir dir;
    struct Size {
        int w, h;
    } sizes[] = {{1, 1}, {7, 9}, {10, 10}, {64, 48}};
    // 7 x 9 and 10 x 10 leave partly filled 8 x 8 blocks at the edges, while 64 x 48 divides
    // evenly.
    for (const Size& s : sizes) {
        std::vector<PixelColor> px = Smooth(s.w, s.h);
        // Bright bottom-most array row (the picture's top), dark first row.
        for (int x = 0; x < s.w; ++x) {
            px[static_cast<size_t>(x + (s.h - 1) * s.w)] = {1, 1, 1, 1};
            // With a height of 1 this row is also the last one, and darkening it would undo the
            // bright row.
            if (s.h > 1) px[static_cast<size_t>(x)] = {0, 0, 0, 1};
        }
        // Float-texture values beyond 0..1 are clamped.
        px[0] = {7.0f, -3.0f, 1e30f, 1};
        const std::string jpg = dir.path + "/p.jpg", ppm = dir.path + "/p.ppm";
        WriteFile(jpg, EncodeOf(px, s.w, s.h, 90));
        const std::string err = dir.path + "/err.txt";
        // This does not go through RunTool because the error output is kept, so that a warning
        // from djpeg fails the test.
        ASSERT_EQ(std::system(("djpeg -pnm -outfile '" + ppm + "' '" + jpg + "' 2>'" + err + "'").c_str()), 0) << s.w << "x" << s.h;
        EXPECT_TRUE(ReadFile(err).empty()) << "djpeg warned about " << s.w << "x" << s.h;
        int w = 0, h = 0;
        Bytes rgb = DecodePpm(ReadFile(ppm), w, h);
        ASSERT_EQ(w, s.w);
        ASSERT_EQ(h, s.h);
        ASSERT_EQ(rgb.size(), static_cast<size_t>(3 * w * h));
        EXPECT_GT(rgb[0], 200) << s.w << "x" << s.h;  // the top-left is bright
        if (s.h > 1) {
            // Red of the bottom-right pixel: for 7 x 9 that is index 3 * (7 * 8 + 6) = 186 of 189
            // bytes. The limits 60 and 200 leave room for compression loss.
            EXPECT_LT(rgb[static_cast<size_t>(3 * (w * (h - 1) + w - 1))], 60);
        }
    }
}

TEST(JpegEncoder, SmoothPictureAtQuality75HasPsnrOver30) {
    TempDir dir;
    const int w = 64, h = 48;
    std::vector<PixelColor> px = Smooth(w, h);
    const std::string jpg = dir.path + "/s.jpg", ppm = dir.path + "/s.ppm";
    WriteFile(jpg, EncodeOf(px, w, h, 75));
    ASSERT_EQ(RunTool("djpeg -pnm -outfile '" + ppm + "' '" + jpg + "'"), 0);
    int dw = 0, dh = 0;
    Bytes rgb = DecodePpm(ReadFile(ppm), dw, dh);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(3 * w * h));
    double se = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Decoded row y is array row h - 1 - y, so the top row 0 is compared with array row
            // 47.
            const PixelColor& p = px[static_cast<size_t>(x + (h - 1 - y) * w)];
            const float src[3] = {p.r, p.g, p.b};
            for (int c = 0; c < 3; ++c) {
                double d = src[c] * 255.0 - rgb[static_cast<size_t>(3 * (x + y * w) + c)];
                se += d * d;
            }
        }
    // 30 dB corresponds to a mean squared error of 65025 / 1000, about 65, or roughly 8 levels out
    // of 255 per channel.
    double psnr = 10.0 * std::log10(255.0 * 255.0 / (se / (3.0 * w * h)));
    EXPECT_GE(psnr, 30.0);
    std::printf("PSNR of the 64 x 48 picture at quality 75: %.2f dB\n", psnr);
}

TEST(JpegEncoder, QuantisationTablesMatchCjpeg) {
    TempDir dir;
    const std::string in = dir.path + "/in.ppm", out = dir.path + "/c.jpg";
    Bytes ppm = {'P', '6', ' ', '8', ' ', '8', ' ', '2', '5', '5', '\n'};
    // A flat grey 8 x 8 picture is enough, because these tables depend on the quality setting and
    // not on the pixels.
    ppm.resize(ppm.size() + 3 * 64, 128);
    WriteFile(in, ppm);
    std::vector<PixelColor> one(1);
    for (int q : {10, 50, 75, 95}) {
        // The baseline switch limits entries to 255, so each takes one byte and a table is one id
        // byte plus 64 values. The 65-byte steps below rely on that.
        ASSERT_EQ(RunTool("cjpeg -baseline -sample 1x1 -quality " + std::to_string(q) + " -outfile '" + out + "' '" + in + "'"), 0);
        // Tables by id from every DQT segment (one or two tables each).
        Bytes tables[2];
        for (const Segment& s : Segments(ReadFile(out))) {
            if (s.marker != 0xDB) continue;
            for (size_t i = 0; i + 65 <= s.payload.size(); i += 65)
                tables[s.payload[i] & 0x0F] = Bytes(s.payload.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                                    s.payload.begin() + static_cast<std::ptrdiff_t>(i + 65));
        }
        JpegEncoder e(one, 1, 1, static_cast<float>(q));
        e.InitQuantTables(e.ScaleFactor());
        ASSERT_EQ(tables[0].size(), 64u);
        ASSERT_EQ(tables[1].size(), 64u);
        for (int i = 0; i < 64; ++i) {
            // A DQT segment stores its values in zigzag order, so the match index by index means
            // the encoder's tables are held in that order too.
            EXPECT_EQ(e.LuminanceTable()[i], tables[0][i]) << "q " << q << " at " << i;
            EXPECT_EQ(e.ChrominanceTable()[i], tables[1][i]) << "q " << q << " at " << i;
        }
    }
}

} // namespace
} // namespace zz::game
