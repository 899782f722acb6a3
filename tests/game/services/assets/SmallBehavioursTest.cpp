// The bounce, the pair key, the texture binder, the running stat and MD5.
#include <cstdio>
#include <fstream>
#include <random>

#include "game/services/assets/SmallBehaviours.h"
#include "tests/game/services/assets/AssetTestSupport.h"

namespace game_test
{
namespace
{

using zz::game::BounceMotion;
using zz::game::IdPair;
using zz::game::Md5Hasher;

// The speed right after the first landing, for an object dropped onto its
// rest height with speed -landing.
float AfterLanding(float landing, float& restY, FakeNode& node)
{
    BounceMotion motion(&node);
    // The speed is set after Start(), which takes its own starting value from initialSpeed and
    // would overwrite it.
    motion.Start();
    restY = motion.restHeight;
    motion.speed = -landing;
    // One tiny step below the rest height: the landing itself.
    const float dt = 1e-4f;
    // From exactly the rest height, a step of 0.0001 at speed -10 ends about 0.001 below it,
    // enough to count as a landing.
    node.position.y = motion.restHeight;
    motion.Update(dt);
    return motion.speed;
}

TEST(BounceMotionTest, LandingReboundsOrStops)
{
    struct Case
    {
        float landing;
        float expected;
    };
    // A landing at 10 rebounds with 0.65 of its speed, 6.5. At 8 the same factor would give 5.2,
    // but the motion stops instead, so the limit for a rebound lies between the two.
    for (const Case& c : {Case{10, 6.5f}, Case{8, 0.0f}})
    {
        FakeNode node("drop");
        node.position = {1, 2, 3};
        float rest = 0;
        const float speed = AfterLanding(c.landing, rest, node);
        // Gravity changes the speed by about 0.0055 in this one step, which the tolerance has to
        // cover.
        EXPECT_NEAR(speed, c.expected, 0.01f) << c.landing;
        // Exact equality holds for the rebound too: a landing puts the node back on the rest
        // height rather than leaving it slightly below.
        EXPECT_EQ(node.position.y, rest);
        EXPECT_EQ(node.position.x, 1.0f);
    }
}

TEST(BounceMotionTest, FallsUnderGravityAndAZeroSpeedNeverMoves)
{
    FakeNode node("drop");
    node.position = {0, 5, 0};
    // With its speed left at zero the motion counts as resting, so gravity is not applied;
    // otherwise the node would fall during these ten updates.
    BounceMotion still(&node);
    still.Start();
    for (int i = 0; i < 10; ++i)
        still.Update(0.1f);
    EXPECT_EQ(node.position.y, 5.0f);

    BounceMotion up(&node);
    up.initialSpeed = 11;
    up.Start();
    up.Update(0.1f);
    // The step moves by the speed held before gravity: 5 + 11 * 0.1 = 6.1. Gravity of 55 then
    // takes 5.5 off the speed. Applying gravity first would give 5.55 here.
    EXPECT_FLOAT_EQ(node.position.y, 6.1f);
    EXPECT_FLOAT_EQ(up.speed, 11 - 5.5f);
    // Left to fall, it comes to rest on its start height.
    for (int i = 0; i < 400 && up.speed != 0; ++i)
        up.Update(0.02f);
    EXPECT_EQ(up.speed, 0.0f);
    EXPECT_EQ(node.position.y, 5.0f);
}

TEST(IdPairTest, HashAndEquality)
{
    // The hash is first * 100000 + second in 32 bits, so 1 and 2 give 100002. The 30000 case
    // passes the signed range and wraps to a negative number; the expected value is computed
    // unsigned because signed overflow is undefined.
    EXPECT_EQ(IdPair(1, 2).GetHashCode(), 100002);
    EXPECT_EQ(IdPair(-1, 0).GetHashCode(), -100000);
    EXPECT_EQ(IdPair(30000, 7).GetHashCode(), int32_t(uint32_t(30000) * 100000u + 7u)); // wraps
    EXPECT_TRUE(IdPair(1, 2).Equals(std::any(IdPair(1, 2))));
    EXPECT_FALSE(IdPair(1, 2).Equals(std::any(IdPair(2, 1))));
    // Holding the pair's own hash value is not enough: a different type inside the any compares
    // unequal, as does an empty any.
    EXPECT_FALSE(IdPair(1, 2).Equals(std::any(int32_t(100002))));
    EXPECT_FALSE(IdPair(1, 2).Equals(std::any()));
    EXPECT_EQ(IdPair::None, IdPair(-1, 0));
}

TEST(RunningStatTest, MaxTotalAndAverage)
{
    zz::game::RunningStat s;
    // A count of zero gives 0 instead of a division by zero.
    EXPECT_EQ(s.Average(0), 0.0f);
    EXPECT_EQ(s.Add(3), 3.0f);
    // Add returns the running total, 3 - 1 = 2, while max stays at 3. The caller supplies the
    // count for the average, so 2 / 2 gives 1.
    EXPECT_EQ(s.Add(-1), 2.0f);
    EXPECT_EQ(s.max, 3.0f);
    EXPECT_EQ(s.Average(2), 1.0f);
    s.Reset();
    EXPECT_EQ(s.max + s.total, 0.0f);
}

class TextureBinderTest : public AssetTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last. "b" is deliberately absent from the
        // loaded objects, so a binding that names it cannot resolve until a test adds it.
        AssetTest::SetUp();
        table.entries["Toon"] = {"Toon", {"_A", "_B", "_C"}};
        zz::game::SetShaderTextureTable(&table);
        zz::game::SetSceneLoadEntries(&scene);
        scene.loaded["a"] = std::make_shared<FakeObject>("a", "T");
        scene.loaded["c"] = std::make_shared<FakeObject>("c", "T");
    }
    void TearDown() override
    {
        // The setters hold pointers to members of this fixture, so they are cleared before those
        // members are destroyed.
        zz::game::SetShaderTextureTable(nullptr);
        zz::game::SetSceneLoadEntries(nullptr);
        AssetTest::TearDown();
    }
    FakeShaderTextureTable table;
    FakeSceneLoad scene;
};

TEST_F(TextureBinderTest, AnEmptyMiddleNameResolvesWithItsSlotEmpty)
{
    zz::game::TextureReferenceBinder binder("Stage");
    auto material = std::make_shared<FakeMaterial>("stageMat", "Toon");
    // Names pair with the shader's texture slots by position: "a" goes to _A, the empty name to _B
    // and "c" to _C. Dropping the empty name would shift "c" into _B.
    binder.bindings.push_back({material, {"a", "", "c"}});
    // Register attaches the binder to the scene entry whose key matches its name, so the key has
    // to be set first.
    scene.entryKey = "Stage";
    binder.Register();
    EXPECT_EQ(scene.binders.size(), 1u);
    EXPECT_TRUE(binder.ResolveAll());
    EXPECT_TRUE(binder.bindings[0].resolved);
    EXPECT_EQ(material->textures["_A"], scene.loaded["a"]);
    EXPECT_EQ(material->textures["_B"], nullptr);
    EXPECT_EQ(material->textures["_C"], scene.loaded["c"]);
}

TEST_F(TextureBinderTest, MissingMaterialOrTextureWarnsAndLaterBindingsStillResolve)
{
    zz::game::TextureReferenceBinder binder("Stage");
    auto late = std::make_shared<FakeMaterial>("late", "Toon");
    auto good = std::make_shared<FakeMaterial>("good", "Toon");
    binder.bindings.push_back({nullptr, {"a"}});
    binder.bindings.push_back({late, {"a", "b", "c"}});
    binder.bindings.push_back({good, {"a", "a", "c"}});
    binder.Register(); // no entry of that name: nothing attached
    EXPECT_TRUE(scene.binders.empty());
    // Resolving does not depend on registration. One failed binding makes the result false without
    // ending the pass.
    EXPECT_FALSE(binder.ResolveAll());
    EXPECT_FALSE(binder.get_AllResolved());
    EXPECT_EQ(env.warnings, (std::vector<std::string>{"[TextureReferenceBinder] Stage: binding 0 has no material",
                                                      "[TextureReferenceBinder] Stage: textures of late not found"}));
    EXPECT_TRUE(binder.bindings[2].resolved);
    // A binding is applied whole or not at all: "a" and "c" were available, yet no texture was set
    // because "b" was missing.
    EXPECT_EQ(late->sets, 0);
    // Once "b" is loaded the next pass finishes; resolved bindings are left alone.
    scene.loaded["b"] = std::make_shared<FakeObject>("b", "T");
    binder.bindings[0].material = std::make_shared<FakeMaterial>("m0", "Toon");
    binder.bindings[0].textureNames = {"a", "b", "c"};
    // The counter is zeroed so that a repeated set on this already resolved binding would show.
    good->sets = 0;
    EXPECT_TRUE(binder.ResolveAll());
    EXPECT_EQ(good->sets, 0);
}

// Gives an independent digest from the system's md5sum tool. If the tool cannot be run or prints
// too little, the result is empty and the caller's comparison fails.
std::string Md5sum(const std::vector<uint8_t>& bytes)
{
    char path[] = "/tmp/zz_md5_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE* f = fdopen(fd, "wb");
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing flushes the buffered bytes and releases fd; md5sum must not read the file before
    // that.
    fclose(f);
    std::string out;
    if (FILE* p = popen((std::string("md5sum ") + path).c_str(), "r"))
    {
        char buf[64] = {};
        // The digest is the first 32 characters of the output, ahead of the file name.
        if (fread(buf, 1, 32, p) == 32)
            out.assign(buf, 32);
        pclose(p);
    }
    std::remove(path);
    return out;
}

TEST(Md5HasherTest, MatchesMd5sumAndTheKnownDigests)
{
    Md5Hasher h;
    // A new hasher already holds the digest of empty input, before any value is set.
    EXPECT_EQ(h.get_FingerPrint(), "d41d8cd98f00b204e9800998ecf8427e");
    h.set_Value("abc");
    EXPECT_EQ(h.get_FingerPrint(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(h.get_FingerPrint(), Md5sum(h.get_ValueAsBytes()));
    // A fixed seed gives the same bytes on every run, so a failing size can be repeated.
    std::mt19937 rng(7);
    // Every padding boundary: one block, the length word spilling into a second, many blocks.
    for (size_t n : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 70001u})
    {
        // Padding needs one marker byte and eight length bytes: 55 + 9 fills one block of 64
        // exactly, 56 needs a second; likewise 119 fills two and 120 needs a third.
        std::vector<uint8_t> bytes(n);
        for (auto& b : bytes)
            b = uint8_t(rng());
        h.set_ValueAsBytes(bytes);
        EXPECT_EQ(h.get_FingerPrint(), Md5sum(bytes)) << n;
    }
}

TEST(Md5HasherTest, TextHashesLowBytesAndEventsSeeTheNewInput)
{
    Md5Hasher h;
    std::vector<std::string> seen;
    h.AddValueChanging([&](const std::vector<uint8_t>& in)
                       { seen.push_back("changing " + std::to_string(in.size())); });
    h.AddValueChanged([&](const std::vector<uint8_t>&, const std::string& d) { seen.push_back("changed " + d); });
    h.set_Value(u"\u0161\u0041"); // low bytes 0x61 0x41: "aA"
    Md5Hasher plain;
    plain.set_Value("aA");
    EXPECT_EQ(h.get_FingerPrint(), plain.get_FingerPrint());
    // Only the low bytes are stored, so the first character comes back as "a" and not as the one
    // passed in.
    EXPECT_EQ(h.get_Value(), u"aA");
    // Changing fires first and already gets the two new bytes, not the empty old input; changed
    // follows with the finished digest. Each fires once per set.
    EXPECT_EQ(seen, (std::vector<std::string>{"changing 2", "changed " + plain.get_FingerPrint()}));
}

} // namespace
} // namespace game_test
