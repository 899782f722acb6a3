/*
 * Turns a pixel grid into a complete JPEG file in memory. Encode fills the Huffman, magnitude and
 * quantisation tables first, because the headers and the scan both depend on them. It then walks
 * the picture in 8 x 8 blocks: SampleBlock fills the three colour planes, and ProcessBlock
 * transforms, quantises and entropy-codes one plane at a time. WriteBits joins the variable-length
 * codes into bytes through the shared pendingByte_ and bitPosition_, while headers go out as whole
 * bytes, so the two must not mix until the last partial byte is filled up. The picture is released
 * at the end, so one encoder makes one file.
 */
#include "game/data/JpegEncoder.h"

#include <cmath>

#include "game/network/encoding/KernelErrors.h"

namespace zz::game {
namespace {

// Natural (row-major) index to scan position.
constexpr int32_t kZigZag[64] = {
    0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42, 3,  8,  12, 17, 25, 30,
    41, 43, 9,  11, 18, 24, 31, 40, 44, 53, 10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38,
    46, 51, 55, 60, 21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63,
};

// Base divisors in natural order, scaled by quality in InitQuantTables. Larger entries towards the
// end coarsen the high frequencies more.
constexpr int32_t kLuminanceBase[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35,  55,  64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};

constexpr int32_t kChrominanceBase[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// The scale factors of the Arai-Agui-Nakajima DCT.
constexpr float kDctScale[8] = {1.0f, 1.387039845f, 1.306562965f, 1.175875602f,
                                1.0f, 0.785694958f, 0.541196100f, 0.275899379f};

// Entry k is the number of codes that are k bits long; entry 0 is a placeholder, since both
// readers start at 1. The counts must add up to the length of the matching value list: 12 here,
// 162 for the AC tables.
constexpr int32_t kDcLuminanceCounts[17] = {0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
// Shared by the luminance and chrominance DC tables, which differ only in their counts.
constexpr int32_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr int32_t kAcLuminanceCounts[17] = {0, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
// Symbols in order of rising code length. ProcessBlock looks them up as (zero run << 4) +
// category, so the order here decides which code a symbol gets, and it must match what the DHT
// segment writes.
constexpr int32_t kAcLuminanceValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14,
    0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09,
    0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a,
    0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65,
    0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
    0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9,
    0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
    0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};
constexpr int32_t kDcChrominanceCounts[17] = {0, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr int32_t kAcChrominanceCounts[17] = {0, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr int32_t kAcChrominanceValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32,
    0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16,
    0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39,
    0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86,
    0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8,
    0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9,
    0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

// Maps quality to a percentage applied to the base tables: 25 gives 5000 / 25 = 200, 50 gives 100,
// 75 gives 50 and 100 gives 0. The two formulas meet at 50.
int32_t ScaleFromQuality(float quality) {
    if (!(quality > 0.0f)) quality = 1.0f;  // NaN counts as 1 too
    if (quality > 100.0f) quality = 100.0f;
    float s = quality < 50.0f ? 5000.0f / quality : 200.0f - 2.0f * quality;
    return static_cast<int32_t>(s);
}

// Limits a channel to 0..1, with NaN going to 0. The limit keeps a luminance DC term within
// -1024..1016 even at divisor 1, so neighbouring blocks differ by at most 2040, which is category
// 11, the last one in the DC tables.
float Channel(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// One 1-D pass of the AAN forward DCT over d[0], d[stride], ... d[7*stride].
void Dct8(float* d, int stride) {
    // All eight inputs are read into sums and differences of mirrored pairs before anything is
    // stored, which is what lets the pass work in place.
    float tmp0 = d[0] + d[7 * stride];
    float tmp7 = d[0] - d[7 * stride];
    float tmp1 = d[stride] + d[6 * stride];
    float tmp6 = d[stride] - d[6 * stride];
    float tmp2 = d[2 * stride] + d[5 * stride];
    float tmp5 = d[2 * stride] - d[5 * stride];
    float tmp3 = d[3 * stride] + d[4 * stride];
    float tmp4 = d[3 * stride] - d[4 * stride];

    // The sums give the even-numbered outputs. Eight inputs of 1 make every sum 2, so d[0] becomes
    // 8 and the other outputs 0: the pass is unnormalised, and the divisors make up for it.
    float tmp10 = tmp0 + tmp3;
    float tmp13 = tmp0 - tmp3;
    float tmp11 = tmp1 + tmp2;
    float tmp12 = tmp1 - tmp2;
    d[0] = tmp10 + tmp11;
    d[4 * stride] = tmp10 - tmp11;
    float z1 = (tmp12 + tmp13) * 0.70710677f;
    d[2 * stride] = tmp13 + z1;
    d[6 * stride] = tmp13 - z1;

    // The differences give the odd-numbered outputs. The temporaries are reused here, so the even
    // half has to be finished first.
    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;
    float z5 = (tmp10 - tmp12) * 0.38268343f;
    float z2 = 0.5411961f * tmp10 + z5;
    float z4 = 1.306563f * tmp12 + z5;
    float z3 = tmp11 * 0.70710677f;
    float z11 = tmp7 + z3;
    float z13 = tmp7 - z3;
    d[5 * stride] = z13 + z2;
    d[3 * stride] = z13 - z2;
    d[stride] = z11 + z4;
    d[7 * stride] = z11 - z4;
}

} // namespace

// The magnitude tables are only sized here, with zeroed entries; Encode fills them. The scale
// factor is fixed now and can be read before encoding.
JpegEncoder::JpegEncoder(std::span<const PixelColor> colors, int32_t width, int32_t height, float quality)
    : magnitudeCodes_(kMagnitudeRange), categories_(kMagnitudeRange),
      picture_(std::make_unique<PixelGrid>(colors, width, height)), scaleFactor_(ScaleFromQuality(quality)) {}

JpegEncoder::JpegEncoder(ZazavEngine::Texture2D* texture, float quality)
    : magnitudeCodes_(kMagnitudeRange), categories_(kMagnitudeRange), picture_(std::make_unique<PixelGrid>(texture)),
      scaleFactor_(ScaleFromQuality(quality)) {}

// Fills the tables the file carries and the divisors the encoder multiplies by. Both must come
// from the same rounded values, or a decoder would scale the coefficients back by other amounts
// than were divided out.
void JpegEncoder::InitQuantTables(int32_t s) {
    for (int i = 0; i < 64; ++i) {
        // Adding 50 before dividing by 100 rounds to nearest: base 16 at scale 50 gives floor(850
        // / 100) = 8.
        float y = std::floor((static_cast<float>(kLuminanceBase[i]) * static_cast<float>(s) + 50.0f) / 100.0f);
        float uv = std::floor((static_cast<float>(kChrominanceBase[i]) * static_cast<float>(s) + 50.0f) / 100.0f);
        // The limit 1..255 avoids a zero divisor and fits the one-byte entries of the DQT segment.
        // At quality 100 the scale is 0, so every entry ends up as 1.
        yTable_[kZigZag[i]] = static_cast<int32_t>(y < 1.0f ? 1.0f : (y > 255.0f ? 255.0f : y));
        uvTable_[kZigZag[i]] = static_cast<int32_t>(uv < 1.0f ? 1.0f : (uv > 255.0f ? 255.0f : uv));
    }
    // Divisors stay in natural order to match the transform's output, hence the lookup through
    // kZigZag. Each one folds the quantiser, the row and column scale factors and the transform's
    // factor of 8 into a single multiplication.
    for (int r = 0, i = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c, ++i) {
            yDivisors_[i] = 1.0f / (static_cast<float>(yTable_[kZigZag[i]]) * kDctScale[r] * kDctScale[c] * 8.0f);
            uvDivisors_[i] = 1.0f / (static_cast<float>(uvTable_[kZigZag[i]]) * kDctScale[r] * kDctScale[c] * 8.0f);
        }
}

// Assigns canonical codes: consecutive numbers within a length, then a doubling to move to the
// next length. For the luminance DC counts, symbol 0 gets 00, symbols 1 to 5 get 010 to 110, and
// symbol 6 gets 1110. Symbols without a code keep length 0, for which WriteBits emits nothing.
std::array<HuffCode, 256> JpegEncoder::BuildHuffmanTable(std::span<const int32_t, 17> counts, std::span<const int32_t> values) {
    std::array<HuffCode, 256> codes{};
    int32_t code = 0;
    size_t position = 0;
    for (int k = 1; k <= 16; ++k) {
        for (int j = 0; j < counts[k] && position < values.size(); ++j) {
            codes[static_cast<size_t>(values[position]) & 0xFF] = HuffCode{k, code};
            ++position;
            ++code;
        }
        code *= 2;
    }
    return codes;
}

// Precomputes, for values -32767..32767, the bit count (category) and the bits that follow the
// Huffman code. The value 0 keeps category 0 and an empty code from the zeroed vectors.
void JpegEncoder::InitCategories() {
    const int32_t mid = kMagnitudeRange / 2;  // index of the value 0
    for (int32_t category = 1; category <= 15; ++category) {
        const int32_t lower = 1 << (category - 1);
        const int32_t upper = 1 << category;
        for (int32_t n = lower; n < upper; ++n) {
            categories_[mid + n] = category;
            magnitudeCodes_[mid + n] = HuffCode{category, n};
        }
        // Negative values are stored offset by upper - 1, so their first bit is 0 where a positive
        // value's is 1. In category 3, -5 becomes 7 - 5 = 2, written 010, while 5 is written 101.
        for (int32_t n = -(upper - 1); n <= -lower; ++n) {
            categories_[mid + n] = category;
            magnitudeCodes_[mid + n] = HuffCode{category, upper - 1 + n};
        }
    }
}

void JpegEncoder::TransformAndQuantise(std::array<float, 64>& block, const std::array<float, 64>& divisors,
                                       std::array<int32_t, 64>& out) {
    // Rows first, then columns over the row results; the block's samples are overwritten.
    for (int row = 0; row < 8; ++row) Dct8(block.data() + 8 * row, 1);
    for (int col = 0; col < 8; ++col) Dct8(block.data() + col, 8);
    // A flat block of 127 reaches this point with 64 * 127 = 8128 in entry 0; with quantiser 8 the
    // divisor is 1 / 64, giving 127.
    for (int i = 0; i < 64; ++i) out[i] = static_cast<int32_t>(std::nearbyint(block[i] * divisors[i]));
}

// Encodes one block of one component and returns its DC value, which the caller must pass back as
// previousDc for that component's next block.
int32_t JpegEncoder::ProcessBlock(std::array<float, 64>& block, const std::array<float, 64>& divisors, int32_t previousDc,
                                  const std::array<HuffCode, 256>& dcCodes, const std::array<HuffCode, 256>& acCodes) {
    const int32_t mid = kMagnitudeRange / 2;
    std::array<int32_t, 64> natural{};
    TransformAndQuantise(block, divisors, natural);
    // Scan order puts low frequencies first, so the zeros left by quantisation tend to gather at
    // the end, where one code can replace them.
    for (int i = 0; i < 64; ++i) coefficients_[kZigZag[i]] = natural[i];

    const int32_t dc = coefficients_[0];
    // Only the change from the previous block is stored: its category as a Huffman code, then its
    // magnitude bits. No change needs the category 0 code alone.
    const int32_t diff = dc - previousDc;
    if (diff == 0) {
        WriteBits(dcCodes[0]);
    } else {
        WriteBits(dcCodes[categories_[mid + diff]]);
        WriteBits(magnitudeCodes_[mid + diff]);
    }
    // Finds the last nonzero coefficient. Stopping at 0 means that no AC value is left, and the
    // end-of-block code alone finishes the block.
    int32_t last = 63;
    while (last > 0 && coefficients_[last] == 0) --last;
    if (last == 0) {
        WriteBits(acCodes[0x00]);
        return dc;
    }
    // Each turn skips a run of zeros and codes the value after it. The run cannot pass last,
    // because that coefficient is nonzero.
    for (int32_t i = 1; i <= last; ++i) {
        const int32_t start = i;
        while (coefficients_[i] == 0 && i <= last) ++i;
        int32_t zeros = i - start;
        // The symbol has four bits for the run, so each full 16 zeros go out as 0xF0. A run of 20
        // before a value of category 2 becomes 0xF0, then symbol 0x42.
        if (zeros >= 16) {
            for (int32_t m = 0; m < (zeros >> 4); ++m) WriteBits(acCodes[0xF0]);
            zeros &= 0xF;
        }
        const int32_t at = mid + coefficients_[i];
        WriteBits(acCodes[(zeros << 4) + categories_[at]]);
        WriteBits(magnitudeCodes_[at]);
    }
    // End-of-block stands for the trailing zeros. When position 63 is itself nonzero the block is
    // already full, and no such code is written.
    if (last != 63) WriteBits(acCodes[0x00]);
    return dc;
}

// Appends the low `length` bits of the value, highest first, filling each byte from bit 7 down.
// Bits that do not complete a byte wait in pendingByte_ for the next call.
void JpegEncoder::WriteBits(HuffCode code) {
    for (int32_t bit = code.length - 1; bit >= 0; --bit) {
        if (code.value & (1 << bit)) pendingByte_ |= 1 << bitPosition_;
        --bitPosition_;
        if (bitPosition_ < 0) {
            WriteByte(static_cast<uint8_t>(pendingByte_));
            // Inside the scan, 0xFF would read as the start of a marker, so a zero byte follows
            // it. Real markers go through WriteWord and skip this step.
            if (pendingByte_ == 0xFF) WriteByte(0);
            pendingByte_ = 0;
            bitPosition_ = 7;
        }
    }
}

// High byte first, as JPEG requires; only the low 16 bits of w are written.
void JpegEncoder::WriteWord(int32_t w) {
    WriteByte(static_cast<uint8_t>((w >> 8) & 0xFF));
    WriteByte(static_cast<uint8_t>(w & 0xFF));
}

// Needs the quantisation tables filled and the picture still held. Segment lengths count their own
// two bytes but not the marker.
void JpegEncoder::WriteHeaders() {
    WriteWord(0xFFD8);  // SOI

    WriteWord(0xFFE0);  // APP0
    WriteWord(16);
    for (uint8_t b : {0x4A, 0x46, 0x49, 0x46, 0x00}) WriteByte(b);
    WriteByte(1);
    WriteByte(1);
    WriteByte(0);
    WriteWord(1);
    WriteWord(1);
    WriteByte(0);
    WriteByte(0);

    WriteWord(0xFFDB);  // DQT
    // 2 length bytes plus two tables of 1 id byte and 64 entries: 2 + 2 * 65 = 132. The entries
    // are already in the scan order the segment uses.
    WriteWord(132);
    WriteByte(0);
    for (int32_t v : yTable_) WriteByte(static_cast<uint8_t>(v));
    WriteByte(1);
    for (int32_t v : uvTable_) WriteByte(static_cast<uint8_t>(v));

    WriteWord(0xFFC0);  // SOF0
    WriteWord(17);
    WriteByte(8);
    // Height comes before width in this segment.
    WriteWord(picture_->height);
    WriteWord(picture_->width);
    WriteByte(3);
    // Three bytes per component: id, sampling factors, quantisation table. Component 1 uses table
    // 0, and the two colour components share table 1.
    for (uint8_t b : {1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1}) WriteByte(b);

    WriteWord(0xFFC4);  // DHT
    // 2 + 4 * 17 + 2 * 12 + 2 * 162 = 418. This constant must change if any value list changes its
    // length.
    WriteWord(418);
    // The id's high half is 0 for DC and 1 for AC; its low half is the slot the scan header refers
    // to.
    auto table = [this](uint8_t id, const int32_t* counts, std::span<const int32_t> values) {
        WriteByte(id);
        for (int k = 1; k <= 16; ++k) WriteByte(static_cast<uint8_t>(counts[k]));
        for (int32_t v : values) WriteByte(static_cast<uint8_t>(v));
    };
    table(0x00, kDcLuminanceCounts, kDcValues);
    table(0x10, kAcLuminanceCounts, kAcLuminanceValues);
    table(0x01, kDcChrominanceCounts, kDcValues);
    table(0x11, kAcChrominanceCounts, kAcChrominanceValues);

    WriteWord(0xFFDA);  // SOS
    WriteWord(12);
    // Component 1 takes Huffman slot 0 and components 2 and 3 slot 1, which must agree with the
    // tables Encode passes to ProcessBlock.
    for (uint8_t b : {3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0}) WriteByte(b);
}

// Fills the three planes from the block whose top-left corner in the file is (x0, y0). When a side
// is not a multiple of 8, edge blocks ask GetPixel for positions outside the picture: x at or
// beyond the width, or a negative row.
void JpegEncoder::SampleBlock(int32_t x0, int32_t y0) {
    const int32_t height = picture_->height;
    for (int32_t r = 0, i = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c, ++i) {
            // The row is flipped: file row 0 reads picture row height - 1.
            PixelColor p = picture_->GetPixel(x0 + c, height - 1 - (y0 + r));
            float R = Channel(p.r) * 255.0f, G = Channel(p.g) * 255.0f, B = Channel(p.b) * 255.0f;
            // Luminance is shifted by 128 to centre it on zero; the colour differences already
            // are, since their weights add up to 0. White gives 127, 0, 0.
            yBlock_[i] = 0.299f * R + 0.587f * G + 0.114f * B - 128.0f;
            uBlock_[i] = -0.16874f * R - 0.33126f * G + 0.5f * B;
            vBlock_[i] = 0.5f * R - 0.41869f * G - 0.08131f * B;
        }
}

void JpegEncoder::Encode() {
    // Cleared before anything can throw, so after a failed run GetBytes returns its single 0 byte.
    done_ = false;
    if (!picture_) throw NullReferenceError("jpeg encoder: the picture was released by an earlier Encode");
    dcLuminance_ = BuildHuffmanTable(kDcLuminanceCounts, kDcValues);
    dcChrominance_ = BuildHuffmanTable(kDcChrominanceCounts, kDcValues);
    acLuminance_ = BuildHuffmanTable(kAcLuminanceCounts, kAcLuminanceValues);
    acChrominance_ = BuildHuffmanTable(kAcChrominanceCounts, kAcChrominanceValues);
    InitCategories();
    InitQuantTables(scaleFactor_);

    WriteHeaders();
    // Each component predicts its DC from its own previous block, starting from 0 as a decoder
    // does.
    int32_t dcY = 0, dcU = 0, dcV = 0;
    pendingByte_ = 0;
    bitPosition_ = 7;
    for (int32_t y = 0; y < picture_->height; y += 8)
        for (int32_t x = 0; x < picture_->width; x += 8) {
            SampleBlock(x, y);
            // The order Y, U, V within each position is the interleaving the scan header
            // announces.
            dcY = ProcessBlock(yBlock_, yDivisors_, dcY, dcLuminance_, acLuminance_);
            dcU = ProcessBlock(uBlock_, uvDivisors_, dcU, dcChrominance_, acChrominance_);
            dcV = ProcessBlock(vBlock_, uvDivisors_, dcV, dcChrominance_, acChrominance_);
        }
    // Fills the open byte with 1 bits so the end marker starts on a byte boundary. With
    // bitPosition_ at 2, three bits are free and the code is length 3, value 7.
    if (bitPosition_ >= 0) WriteBits(HuffCode{bitPosition_ + 1, (1 << (bitPosition_ + 1)) - 1});
    WriteWord(0xFFD9);  // EOI
    done_ = true;
    picture_.reset();
}

std::vector<uint8_t> JpegEncoder::GetBytes() const {
    if (!done_) return std::vector<uint8_t>{0};
    return output_.GetAllBytes();
}

} // namespace zz::game
