/*
 * Expands 16-bit strips into triangle lists and, in the other direction, asks an installed builder
 * to turn a triangle list into one strip. Both Destripify entry points share one template and
 * append to their output, whereas StripifyTriangles replaces it.
 */
#include "Runtime/Geometry/TriangleStrip.h"

#include <memory>

namespace
{
MeshStripBuilderFactory g_StripBuilderFactory = nullptr;

inline bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c)
{
    return a == b || b == c || a == c;
}

template <class Index>
void Destripify(const uint16_t* strip, int count, dynamic_array<Index>& out)
{
    // The array is sized by CountStripTriangles beforehand, so both loops must skip the same
    // triangles.
    const size_t start = out.size();
    out.resize_initialized(start + size_t(3 * CountStripTriangles(strip, count)), Index(0));
    Index* dst = out.data() + start;
    for (int k = 0; k + 2 < count; ++k)
    {
        uint16_t a = strip[k], b = strip[k + 1], c = strip[k + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // Parity follows the strip position, and skipped degenerate triangles still count. Strip 0
        // 1 2 3 gives (0,1,2) and (2,1,3).
        if (k & 1)
        {
            *dst++ = Index(b);
            *dst++ = Index(a);
        }
        else
        {
            *dst++ = Index(a);
            *dst++ = Index(b);
        }
        *dst++ = Index(c);
    }
}
} // namespace

int CountStripTriangles(const uint16_t* strip, int count)
{
    int triangles = 0;
    for (int k = 0; k + 2 < count; ++k)
        if (!IsDegenerate(strip[k], strip[k + 1], strip[k + 2]))
            ++triangles;
    return triangles;
}

void DestripifyTo16(const uint16_t* strip, int count, dynamic_array<uint16_t>& out)
{
    Destripify(strip, count, out);
}

void DestripifyTo32(const uint16_t* strip, int count, dynamic_array<uint32_t>& out)
{
    Destripify(strip, count, out);
}

void SetMeshStripBuilderFactory(MeshStripBuilderFactory factory)
{
    g_StripBuilderFactory = factory;
}

bool StripifyTriangles(const uint32_t* indices, int indexCount, dynamic_array<uint32_t>& out)
{
    out.clear();
    if (indexCount <= 0 || g_StripBuilderFactory == nullptr)
        return false;
    // The builder stays alive until the end of the function, past the copy from stripIndices.
    std::unique_ptr<MeshStripBuilder> builder(g_StripBuilderFactory());
    if (!builder || !builder->Init(indexCount / 3, indices))
        return false;
    int stripCount = 0;
    const int* lengths = nullptr;
    const uint32_t* stripIndices = nullptr;
    // The strip count is tested first, so lengths is read only when there is one strip.
    if (!builder->Build(stripCount, lengths, stripIndices) || stripCount != 1 || lengths[0] < 0)
        return false;
    size_t length = size_t(lengths[0]);
    if (out.capacity() != length)
    {
        // Exactly as large as the strip.
        dynamic_array<uint32_t> exact(out.get_memory_label());
        exact.reserve(length);
        out.swap(exact);
    }
    out.assign(stripIndices, stripIndices + length);
    return true;
}
