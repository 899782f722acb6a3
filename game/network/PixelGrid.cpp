/*
 * Builds pixel grids from a shared colour array or a texture and samples them by clamped
 * coordinates through one raw pointer, which owner_ keeps alive in both constructors here.
 */
#include "game/network/PixelGrid.h"

#include "engine-api/Texture.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game {

static_assert(sizeof(PixelColor) == sizeof(ZazavEngine::Color));

PixelGrid::PixelGrid(std::shared_ptr<const std::vector<PixelColor>> pixels, int32_t width, int32_t height)
    : height(height), width(width), owner_(std::move(pixels)) {
    if (owner_) {
        pixels_ = owner_->data();
        count_ = owner_->size();
    }
}

PixelGrid::PixelGrid(ZazavEngine::Texture2D* texture) {
    if (!texture) throw NullReferenceError("pixel grid: the texture is null");
    height = texture->get_height();
    width = texture->get_width();
    script::ArrayOf<ZazavEngine::Color> colors = texture->GetPixels();
    // The size is already set, so this leaves a grid with dimensions but no pixels.
    if (!colors) return;
    auto copy = std::make_shared<std::vector<PixelColor>>(static_cast<size_t>(colors.Length()));
    for (int32_t i = 0; i < colors.Length(); ++i) {
        const ZazavEngine::Color& c = colors[i];
        (*copy)[static_cast<size_t>(i)] = PixelColor{c.r, c.g, c.b, c.a};
    }
    // Pointer and count are taken before the move, which empties copy.
    pixels_ = copy->data();
    count_ = copy->size();
    owner_ = std::move(copy);
}

PixelColor PixelGrid::GetPixel(int32_t x, int32_t y) const {
    if (!pixels_) throw NullReferenceError("pixel grid has no pixels");
    // The lower clamp runs last, so a zero width gives -1, then 0. In a 4x3 grid, (9, -2) samples
    // index 3.
    if (x > width - 1) x = width - 1;
    if (x < 0) x = 0;
    if (y > height - 1) y = height - 1;
    if (y < 0) y = 0;
    int64_t index = static_cast<int64_t>(x) + static_cast<int64_t>(y) * width;
    if (index < 0 || static_cast<uint64_t>(index) >= count_) throw IndexOutOfRangeError("pixel grid: index past the colour array");
    return pixels_[index];
}

} // namespace zz::game
