#pragma once
// A baseline sequential JPEG encoder (JFIF, one scan, three components at
// 1 x 1 sampling, 8-bit quantisation tables, the standard Huffman tables),
// built in memory in one call. The picture's rows run bottom-up as a
// texture's do; the file's top row is the colour array's last row. Colour
// channels are clamped to 0..1 before sampling (float textures would
// otherwise drive coefficients past the magnitude tables).
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "game/network/PixelGrid.h"
#include "game/network/encoding/ByteSink.h"

namespace ZazavEngine {
class Texture2D;
}

namespace zz::game {

struct HuffCode {
    int32_t length = 0;  // bits
    int32_t value = 0;
};

class JpegEncoder {
public:
    // `colors` must outlive Encode; quality below 1 counts as 1, above 100 as 100.
    JpegEncoder(std::span<const PixelColor> colors, int32_t width, int32_t height, float quality);
    JpegEncoder(ZazavEngine::Texture2D* texture, float quality);

    // Builds the tables, writes the whole file, marks it done and releases
    // the picture. A short colour array raises the index error; done stays
    // false.
    void Encode();
    // A copy of the file's bytes when done; otherwise one byte 0.
    std::vector<uint8_t> GetBytes() const;
    bool IsDone() const { return done_; }
    int32_t ScaleFactor() const { return scaleFactor_; }

    // The steps, in the order Encode runs them.
    void InitQuantTables(int32_t scaleFactor);
    static std::array<HuffCode, 256> BuildHuffmanTable(std::span<const int32_t, 17> counts, std::span<const int32_t> values);
    void InitCategories();
    // Forward DCT of `block` in place, then each coefficient times its
    // divisor, rounded to nearest with ties to even; natural order out.
    static void TransformAndQuantise(std::array<float, 64>& block, const std::array<float, 64>& divisors,
                                     std::array<int32_t, 64>& out);
    int32_t ProcessBlock(std::array<float, 64>& block, const std::array<float, 64>& divisors, int32_t previousDc,
                         const std::array<HuffCode, 256>& dcCodes, const std::array<HuffCode, 256>& acCodes);
    void WriteBits(HuffCode code);

    // Quantisation values at scan positions (what the DQT segment holds).
    const std::array<int32_t, 64>& LuminanceTable() const { return yTable_; }
    const std::array<int32_t, 64>& ChrominanceTable() const { return uvTable_; }

    static constexpr int32_t kMagnitudeRange = 65535;

private:
    void WriteByte(uint8_t b) { output_.WriteByte(b); }
    void WriteWord(int32_t w);
    void WriteHeaders();
    void SampleBlock(int32_t x0, int32_t y0);

    std::array<int32_t, 64> yTable_{};
    std::array<int32_t, 64> uvTable_{};
    std::array<float, 64> yDivisors_{};
    std::array<float, 64> uvDivisors_{};
    std::array<HuffCode, 256> dcLuminance_{};
    std::array<HuffCode, 256> dcChrominance_{};
    std::array<HuffCode, 256> acLuminance_{};
    std::array<HuffCode, 256> acChrominance_{};
    std::vector<HuffCode> magnitudeCodes_;
    std::vector<int32_t> categories_;
    int32_t pendingByte_ = 0;
    int32_t bitPosition_ = 7;
    ByteSink output_;
    std::array<int32_t, 64> coefficients_{};
    std::array<float, 64> yBlock_{};
    std::array<float, 64> uBlock_{};
    std::array<float, 64> vBlock_{};
    bool done_ = false;
    std::unique_ptr<PixelGrid> picture_;
    int32_t scaleFactor_ = 0;
};

} // namespace zz::game
