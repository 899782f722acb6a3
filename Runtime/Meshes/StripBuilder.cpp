/*
 * Turns a triangle list into one triangle strip that keeps the winding of the triangles. Init
 * finds shared edges by sorting them and links neighbouring triangles; Compute then grows strips
 * greedily, starting from the triangles with the fewest neighbours, and joins them with repeated
 * vertices. Init has to succeed before Compute is called. Results point into the builder's own
 * arrays, so they last only until its next Compute or its destruction. StripifyTriangleList runs
 * the whole sequence and copies the strip out.
 */
#include "Runtime/Meshes/StripBuilder.h"

// Sections: radix sorter; adjacency; strips; joining; the installed factory.

#include <algorithm>
#include <cstring>

// ---- radix sorter ----

RadixSorter& RadixSorter::Sort(const uint32_t* keys, uint32_t count, bool signedKeys)
{
    // The ranks are reset only when the count changes; otherwise the sort starts from the previous
    // order. As it is stable, chained calls sort by several keys, the last call being the most
    // significant. For unrelated keys of the same count, ties keep the order left by the earlier
    // sort.
    if (count != m_Count)
    {
        m_Ranks.resize_uninitialized(count);
        for (uint32_t i = 0; i < count; ++i)
            m_Ranks[i] = i;
        m_Count = count;
    }
    if (count == 0)
        return *this;
    // Flipping the top bit makes signed keys compare correctly as unsigned: -1 becomes 0x7FFFFFFF
    // and 0 becomes 0x80000000, so -1 sorts first.
    const uint32_t flip = signedKeys ? 0x80000000u : 0u;
    uint32_t histogram[4][256] = {};
    bool sorted = true;
    uint32_t previous = keys[m_Ranks[0]] ^ flip;
    // One pass fills all four histograms and checks whether the present ranks already give
    // ascending keys. The histograms can be read in plain key order, because the counts do not
    // depend on the ranks.
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t k = keys[i] ^ flip;
        for (int b = 0; b < 4; ++b)
            histogram[b][(k >> (8 * b)) & 0xFF]++;
        const uint32_t ranked = keys[m_Ranks[i]] ^ flip;
        if (ranked < previous)
            sorted = false;
        previous = ranked;
    }
    if (sorted)
        return *this;
    m_Scratch.resize_uninitialized(count);
    for (int b = 0; b < 4; ++b)
    {
        const uint32_t firstBucket = ((keys[0] ^ flip) >> (8 * b)) & 0xFF;
        if (histogram[b][firstBucket] == count)
            continue; // every key in one bucket: the pass changes nothing
        uint32_t offsets[256];
        uint32_t running = 0;
        // Running sums give each bucket its first slot: counts 2, 0, 3 give offsets 0, 2, 2.
        for (int v = 0; v < 256; ++v)
        {
            offsets[v] = running;
            running += histogram[b][v];
        }
        // Walking the ranks in their current order keeps equal bytes in sequence. The later passes
        // rely on this to preserve what the lower bytes have settled.
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t r = m_Ranks[i];
            m_Scratch[offsets[((keys[r] ^ flip) >> (8 * b)) & 0xFF]++] = r;
        }
        m_Ranks.swap(m_Scratch);
    }
    return *this;
}

// ---- adjacency ----

StripBuilder::StripBuilder()
    : m_Triangles(kMemNewDelete), m_Used(kMemNewDelete), m_Lengths(kMemNewDelete),
      m_References(kMemNewDelete), m_Joined(kMemNewDelete), m_JoinedLength(kMemNewDelete),
      m_VertexScratch{dynamic_array<uint32_t>(kMemNewDelete), dynamic_array<uint32_t>(kMemNewDelete),
                      dynamic_array<uint32_t>(kMemNewDelete)},
      m_TriangleScratch{dynamic_array<uint32_t>(kMemNewDelete), dynamic_array<uint32_t>(kMemNewDelete),
                        dynamic_array<uint32_t>(kMemNewDelete)}
{
}

// A negative count is refused here, before the conversion to unsigned could turn it into a huge
// one.
bool StripBuilder::Init(int triangleCount, const uint32_t* indices)
{
    return triangleCount >= 0 && Init(uint32_t(triangleCount), nullptr, indices);
}

// Loads the triangles and links those that share an edge. Returns false as soon as an edge has
// more than two users, which leaves the links only partly filled. When both index pointers are
// given, the 16-bit one is used.
bool StripBuilder::Init(uint32_t triangleCount, const uint16_t* indices16, const uint32_t* indices32)
{
    m_Triangles.resize_uninitialized(triangleCount);
    const uint32_t edgeCount = triangleCount * 3;
    dynamic_array<uint32_t> smaller(kMemNewDelete), larger(kMemNewDelete), owner(kMemNewDelete);
    smaller.resize_uninitialized(edgeCount);
    larger.resize_uninitialized(edgeCount);
    owner.resize_uninitialized(edgeCount);
    static const int kEdge[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        Triangle& tri = m_Triangles[t];
        for (int k = 0; k < 3; ++k)
        {
            tri.ref[k] = indices16 != nullptr ? indices16[3 * t + k] : indices32[3 * t + k];
            tri.link[k] = 0xFFFFFFFFu;
        }
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t a = tri.ref[kEdge[k][0]], b = tri.ref[kEdge[k][1]];
            smaller[3 * t + k] = std::min(a, b);
            larger[3 * t + k] = std::max(a, b);
            owner[3 * t + k] = t;
        }
    }
    RadixSorter sorter;
    // The last key dominates, so the edges end up ordered by larger vertex, then smaller vertex,
    // then owning triangle. Equal vertex pairs thus lie next to each other, whichever direction
    // each triangle runs along the edge.
    const uint32_t* ranks =
        sorter.Sort(owner.data(), edgeCount, true).Sort(smaller.data(), edgeCount, true).Sort(larger.data(), edgeCount, true).GetRanks();
    uint32_t i = 0;
    while (i < edgeCount)
    {
        const uint32_t e0 = ranks[i];
        uint32_t j = i + 1;
        while (j < edgeCount && smaller[ranks[j]] == smaller[e0] && larger[ranks[j]] == larger[e0])
            ++j;
        const uint32_t run = j - i;
        if (run > 2)
            return false;
        if (run == 2)
        {
            const uint32_t e1 = ranks[i + 1];
            // Entry 3 * t + k belongs to edge k of triangle t, so division and remainder recover
            // both. A link keeps the triangle in its low 30 bits and the neighbour's edge in the
            // top two: triangle 5, edge 2 is stored as 0x80000005. Triangle numbers must therefore
            // stay below 2^30, and edge numbers stop at 2, so no link equals the empty mark
            // 0xFFFFFFFF.
            const uint32_t t0 = e0 / 3, k0 = e0 % 3, t1 = e1 / 3, k1 = e1 % 3;
            m_Triangles[t0].link[k0] = t1 | (k1 << 30);
            m_Triangles[t1].link[k1] = t0 | (k0 << 30);
        }
        i = j;
    }
    return true;
}

// ---- strips ----

namespace
{
// Tells which way the triangle runs along the edge, so the pair (from, to) must appear in the
// triangle's own cyclic order.
bool HasDirectedEdge(const uint32_t ref[3], uint32_t from, uint32_t to)
{
    return (ref[0] == from && ref[1] == to) || (ref[1] == from && ref[2] == to) || (ref[2] == from && ref[0] == to);
}
} // namespace

// Walks from a triangle across its edges, starting with the vertices a and b, and returns the
// vertex count, two more than the triangles passed. Triangles {0, 1, 2} and {2, 1, 3} entered at
// 0, 1 give 0, 1, 2, 3. It stops at a border, a used triangle or a neighbour wound the wrong way.
// Each step marks another triangle as used, so the walk ends.
uint32_t StripBuilder::TrackStrip(uint32_t triangle, uint32_t a, uint32_t b, int parity, uint32_t* vertices,
                                  uint32_t* triangles, uint8_t* used)
{
    uint32_t count = 0, triangleCount = 0;
    vertices[count++] = a;
    vertices[count++] = b;
    uint32_t t = triangle;
    for (;;)
    {
        parity ^= 1;
        const Triangle& tri = m_Triangles[t];
        // The new vertex is the one that is neither a nor b. The default of ref[0] covers a
        // triangle with repeated vertices, where there may be none.
        uint32_t c = tri.ref[0];
        for (int k = 0; k < 3; ++k)
            if (tri.ref[k] != a && tri.ref[k] != b)
                c = tri.ref[k];
        vertices[count++] = c;
        triangles[triangleCount++] = t;
        used[t] = 1;
        // The edge (b, c) of t: 0 = {r0, r1}, 1 = {r0, r2}, 2 = {r1, r2}.
        int edge = -1;
        static const int kEdge[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (int k = 0; k < 3 && edge < 0; ++k)
        {
            const uint32_t x = tri.ref[kEdge[k][0]], y = tri.ref[kEdge[k][1]];
            if ((x == b && y == c) || (x == c && y == b))
                edge = k;
        }
        if (edge < 0 || tri.link[edge] == 0xFFFFFFFFu)
            break;
        const uint32_t n = tri.link[edge] & 0x3FFFFFFFu;
        if (used[n])
            break;
        // Winding alternates along a strip, so the direction wanted on the shared edge alternates
        // too. Entered with parity 0, the first neighbour must run from c to b, opposite to the
        // starting triangle.
        const bool wound = parity == 0 ? HasDirectedEdge(m_Triangles[n].ref, b, c)
                                       : HasDirectedEdge(m_Triangles[n].ref, c, b);
        if (!wound)
            break;
        a = b;
        b = c;
        t = n;
    }
    return count;
}

// Tries the start triangle from each of its three edges, growing every candidate both ways, and
// keeps the longest; a tie goes to the earlier edge. The start must be unused. Returns the number
// of triangles covered, leaving out any repeated vertex.
uint32_t StripBuilder::ComputeBestStrip(uint32_t start)
{
    const Triangle& tri = m_Triangles[start];
    const uint32_t starts[3][2] = {{tri.ref[0], tri.ref[1]}, {tri.ref[2], tri.ref[0]}, {tri.ref[1], tri.ref[2]}};
    const uint32_t capacity = 2 * uint32_t(m_Triangles.size()) + 8;
    uint32_t lengths[3], forward[3];
    for (int j = 0; j < 3; ++j)
    {
        m_VertexScratch[j].resize_uninitialized(capacity);
        m_TriangleScratch[j].resize_uninitialized(capacity);
        uint32_t* v = m_VertexScratch[j].data();
        uint32_t* t = m_TriangleScratch[j].data();
        // Each candidate marks into the real bytes and takes its marks back
        // afterwards: the same as marking a copy, without copying them all.
        const uint32_t f = TrackStrip(start, starts[j][0], starts[j][1], 0, v, t, m_Used.data());
        // After the reversal the start triangle lies at the end, so the second walk leaves by its
        // opposite side and writes its three vertices again. That overlap is why 3 is subtracted:
        // 5 forward and 4 backward vertices make 6, or four triangles.
        std::reverse(v, v + f);
        std::reverse(t, t + f - 2);
        const uint32_t backward = TrackStrip(start, v[f - 3], v[f - 2], 1, v + f - 3, t + f - 3, m_Used.data());
        lengths[j] = f + backward - 3;
        for (uint32_t i = 0; i + 2 < lengths[j]; ++i)
            m_Used[t[i]] = 0;
        forward[j] = f;
    }
    int best = 0;
    for (int j = 1; j < 3; ++j)
        if (lengths[j] > lengths[best])
            best = j;
    uint32_t length = lengths[best];
    const uint32_t f = forward[best];
    uint32_t* v = m_VertexScratch[best].data();
    const uint32_t* t = m_TriangleScratch[best].data();
    for (uint32_t i = 0; i + 2 < length; ++i)
        m_Used[t[i]] = 1;
    uint32_t firstCopies = 1;
    // The reversal leaves the start triangle flipped at position f - 3, which is right only when
    // that position is odd. For odd f, swapping the middle vertices flips a strip of 3 or 4. A
    // longer one is reversed whole, moving the triangle to position length - f; if that is odd, as
    // with f = 5 and length = 6, repeating the first vertex shifts it to an even one.
    if ((f & 1) != 0)
    {
        if (length == 3 || length == 4)
            std::swap(v[1], v[2]);
        else
        {
            std::reverse(v, v + length);
            if (((length - f) & 1) != 0)
                firstCopies = 2;
        }
    }
    if (firstCopies == 2)
        m_References.push_back(v[0]);
    for (uint32_t i = 0; i < length; ++i)
        m_References.push_back(v[i]);
    m_Lengths.push_back(length + firstCopies - 1);
    return length - 2;
}

bool StripBuilder::Compute(StripResult& out)
{
    const uint32_t n = uint32_t(m_Triangles.size());
    m_Used.resize_initialized(n, 0);
    // Clears the marks an earlier Compute left behind, since the array may already have its full
    // size.
    std::fill(m_Used.begin(), m_Used.end(), uint8_t(0));
    m_Lengths.clear();
    m_References.clear();
    dynamic_array<uint32_t> connectivity(kMemNewDelete);
    connectivity.resize_uninitialized(n);
    for (uint32_t t = 0; t < n; ++t)
    {
        uint32_t links = 0;
        for (uint32_t l : m_Triangles[t].link)
            links += l != 0xFFFFFFFFu ? 1 : 0;
        connectivity[t] = links;
    }
    RadixSorter sorter;
    // Triangles with few neighbours go first, as they are the easiest to leave stranded once the
    // triangles around them are used.
    const uint32_t* order = sorter.Sort(connectivity.data(), n, true).GetRanks();
    uint32_t covered = 0;
    for (uint32_t i = 0; i < n && covered < n; ++i)
        if (!m_Used[order[i]])
            covered += ComputeBestStrip(order[i]);
    ConnectAllStrips();
    out.stripCount = n != 0 ? 1 : 0;
    m_JoinedLength.resize_uninitialized(1);
    m_JoinedLength[0] = int(m_Joined.size());
    out.lengths = reinterpret_cast<const uint32_t*>(m_JoinedLength.data());
    out.references = m_Joined.data();
    return n != 0;
}

// ---- joining ----

void StripBuilder::ConnectAllStrips()
{
    // Joins the strips by repeating the last vertex of one and the first of the next, which makes
    // only zero-area triangles. total equals the size of m_Joined as each strip begins; its parity
    // decides the winding of what follows.
    m_Joined.clear();
    const uint32_t* strip = m_References.data();
    uint32_t total = 0;
    for (size_t s = 0; s < m_Lengths.size(); ++s)
    {
        uint32_t length = m_Lengths[s];
        const uint32_t* vertices = strip;
        strip += length;
        if (s > 0)
        {
            const uint32_t x = vertices[0];
            m_Joined.push_back(m_Joined.back());
            m_Joined.push_back(x);
            total += 2;
            // A strip has to start at an even position to keep its winding. After 5 vertices the
            // two joining ones make 7, so x is added once more and the strip starts at 8. If the
            // strip already opens with a repeated vertex, dropping that copy corrects the parity
            // just as well and saves two vertices.
            if ((total & 1) != 0)
            {
                if (length > 1 && x == vertices[1])
                {
                    --length;
                    ++vertices;
                }
                else
                {
                    m_Joined.push_back(x);
                    ++total;
                }
            }
        }
        for (uint32_t i = 0; i < length; ++i)
            m_Joined.push_back(vertices[i]);
        total += length;
    }
}

// Leaves the three outputs untouched on failure. The pointers it sets refer to the builder's own
// storage and must not be freed by the caller.
bool StripBuilder::Build(int& stripCount, const int*& stripLengths, const uint32_t*& stripIndices)
{
    StripResult result;
    if (!Compute(result))
        return false;
    stripCount = int(result.stripCount);
    stripLengths = m_JoinedLength.data();
    stripIndices = result.references;
    return true;
}

// ---- the installed factory ----

namespace
{
MeshStripBuilder* CreateStripBuilder()
{
    return new StripBuilder();
}
} // namespace

void InstallMeshStripBuilder()
{
    SetMeshStripBuilderFactory(&CreateStripBuilder);
}

// Clears out first, so it is empty after any failure, including an edge shared by more than two
// triangles. Indices beyond the last whole triangle are ignored: 8 indices make two triangles, and
// 1 or 2 make none and fail.
bool StripifyTriangleList(const uint32_t* indices, int indexCount, dynamic_array<uint32_t>& out)
{
    out.clear();
    if (indexCount <= 0)
        return false;
    StripBuilder builder;
    if (!builder.Init(uint32_t(indexCount / 3), nullptr, indices))
        return false;
    StripResult result;
    if (!builder.Compute(result) || result.stripCount != 1)
        return false;
    const size_t length = result.lengths[0];
    // Swapping in a buffer reserved to the exact length under the same memory label avoids keeping
    // spare capacity. The copy has to be made before returning, because result points into the
    // local builder.
    if (out.capacity() != length)
    {
        dynamic_array<uint32_t> exact(out.get_memory_label());
        exact.reserve(length);
        out.swap(exact);
    }
    out.assign(result.references, result.references + length);
    return true;
}
