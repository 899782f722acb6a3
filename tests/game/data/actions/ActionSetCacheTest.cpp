/*
 * Tests the shared cache that builds action sets from script text and optional shape bytes and
 * keeps them by name, and the byte form of the shape data. The cache is a single instance, so the
 * fixture empties it after each test. Unless told to skip it, a load also indexes triggers and
 * resolves values; one that throws leaves no entry. The shape tests pass one sample through our
 * writer and reader and through a Python peer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "game/data/actions/ActionSetCache.h"
#include "game/data/actions/shape/ActionShapeData.h"
#include "game/network/encoding/GameBinary.h"
#include "tests/game/data/actions/ActionTestSupport.h"
#include "tests/support/scratch/ScratchFolder.h"

extern const char* const ZZ_PYTHON3;
extern const char* const ZZ_SHAPE_PEER;

using namespace zz::game;
using action_test::U8;

namespace
{
class ActionSetCacheTest : public action_test::ActionWorld
{
protected:
    void TearDown() override
    {
        // Runs while Cleared is still set, so a callback left by a test is called once more here
        // and must not touch anything local to the test body.
        ActionSetCache::Instance().Clear();
        ActionSetCache::Instance().Cleared = nullptr;
        ActionWorld::TearDown();
    }
};

ActionSetSource Source(const char16_t* name, const char16_t* script)
{
    ActionSetSource s;
    s.Name = name;
    s.ScriptA = Text(script);
    return s;
}

FixedVector3 V(int32_t x, int32_t y, int32_t z)
{
    return FixedVector3::FromRaw(x, y, z);
}

// Gathers the edge cases the byte form must carry: negative and extreme coordinates, an empty
// name, a frame whose boxes are null and a track with no frames at all.
ActionShapeData SampleShape()
{
    ActionShapeData d;
    d.Origin = V(1, -2, 3);
    d.Bounds = {V(-100, 0, -50), V(100, 200, 50)};
    d.Names = {u"body", u"fist", u""};
    ShapeTrack punch;
    punch.Name = u"punch";
    ShapeFrame f0;
    f0.Offset = V(5, 6, 7);
    f0.Boxes = std::vector<FixedBox>{{V(0, 0, 0), V(10, 10, 10)}, {V(INT32_MIN, -1, 0), V(INT32_MAX, 1, 2)}};
    ShapeFrame f1; // no boxes: a null array
    f1.Offset = V(0, 0, 1);
    punch.Frames = {f0, f1};
    ShapeTrack empty; // no frames
    d.Tracks = {punch, empty};
    return d;
}

// The dump the Python peer prints, from our reading.
std::string Dump(const ActionShapeData& d)
{
    auto v = [](const FixedVector3& p)
    { return std::to_string(p.x.raw) + "," + std::to_string(p.y.raw) + "," + std::to_string(p.z.raw); };
    std::string out = "origin " + v(d.Origin) + "\nbounds " + v(d.Bounds.a) + " " + v(d.Bounds.b) + "\n";
    for (const Text& n : d.Names)
        out += "name " + U8(n) + "\n";
    for (const ShapeTrack& t : d.Tracks)
    {
        out += "track " + U8(t.Name) + " " + std::to_string(t.Frames.size()) + "\n";
        for (const ShapeFrame& f : t.Frames)
        {
            // Null and an empty array print differently, as null and 0, so one can't pass for the
            // other. The sample's first frame gives 5,6,7 and 2, its second 0,0,1 and null.
            out += " frame " + v(f.Offset) + " " + (f.Boxes ? std::to_string(f.Boxes->size()) : "null") + "\n";
            if (f.Boxes)
                for (const FixedBox& b : *f.Boxes)
                    out += "  box " + v(b.a) + " " + v(b.b) + "\n";
        }
    }
    return out;
}

// If popen fails the result is empty and no failure is recorded here; the callers notice when they
// compare the output or the copied file.
std::string RunPeer(const std::string& command)
{
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    // Reads to end of file before pclose, since closing the pipe early would lose output and could
    // fail the child's writes.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << command;
    return out;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One script serves several cache tests: punch has a reporting range test with Max 4, so it
// resolves to 4, and a self link whose trigger text is also punch.
const char16_t kScript[] = u"==actions==\n[idle]\n[punch]\n?RangeTest\n{\nMax 4\nReport True\n}\n@Hit 3\n"
                           u"==selflinks==\n[punch]\nTrigger punch\n";
} // namespace

TEST_F(ActionSetCacheTest, AssetsOfOneNameShareASet)
{
    ActionSetCache& cache = ActionSetCache::Instance();
    auto first = cache.GetOrLoad(Source(u"Hero_Actions", kScript));
    ASSERT_NE(first, nullptr);
    // Another asset of the same name: the cached set, its texts unread.
    auto second = cache.GetOrLoad(Source(u"Hero_Actions", u"==actions==\n[other]\n"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(cache.Sets().size(), 1u);
    // Indexed and resolved by default.
    EXPECT_EQ(first->FindTrigger(u"punch")->GetTarget(), first->FindAction(u"punch"));
    EXPECT_EQ(first->FindAction(u"punch")->GetResolvedValue(), 4);
    EXPECT_EQ(first->GetShapeData(), nullptr); // no shape bytes

    // Skip indexing: neither index nor values, also for later callers.
    auto raw = cache.GetOrLoad(Source(u"Raw_Actions", kScript), true);
    EXPECT_EQ(raw->FindTrigger(u"punch"), nullptr);
    // The name is cached already, so this call without the flag gets the set as first loaded:
    // punch keeps the value 0 rather than 4.
    EXPECT_EQ(cache.GetOrLoad(Source(u"Raw_Actions", kScript))->FindAction(u"punch")->GetResolvedValue(), 0);

    EXPECT_TRUE(cache.Remove(u"Hero_Actions"));
    EXPECT_FALSE(cache.Remove(u"Hero_Actions"));
    EXPECT_NE(cache.GetOrLoad(Source(u"Hero_Actions", kScript)), first);
}

TEST_F(ActionSetCacheTest, ShapeDataIsAttached)
{
    ActionSetSource source = Source(u"Shaped_Actions", kScript);
    source.ShapeBytes = SampleShape().ToBytes();
    auto set = ActionSetCache::Instance().GetOrLoad(source);
    ASSERT_NE(set->GetShapeData(), nullptr);
    EXPECT_EQ(Dump(*set->GetShapeData()), Dump(SampleShape()));

    // Zero tracks: an empty array; empty bytes cut short: the reader's error, nothing cached.
    ActionShapeData bare;
    // The name changes with the bytes: under the old name the cache would hand back the set
    // already loaded, with its old shape data.
    source.Name = u"Bare_Actions";
    source.ShapeBytes = bare.ToBytes();
    EXPECT_TRUE(ActionSetCache::Instance().GetOrLoad(source)->GetShapeData()->Tracks.empty());
    source.Name = u"Cut_Actions";
    std::vector<uint8_t> cut = SampleShape().ToBytes();
    cut.resize(cut.size() - 3);
    source.ShapeBytes = cut;
    EXPECT_THROW(ActionSetCache::Instance().GetOrLoad(source), KernelError);
    EXPECT_EQ(ActionSetCache::Instance().Sets().count(u"Cut_Actions"), 0u);
}

TEST_F(ActionSetCacheTest, ScriptErrorCachesNothing)
{
    EXPECT_THROW(ActionSetCache::Instance().GetOrLoad(Source(u"Bad_Actions", u"==actions==\n[a]\nPairX x\n")),
                 FormatError);
    EXPECT_TRUE(ActionSetCache::Instance().Sets().empty());
}

TEST_F(ActionSetCacheTest, ClearResetsNumberingAndCallsBack)
{
    // Static so the captureless lambda can reach it and it still exists when TearDown clears the
    // cache. Zeroed on entry, since a repeated run in one process keeps the old count.
    static int calls;
    calls = 0;
    ActionSetCache& cache = ActionSetCache::Instance();
    cache.GetOrLoad(Source(u"Hero_Actions", kScript));
    EXPECT_GT(ActionNumbering::GetCount(), 0);
    cache.Clear(); // no callback: empties and resets only
    EXPECT_TRUE(cache.Sets().empty());
    EXPECT_EQ(ActionNumbering::GetCount(), 0);
    cache.Cleared = [] { ++calls; };
    cache.GetOrLoad(Source(u"Hero_Actions", kScript));
    cache.Clear();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ActionNumbering::GetCount(), 0);
}

TEST_F(ActionSetCacheTest, Dump)
{
    ActionSetCache& cache = ActionSetCache::Instance();
    std::string text;
    cache.Dump(text, 0);
    EXPECT_EQ(text, "ActionSetCache sets: 0\n");
    cache.GetOrLoad(Source(u"B_Actions", u""));
    cache.GetOrLoad(Source(u"A_Actions", u""));
    text.clear();
    // The second argument is the indent level: at 1 the heading moves in two spaces and the names
    // four. Names come out sorted, though B_Actions was loaded first.
    cache.Dump(text, 1);
    EXPECT_EQ(text, "  ActionSetCache sets: 2\n    A_Actions\n    B_Actions\n");
}

TEST(ActionShapeData, WrittenFileReadsBackByteEqual)
{
    const std::vector<uint8_t> bytes = SampleShape().ToBytes();
    ActionShapeData read = ActionShapeData::FromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(read.ToBytes(), bytes);
    ASSERT_EQ(read.Tracks.size(), 2u);
    EXPECT_FALSE(read.Tracks[0].Frames[1].Boxes.has_value());
    EXPECT_TRUE(read.Tracks[1].Frames.empty());
    // Every cut-short file raises the reader's error.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(ActionShapeData::FromBytes(bytes.data(), n), KernelError) << n;
}

TEST(ActionShapeData, PythonReaderAgrees)
{
    ScratchFolder folder("zz-shape-peer");
    const std::string ours = folder.File("ours.bin"), theirs = folder.File("theirs.bin");
    const std::vector<uint8_t> bytes = SampleShape().ToBytes();
    {
        // The inner scope closes the stream, so the bytes are flushed to the file before the peer
        // opens it.
        std::ofstream out(ours, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string peer = std::string(ZZ_PYTHON3) + " '" + ZZ_SHAPE_PEER + "' ";
    EXPECT_EQ(RunPeer(peer + "dump '" + ours + "'"), Dump(SampleShape()));
    RunPeer(peer + "copy '" + ours + "' '" + theirs + "'");
    EXPECT_EQ(ReadFile(theirs), bytes);
}
