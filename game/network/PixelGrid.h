#pragma once
// A read-only picture as a flat row-major array of colours (row 0 first),
// sampled with clamped coordinates. The colours are shared with whoever
// supplied them, never copied; a grid made from a texture owns the copy the
// engine returned.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ZazavEngine {
class Texture2D;
}

namespace zz::game {

// Four floats, laid out as the engine's colour.
struct PixelColor {
    float r, g, b, a;
    bool operator==(const PixelColor&) const = default;
};

class PixelGrid {
public:
    PixelGrid() = default;
    // `pixels` must outlive the grid; an empty span is a grid without pixels.
    PixelGrid(std::span<const PixelColor> pixels, int32_t width, int32_t height)
        : height(height), width(width), pixels_(pixels.data()), count_(pixels.size()) {}
    PixelGrid(std::shared_ptr<const std::vector<PixelColor>> pixels, int32_t width, int32_t height);
    // Mip level 0 of the texture (`Texture2D.GetPixels`).
    explicit PixelGrid(ZazavEngine::Texture2D* texture);

    // The colour at column x, row y after clamping each to the picture. A
    // grid without pixels raises the null-reference error, coordinates past
    // a short array the index error.
    PixelColor GetPixel(int32_t x, int32_t y) const;

    bool HasPixels() const { return pixels_ != nullptr; }
    size_t PixelCount() const { return count_; }

    int32_t height = 0;
    int32_t width = 0;

private:
    const PixelColor* pixels_ = nullptr;
    size_t count_ = 0;
    std::shared_ptr<const std::vector<PixelColor>> owner_;
};

} // namespace zz::game
