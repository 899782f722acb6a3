// Clip curve evaluation against a numpy reading of the key stream and the
// dense rows; the key cache; clips refused on load.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "BlockRoundTrip.h"
#include "tools/datawriter/CountingAllocator.h"
#include "NumpyPeer.h"
#include "Runtime/AnimationData/ClipCurves.h"
#include "tests/support/LogCapture.h"

using namespace zuzuvoz;

namespace
{
// The tests assemble clips in memory, evaluate them at chosen times and compare the resulting
// floats bit for bit. ClipBuilder gathers key frames as 32-bit words, and Finish copies these with
// the dense rows and constants into blocks of its arena. Evaluation reads the clip, keeps its
// place in the stream in a ClipMemory and writes a ClipOutput ordered as streamed, dense, then
// constant curves. The memory is reused from one time to the next, so results must not depend on
// which times came before. The last test sends broken clips through writing and reading, where
// loading has to refuse them.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

struct ClipBuilder
{
    // The arena holds the clip and its arrays, so the clip pointer is usable only while the
    // builder lives.
    memory::ChainedAllocator arena;
    Clip* clip;
    std::vector<uint32_t> words;
    explicit ClipBuilder() { clip = NewBlock<Clip>(arena); }
    // A frame takes two words plus five per key: time, key count, then an index and four float bit
    // patterns for each key. A frame with seven keys is 37 words.
    void Frame(float time, const std::vector<std::pair<int32_t, std::array<float, 4>>>& keys)
    {
        words.push_back(Bits(time));
        words.push_back(uint32_t(keys.size()));
        for (auto& k : keys)
        {
            // A negative index wraps to a large unsigned word, so -1 is stored as 0xFFFFFFFF; one
            // of the refused clips relies on this.
            words.push_back(uint32_t(k.first));
            for (float c : k.second)
                words.push_back(Bits(c));
        }
    }
    // Call this once, after the last Frame. Counts are stored as given, without comparison to the
    // data, which is how the refused clips can contradict themselves.
    void Finish(uint32_t s, uint32_t d, int32_t frames, float begin, float rate, const std::vector<float>& samples,
                const std::vector<float>& constants)
    {
        clip->m_StreamedClip.curveCount = s;
        clip->m_StreamedClip.dataSize = uint32_t(words.size());
        uint32_t* data = NewBlockArray<uint32_t>(uint32_t(words.size()), arena);
        // An empty vector may return a null data pointer, which memcpy must not receive even for
        // zero bytes; the other two copies are guarded for the same reason.
        if (!words.empty())
            std::memcpy(data, words.data(), words.size() * 4);
        clip->m_StreamedClip.data.Set(data);
        DenseClip& dense = clip->m_DenseClip;
        dense.m_CurveCount = d;
        dense.m_FrameCount = frames;
        dense.m_BeginTime = begin;
        dense.m_SampleRate = rate;
        dense.m_SampleArraySize = uint32_t(samples.size());
        float* rows = NewBlockArray<float>(uint32_t(samples.size()), arena);
        if (!samples.empty())
            std::memcpy(rows, samples.data(), samples.size() * 4);
        dense.m_SampleArray.Set(rows);
        clip->m_ConstantClip.curveCount = uint32_t(constants.size());
        float* c = NewBlockArray<float>(uint32_t(constants.size()), arena);
        if (!constants.empty())
            std::memcpy(c, constants.data(), constants.size() * 4);
        clip->m_ConstantClip.data.Set(c);
    }
};

// Seven streamed curves keyed at random subsets of frames 0, 0.25 ... 2;
// three dense curves of five rows from 0.5 s at 4 rows a second; two
// constants.
void BuildRandomClip(ClipBuilder& b)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-3, 3);
    for (int f = 0; f <= 8; ++f)
    {
        std::vector<std::pair<int32_t, std::array<float, 4>>> keys;
        // Frame 0 keys all seven curves, so each has a value from the start. Later frames key a
        // curve about one time in three, leaving curves whose latest key lies several frames back.
        for (int32_t c = 0; c < 7; ++c)
            if (f == 0 || rng() % 3 == 0)
                keys.push_back({c, {u(rng), u(rng), u(rng), u(rng)}});
        // A frame that drew no keys is still written, as its time and a count of zero.
        b.Frame(0.25f * float(f), keys);
    }
    std::vector<float> samples;
    // Three curves times five rows make 15 samples. At 4 rows a second from 0.5 s the rows stand
    // at 0.5, 0.75, 1.0, 1.25 and 1.5 s.
    for (int i = 0; i < 15; ++i)
        samples.push_back(u(rng));
    b.Finish(7, 3, 5, 0.5f, 4.0f, samples, {1.5f, -2.5f});
}
} // namespace

TEST(ClipCurves, MatchNumpyReadingOfTheStream)
{
    ClipBuilder b;
    BuildRandomClip(b);
    const Clip& clip = *b.clip;
    CountingAllocator heap;
    ClipMemory* memory = CreateClipMemory(clip, heap);
    ClipOutput* output = CreateClipOutput(clip, heap);
    // Seven streamed, three dense and two constant curves share one output array, in that order.
    ASSERT_EQ(output->m_Count, 12u);

    // Forward, repeated, backward, before the dense rows (less than a row,
    // more than a row) and past the end.
    const std::vector<float> times = {0.0f, 0.1f, 0.3f, 0.3f, 0.45f, 0.2f, 0.49f, 0.4f, 0.1f, 1.1f, 1.37f,
                                      1.5f, 1.9f, 2.0f, 2.6f, 0.05f, 7.5f};
    // The peer's input is one run of words: the counts and dense timing, the times, the stream
    // with its length, then the dense samples.
    std::vector<uint32_t> in = {7, 3, 5, Bits(0.5f), Bits(4.0f), uint32_t(times.size())};
    for (float t : times)
        in.push_back(Bits(t));
    in.push_back(uint32_t(b.words.size()));
    in.insert(in.end(), b.words.begin(), b.words.end());
    for (uint32_t i = 0; i < 15; ++i)
        in.push_back(Bits(clip.m_DenseClip.m_SampleArray[i]));
    // The peer call takes floats, so the words are copied bit for bit; a conversion would turn the
    // count 7 into the pattern of 7.0f.
    std::vector<float> peerIn(in.size());
    std::memcpy(peerIn.data(), in.data(), in.size() * 4);
    std::vector<float> expected;
    ASSERT_TRUE(RunNumpyPeer("clip_curves.py", peerIn, expected));
    // The peer returns the streamed and dense curves, ten per time; the two constants are compared
    // directly below.
    ASSERT_EQ(expected.size(), times.size() * 10);

    const size_t allocations = heap.allocations;
    for (size_t k = 0; k < times.size(); ++k)
    {
        EvaluateClip(clip, times[k], *memory, *output);
        // Comparing bit patterns also tells 0 from -0, which a float comparison would let pass.
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(Bits(output->m_Values[c]), Bits(expected[k * 10 + c])) << "t " << times[k] << " curve " << c;
        EXPECT_EQ(output->m_Values[10], 1.5f);
        EXPECT_EQ(output->m_Values[11], -2.5f);

        // Every reading equals a fresh memory's.
        ClipMemory* fresh = CreateClipMemory(clip, heap);
        ClipOutput* again = CreateClipOutput(clip, heap);
        EvaluateClip(clip, times[k], *fresh, *again);
        // The reused memory may have moved forward or back, for example from 0.45 to 0.2, yet all
        // twelve floats must equal those of a memory without history.
        EXPECT_EQ(std::memcmp(again->m_Values, output->m_Values, 12 * 4), 0) << times[k];
        DestroyClipOutput(again, heap);
        DestroyClipMemory(fresh, heap);
    }
    (void)allocations;

    // The same time twice: nothing read, the cache stays where it was.
    EvaluateClip(clip, 1.0f, *memory, *output);
    // The loop ended at 7.5, so the first call at 1.0 has to seek back. The position is therefore
    // noted only after that call.
    const int32_t position = memory->m_StreamPosition;
    const size_t before = heap.allocations;
    EvaluateClip(clip, 1.0f, *memory, *output);
    EXPECT_EQ(memory->m_StreamPosition, position);
    EXPECT_EQ(heap.allocations, before);
    // Past the last frame the seek stops at the stream's end.
    EvaluateClip(clip, 1e9f, *memory, *output);
    // m_StreamPosition counts bytes while dataSize counts 32-bit words, hence the factor of four.
    EXPECT_EQ(size_t(memory->m_StreamPosition), b.words.size() * 4);

    DestroyClipOutput(output, heap);
    DestroyClipMemory(memory, heap);
    EXPECT_TRUE(heap.live.empty());
}

TEST(ClipCurves, FourLaneAndScalarPathsAgree)
{
    ClipBuilder b;
    const std::array<float, 4> k = {0.3f, -1.7f, 2.9f, 0.123f};
    // Curves 0 and 4 share the same four numbers. With five curves, the first falls in a full
    // group of four and the last is the remainder, so equal bits mean both routes compute alike.
    b.Frame(0.1f, {{0, k}, {1, {1, 2, 3, 4}}, {2, {0, 0, 0, 1}}, {3, {5, 6, 7, 8}}, {4, k}});
    b.Finish(5, 0, 0, 0, 0, {}, {});
    CountingAllocator heap;
    ClipMemory* memory = CreateClipMemory(*b.clip, heap);
    ClipOutput* output = CreateClipOutput(*b.clip, heap);
    // The times run from the key itself, where the elapsed time is zero, to far beyond the single
    // frame, where its key still applies.
    for (float t : {0.1f, 0.377f, 1.9f, 13.25f})
    {
        EvaluateClip(*b.clip, t, *memory, *output);
        EXPECT_EQ(Bits(output->m_Values[0]), Bits(output->m_Values[4])) << t;
    }
    DestroyClipOutput(output, heap);
    DestroyClipMemory(memory, heap);
}

TEST(ClipCurves, EmptyClipAndBoundConstants)
{
    CountingAllocator heap;
    ClipBuilder empty;
    empty.Finish(0, 0, 0, 0, 0, {}, {});
    ClipMemory* memory = CreateClipMemory(*empty.clip, heap);
    ClipOutput* output = CreateClipOutput(*empty.clip, heap);
    // With no curves there is nothing to allocate, so both arrays are null and EvaluateClip has to
    // get by without touching them.
    EXPECT_EQ(memory->m_KeyCache, nullptr);
    EXPECT_EQ(output->m_Values, nullptr);
    EvaluateClip(*empty.clip, 1.0f, *memory, *output);
    DestroyClipOutput(output, heap);
    DestroyClipMemory(memory, heap);

    ClipBuilder c;
    c.Finish(0, 0, 0, 0, 0, {}, {1, 2, 3, 4});
    // This overload limits how many constants are evaluated. The output still has four slots, so
    // slot 1 receives 2 while slot 2 keeps its initial 0 and not the clip's 3.
    ClipMemory* bound = CreateClipMemory(*c.clip, 2, heap);
    EXPECT_EQ(bound->m_ConstantCurveCount, 2u);
    ClipOutput* four = CreateClipOutput(*c.clip, heap);
    EvaluateClip(*c.clip, 0, *bound, *four);
    EXPECT_EQ(four->m_Values[1], 2.0f);
    EXPECT_EQ(four->m_Values[2], 0.0f);
    DestroyClipOutput(four, heap);
    DestroyClipMemory(bound, heap);
    // Both destroy functions accept null, so callers need no check of their own.
    DestroyClipMemory(nullptr, heap);
    DestroyClipOutput(nullptr, heap);
    EXPECT_TRUE(heap.live.empty());
}

TEST(ClipCurves, MalformedClipsAreRefusedOnLoad)
{
    struct Case
    {
        const char* what;
        void (*build)(ClipBuilder&);
    };
    const Case cases[] = {
        {"frame overruns the data",
         [](ClipBuilder& b) {
             b.Frame(0, {{0, {1, 2, 3, 4}}});
             b.words.push_back(Bits(1.0f));
             b.words.push_back(3); // three keys announced, none stored
             b.Finish(1, 0, 0, 0, 0, {}, {});
         }},
        {"curve index of S or above",
         [](ClipBuilder& b) {
             // With two streamed curves the valid indices are 0 and 1, so 2 is the first one out
             // of range.
             b.Frame(0, {{2, {1, 2, 3, 4}}});
             b.Finish(2, 0, 0, 0, 0, {}, {});
         }},
        {"negative curve index",
         [](ClipBuilder& b) {
             b.Frame(0, {{-1, {1, 2, 3, 4}}});
             b.Finish(2, 0, 0, 0, 0, {}, {});
         }},
        {"dense curves without rows", [](ClipBuilder& b) { b.Finish(0, 2, 0, 0, 30, {}, {}); }},
        {"dense rows short of samples", [](ClipBuilder& b) { b.Finish(0, 2, 3, 0, 30, {1, 2, 3, 4}, {}); }},
    };
    for (const Case& c : cases)
    {
        ClipBuilder b;
        c.build(b);
        // Each case has its own capture, so a message logged for an earlier clip cannot satisfy
        // this one.
        LogCapture log;
        EXPECT_FALSE(ValidateClip(*b.clip)) << c.what;
        // Writing does not refuse a malformed clip. That lets the bytes reach ReadBlock, which
        // must return null.
        dynamic_array<uint8_t> bytes = animtest::WriteBlock(*b.clip);
        memory::ChainedAllocator arena;
        EXPECT_EQ(animtest::ReadBlock<Clip>(bytes, nullptr, animtest::kPlain, arena), nullptr) << c.what;
        EXPECT_TRUE(log.Contains("Clip:")) << c.what;
    }
    // A well-formed clip takes the same write and read path and loads, which ties the refusals
    // above to the clips' contents.
    ClipBuilder good;
    BuildRandomClip(good);
    dynamic_array<uint8_t> bytes = animtest::WriteBlock(*good.clip);
    memory::ChainedAllocator arena;
    EXPECT_NE(animtest::ReadBlock<Clip>(bytes, nullptr, animtest::kPlain, arena), nullptr);
}
