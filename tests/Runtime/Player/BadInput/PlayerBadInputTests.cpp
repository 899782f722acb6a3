// The player's bad-input contract, on the player's stages: for each
// corruption of the sample data folder (a bad download or a bad disk:
// truncations, changed bytes, forged sizes and references, wrong file
// kinds) the player either exits 1 with one clear line naming the file, or
// repairs with the engine's message and runs; it never crashes, hangs or
// leaks (the sanitizer builds report crashes and leaks in its output).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Player/Startup/PlayerStartup.h"
#include "tools/sample-data/SampleCanvas.h"
#include "tools/sample-data/SampleEventSystem.h"
#include "tools/sample-data/SampleUICheck.h"
#include "tools/sample-data/SampleData.h"
#include "tools/sample-data/SampleHumanoid.h"
#include "tools/sample-data/SampleNavMesh.h"
#include "tools/sample-data/SamplePhysics2D.h"
#include "tools/sample-data/SampleTerrain.h"
#include "tools/sample-data/SampleText.h"
#include "tools/sample-data/SampleNetwork.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// The line a whole level0 gives: the scene table and each sample's objects.
const char* WholeScene()
{
    static const std::string text =
        "scene objects: " + std::to_string(kSampleSceneObjectCount + kSampleHumanoidGameObjectCount +
                                           kSamplePhysics2DGameObjectCount + kSampleCanvasGameObjectCount +
                                           kSampleNavigationGameObjectCount + kSampleTerrainGameObjectCount +
                                           kSampleTextGameObjectCount + kSampleNetworkGameObjectCount + kSampleUICheckGameObjectCount + kSampleEventSystemGameObjectCount);
    return text.c_str();
}

typedef std::vector<uint8_t> Bytes;

struct PlayerRun
{
    int status = -1; // exit status; -1 killed by a signal, -2 timed out
    std::string output;
    long maxRssKb = 0;
};

// Boots the player's stages on `folder` in a child, as the shell does: the
// stages, five frames, the shutdown; status 0 when it ran, 1 when a stage
// failed, 23 when anything leaked. The scene's game objects are counted.
PlayerRun RunPlayer(const std::string& folder)
{
    ChildResult c = RunInChild([folder] {
        PlayerPreInitialize();
        bool ok = PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()) && PlayerInitEngineGraphics() &&
                  LoadFirstScene();
        if (ok)
        {
            dynamic_array<int32_t> ids(kMemTempAlloc);
            CollectSceneGameObjects(ids);
            // A whole level0's count: WholeScene().
            std::printf("scene objects: %zu\n", ids.size());
            for (int i = 0; i < 5; ++i)
                PlayerFrameStep();
        }
        PlayerCleanup();
        PlayerPostCleanup();
        if (ChildLeakCheck() != 0)
            return 23;
        return ok ? 0 : 1;
    });
    PlayerRun r;
    r.status = c.status;
    r.output = c.output;
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    r.maxRssKb = usage.ru_maxrss;
    return r;
}

Bytes ReadAll(const std::string& path)
{
    Bytes b;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return b;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        b.insert(b.end(), buf, buf + n);
    std::fclose(f);
    return b;
}

void WriteAll(const std::string& path, const Bytes& b)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!b.empty())
        std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

uint32_t Get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void Put64(Bytes& b, size_t at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void PutFloat(Bytes& b, size_t at, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(b, at, bits);
}
void PutBE32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * (3 - i)));
}

// Where each object of a sample file lies: the sample writer's files are
// version 17, little-endian, without type trees.
struct ObjectSpan
{
    int64_t pathID;
    size_t entry; // position of the object table entry
    size_t start; // position of the object's data
    uint32_t size;
    int32_t classID;
};

std::vector<ObjectSpan> ObjectsOf(const Bytes& b, size_t* objectCountAt = nullptr)
{
    std::vector<ObjectSpan> out;
    uint32_t dataOffset = uint32_t(b[12]) << 24 | uint32_t(b[13]) << 16 | uint32_t(b[14]) << 8 | b[15];
    size_t meta = 20, at = meta;
    while (b[at] != 0)
        ++at;
    ++at;     // engine version
    at += 4;  // platform
    at += 1;  // type trees present
    uint32_t typeCount = Get32(b, at);
    at += 4;
    std::vector<int32_t> classes;
    for (uint32_t i = 0; i < typeCount; ++i)
    {
        int32_t classID = int32_t(Get32(b, at));
        classes.push_back(classID);
        at += 4 + 1 + 2;
        if (classID == -1 || classID == 114)
            at += 16;
        at += 16;
    }
    if (objectCountAt != nullptr)
        *objectCountAt = at;
    uint32_t objectCount = Get32(b, at);
    at += 4;
    for (uint32_t i = 0; i < objectCount; ++i)
    {
        at = meta + ((at - meta + 3) & ~size_t(3));
        ObjectSpan o;
        o.entry = at;
        int64_t id = 0;
        std::memcpy(&id, &b[at], 8);
        o.pathID = id;
        o.start = dataOffset + Get32(b, at + 8);
        o.size = Get32(b, at + 12);
        o.classID = classes[Get32(b, at + 16)];
        out.push_back(o);
        at += 20;
    }
    return out;
}

const ObjectSpan& Object(const std::vector<ObjectSpan>& objects, int64_t pathID)
{
    for (const ObjectSpan& o : objects)
        if (o.pathID == pathID)
            return o;
    ADD_FAILURE() << "no object " << pathID;
    static ObjectSpan none{};
    return none;
}

// level0 of the sample: game objects at odd local ids 1 to 11 ("World",
// "Ground", "Player", "Camera", "Weapon", "Crate"), 70 ("Mover"), 96
// ("Sparks"), 98 ("Embers") and 120 ("Slider"), each
// one's transform at the next id; Ground and Player are World's children, Camera and
// Weapon Player's, Crate Ground's; the camera component is object 14, the
// render settings 41. A transform's data: its game object (12 bytes), rotation (16),
// position (12), scale (12), the child count and children (12 each), the
// father (12). A reference is a 4-byte file index and an 8-byte path id.
enum : size_t
{
    kTransformGameObject = 0,
    kTransformRotation = 12,
    kTransformChildren = 52,
};
// A game object's data starts with its component count and references; a
// component's with its game object.
enum : size_t
{
    kFirstComponent = 4 + 4,
    kComponentGameObject = 4,
};
size_t ChildPathID(const Bytes& level, const ObjectSpan& t, int child)
{
    (void)level;
    return t.start + kTransformChildren + 4 + size_t(child) * 12 + 4;
}
size_t FatherPathID(const Bytes& level, const ObjectSpan& t)
{
    return t.start + kTransformChildren + 4 + Get32(level, t.start + kTransformChildren) * 12 + 4;
}

// The humanoid clip's muscle constant in sharedassets0.assets: where its
// index array starts (slots 7-9, the root's translation, name curves 52-54;
// slots 42 and 43, the first muscles, curves 0 and 1).
size_t MuscleIndexArrayAt(const Bytes& b)
{
    for (const ObjectSpan& o : ObjectsOf(b))
        for (size_t at = o.start; o.classID == 74 && at + 44 * 4 <= o.start + o.size; at += 4)
            if (Get32(b, at + 7 * 4) == 52 && Get32(b, at + 8 * 4) == 53 && Get32(b, at + 9 * 4) == 54 &&
                Get32(b, at + 6 * 4) == 0xFFFFFFFFu && Get32(b, at + 42 * 4) == 0 && Get32(b, at + 43 * 4) == 1)
                return at;
    ADD_FAILURE() << "no muscle clip index array in sharedassets0.assets";
    return 0;
}

struct Case
{
    const char* what;
    const char* file;
    std::function<void(Bytes&)> corrupt; // null: see `kind`
    int kind;                            // 0 bytes, 1 missing, 2 directory, 3 sparse 4 GiB
    int status;
    std::vector<const char*> expected;
};

class PlayerBadInput : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Sample = new ScratchFolder("zz_badinput_sample");
        ChildResult r = WriteSampleInChild(s_Sample->Path() + "/data");
        ASSERT_EQ(r.status, 0) << r.output;
    }
    static void TearDownTestSuite()
    {
        delete s_Sample;
        s_Sample = nullptr;
    }
    static std::string SampleFile(const char* name) { return s_Sample->Path() + "/data/" + name; }

    // A copy of the sample folder with one file corrupted, and the player's run on it.
    PlayerRun RunCorrupted(const Case& c)
    {
        ScratchFolder folder("zz_badinput");
        for (const char* name :
             {"globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets"})
        {
            Bytes bytes = ReadAll(SampleFile(name));
            if (std::strcmp(name, c.file) == 0 && c.kind == 0)
                c.corrupt(bytes);
            if (std::strcmp(name, c.file) != 0 || c.kind == 0)
                WriteAll(folder.File(name), bytes);
        }
        std::string path = folder.File(c.file);
        if (c.kind == 2)
            mkdir(path.c_str(), 0755);
        if (c.kind == 3)
        {
            // Holes cost no disk: 4 GiB of file behind a header whose
            // metadata size claims nearly all of it.
            Bytes header = ReadAll(SampleFile("level0"));
            header.resize(20);
            PutBE32(header, 0, 0xFFFFFF00u);
            PutBE32(header, 4, 0xFFFFFFFEu);
            int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            EXPECT_GE(fd, 0);
            EXPECT_EQ(write(fd, header.data(), header.size()), ssize_t(header.size()));
            EXPECT_EQ(ftruncate(fd, off_t(0xFFFFFFFEu)), 0);
            close(fd);
        }
        return RunPlayer(folder.Path());
    }

    static ScratchFolder* s_Sample;
};
ScratchFolder* PlayerBadInput::s_Sample = nullptr;

void CheckRun(const Case& c, const PlayerRun& r)
{
    SCOPED_TRACE(std::string(c.file) + ": " + c.what);
    EXPECT_EQ(r.status, c.status) << r.output;
    for (const char* text : c.expected)
        EXPECT_NE(r.output.find(text), std::string::npos) << "missing \"" << text << "\" in\n" << r.output;
    for (const char* bad : {"Sanitizer", "runtime error", "Segmentation"})
        EXPECT_EQ(r.output.find(bad), std::string::npos) << r.output;

}
} // namespace

TEST_F(PlayerBadInput, EachCorruptionGivesItsMessageAndExitStatus)
{
    const std::vector<ObjectSpan> scene = ObjectsOf(ReadAll(SampleFile("level0")));
    const std::vector<ObjectSpan> managers = ObjectsOf(ReadAll(SampleFile("globalgamemanagers")));
    const ObjectSpan& world = Object(scene, 2);  // World's transform
    const ObjectSpan& ground = Object(scene, 4); // Ground's transform, World's first child
    const ObjectSpan& player = Object(scene, 6); // Player's transform, World's second child
    const ObjectSpan& time = Object(managers, 8); // the time manager, slot 7
    const char* kSceneFailed = "Failed to load the first scene \"level0\"";
    const char* kLevelUnreadable = "Unknown error occurred while loading 'level0'.";

    const Case cases[] = {
        // Unreadable files: one line naming the file, status 1, nothing leaked.
        {"missing", "level0", nullptr, 1, 1, {kLevelUnreadable, kSceneFailed}},
        {"a folder in its place", "level0", nullptr, 2, 1, {kSceneFailed}},
        {"truncated inside the header", "level0", [](Bytes& b) { b.resize(19); }, 0, 1, {kLevelUnreadable}},
        {"truncated inside the metadata", "level0", [](Bytes& b) { b.resize(60); }, 0, 1, {kLevelUnreadable}},
        {"truncated inside the objects", "level0", [](Bytes& b) { b.resize(b.size() - 7); }, 0, 1,
         {kLevelUnreadable}},
        {"metadata size claims more than the file", "level0", [](Bytes& b) { PutBE32(b, 0, 0x7FFFFFFFu); }, 0, 1,
         {kLevelUnreadable}},
        {"object count forged", "level0",
         [](Bytes& b) {
             size_t at = 0;
             ObjectsOf(b, &at);
             Put32(b, at, 0x7FFFFFF0u);
         },
         0, 1, {kLevelUnreadable}},
        {"4 GiB sparse file claiming 4 GiB of metadata", "level0", nullptr, 3, 1, {kLevelUnreadable}},
        {"globalgamemanagers in its place", "level0",
         [](Bytes& b) { b = ReadAll(SampleFile("globalgamemanagers")); }, 0, 0,
         {"scene objects: 0"}},
        {"missing", "globalgamemanagers", nullptr, 1, 1,
         {"No GlobalGameManagers file was found, quitting player!"}},
        {"truncated", "globalgamemanagers", [](Bytes& b) { b.resize(b.size() / 2); }, 0, 1,
         {"PlayerInitEngineNoGraphics settings: Failed to load PlayerSettings (internal index #0).",
          "Data file \"globalgamemanagers\" could not be loaded."}},
        {"level0 in its place", "globalgamemanagers", [](Bytes& b) { b = ReadAll(SampleFile("level0")); }, 0, 1,
         {"Failed to load PlayerSettings (internal index #0)."}},
        {"missing", "globalgamemanagers.assets", nullptr, 1, 1,
         {"PlayerInitEngineGraphics: PreloadData is missing. It should always be there."}},
        {"truncated", "globalgamemanagers.assets", [](Bytes& b) { b.resize(30); }, 0, 1,
         {"PreloadData is missing. It should always be there.",
          "Data file \"globalgamemanagers.assets\" could not be loaded."}},
        // A damaged shared-assets file the scene does not need: ignored, and said so.
        {"truncated", "sharedassets0.assets", [](Bytes& b) { b.resize(30); }, 0, 0,
         {"Unknown error occurred while loading 'sharedassets0.assets'. The scene loads without it.",
          WholeScene()}},
        // One byte of the humanoid clip's muscle constant changed: slot 43's
        // curve 1 becomes 0x00b30001, or 0x7f000001 (which took the player
        // down on its first frames). The clip is refused when it loads, so
        // no sample of it reads past its values.
        {"a muscle slot naming a curve the clip does not have", "sharedassets0.assets",
         [](Bytes& b) {
             const size_t at = MuscleIndexArrayAt(b) + 43 * 4 + 2;
             ASSERT_EQ(b[at], 0x00);
             b[at] = 0xb3;
         },
         0, 0, {"Clip: muscle slot 43 names curve 11730945 of 55 curves", WholeScene()}},
        {"a muscle slot naming a curve far past the clip's", "sharedassets0.assets",
         [](Bytes& b) {
             const size_t at = MuscleIndexArrayAt(b) + 43 * 4 + 3;
             ASSERT_EQ(b[at], 0x00);
             b[at] = 0x7f;
         },
         0, 0, {"Clip: muscle slot 43 names curve 2130706433 of 55 curves", WholeScene()}},
        // Broken references inside the scene: repaired with their messages.
        {"a child that is not in the file", "level0", [&](Bytes& b) { Put64(b, ChildPathID(b, world, 0), 999); }, 0,
         0, {"CheckConsistency: Transform child can't be loaded", WholeScene()}},
        {"a child path id at the top of its range", "level0",
         [&](Bytes& b) { Put64(b, ChildPathID(b, world, 0), uint64_t(INT64_MAX)); }, 0, 0,
         {"CheckConsistency: Transform child can't be loaded"}},
        {"a child that is a game object", "level0", [&](Bytes& b) { Put64(b, ChildPathID(b, world, 0), 3); }, 0, 0,
         {"CheckConsistency: Transform child can't be loaded"}},
        {"a child whose father is another", "level0", [&](Bytes& b) { Put64(b, ChildPathID(b, world, 0), 8); }, 0,
         0, {"CheckConsistency: Transform child has another parent"}},
        {"a child listed twice", "level0", [&](Bytes& b) { Put64(b, ChildPathID(b, world, 1), 4); }, 0, 0,
         {"CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from "
          "parent"}},
        {"a transform its own father", "level0", [&](Bytes& b) { Put64(b, FatherPathID(b, world), 2); }, 0, 0,
         {"CheckConsistency: Transform is its own ancestor; removed the link to its parent"}},
        {"two transforms each the other's father", "level0", [&](Bytes& b) { Put64(b, FatherPathID(b, world), 4); },
         0, 0, {"CheckConsistency: Transform is its own ancestor; removed the link to its parent"}},
        {"a transform without its game object", "level0",
         [&](Bytes& b) { Put64(b, player.start + kTransformGameObject + 4, 0); }, 0, 0,
         {"Component (Transform) has a broken GameObject reference. Fixing!", WholeScene()}},
        {"a transform of another game object", "level0",
         [&](Bytes& b) { Put64(b, ground.start + kTransformGameObject + 4, 9); }, 0, 0,
         {"Failed to load component (Transform)! Removing it!"}},
        {"a rotation of zeros", "level0",
         [&](Bytes& b) {
             for (int i = 0; i < 4; ++i)
                 PutFloat(b, player.start + kTransformRotation + 4 * size_t(i), 0.0f);
         },
         0, 0, {WholeScene()}},
        {"a rotation and a scale that are not numbers", "level0",
         [&](Bytes& b) {
             PutFloat(b, player.start + kTransformRotation, std::nanf(""));
             PutFloat(b, player.start + kTransformRotation + 16 + 12, std::nanf(""));
         },
         0, 0, {WholeScene()}},
        // Component lists and game object links that disagree: repaired
        // before anything wakes, one transform per game object at the front.
        {"the camera's first component names its camera", "level0",
         [&](Bytes& b) { Put64(b, Object(ObjectsOf(b), 7).start + kFirstComponent, 14); }, 0, 0,
         {"has multiple entries of the same Camera component. Removing it!",
          "CheckConsistency: GameObject does not reference component Transform. Fixing.", WholeScene()}},
        {"the camera's first component is not in the file", "level0",
         [&](Bytes& b) { Put64(b, Object(ObjectsOf(b), 7).start + kFirstComponent, 999); }, 0, 0,
         {"Component could not be loaded when loading game object. Cleaning up!", WholeScene()}},
        {"the camera's first component names the render settings", "level0",
         [&](Bytes& b) { Put64(b, Object(ObjectsOf(b), 7).start + kFirstComponent, 41); }, 0, 0,
         {"Component could not be loaded when loading game object. Cleaning up!", WholeScene()}},
        {"the camera's components swapped", "level0",
         [&](Bytes& b) {
             Put64(b, Object(ObjectsOf(b), 7).start + kFirstComponent, 14);
             Put64(b, Object(ObjectsOf(b), 7).start + kFirstComponent + 12, 8);
         },
         0, 0, {WholeScene()}},
        {"a camera whose game object is a transform", "level0",
         [&](Bytes& b) { Put64(b, Object(ObjectsOf(b), 14).start + kComponentGameObject, 8); }, 0, 0,
         {"Component (Camera) has a broken GameObject reference. Fixing!", WholeScene()}},
        {"a camera that names another game object", "level0",
         [&](Bytes& b) { Put64(b, Object(ObjectsOf(b), 14).start + kComponentGameObject, 1); }, 0, 0,
         {"Failed to load component (Camera)! Removing it!",
          "CheckConsistency: GameObject does not reference component Camera. Fixing.", WholeScene()}},
        {"a transform whose game object is a camera", "level0",
         [&](Bytes& b) { Put64(b, Object(ObjectsOf(b), 8).start + kComponentGameObject, 14); }, 0, 0,
         {"Component (Transform) has a broken GameObject reference. Fixing!", WholeScene()}},
        {"a transform that names the root game object", "level0",
         [&](Bytes& b) { Put64(b, Object(ObjectsOf(b), 8).start + kComponentGameObject, 1); }, 0, 0,
         {"Failed to load component (Transform)! Removing it!",
          "GameObject has multiple Transform components! Merged into single one.", WholeScene()}},
        {"the root's transform names the camera's", "level0",
         [&](Bytes& b) { Put64(b, Object(ObjectsOf(b), 1).start + kFirstComponent, 8); }, 0, 0,
         {"Failed to load component (Transform)! Removing it!", WholeScene()}},
        // A path id past the range the object table can number: the scene
        // still loads, and the log names the id.
        {"a path id at the top of its range", "level0",
         [&](Bytes& b) { Put64(b, ObjectsOf(b).back().entry, uint64_t(INT64_MAX)); }, 0, 0,
         {"Path id 9223372036854775807 in 'level0' lies past the range of ids the file's object table can number",
          WholeScene()}},
        {"a path id of 2^40", "level0", [&](Bytes& b) { Put64(b, ObjectsOf(b).back().entry, uint64_t(1) << 40); }, 0,
         0, {"Path id 1099511627776 in 'level0'", WholeScene()}},
        {"an object's data past the end of the file", "level0",
         [&](Bytes& b) { Put32(b, ObjectsOf(b)[3].entry + 8, 0x7FFFFFF0u); }, 0, 1, {kLevelUnreadable, kSceneFailed}},
        // Loaded settings that would stall the frame loop: clamped.
        {"a fixed timestep of 0", "globalgamemanagers", [&](Bytes& b) { PutFloat(b, time.start, 0.0f); }, 0, 0, {}},
        {"a fixed timestep that is not a number", "globalgamemanagers",
         [&](Bytes& b) { PutFloat(b, time.start, std::nanf("")); }, 0, 0, {}},
        {"a negative fixed timestep", "globalgamemanagers", [&](Bytes& b) { PutFloat(b, time.start, -1.0f); }, 0, 0,
         {}},
        {"a tiny fixed timestep", "globalgamemanagers", [&](Bytes& b) { PutFloat(b, time.start, 1e-30f); }, 0, 0,
         {}},
        {"a time scale that is not a number", "globalgamemanagers",
         [&](Bytes& b) { PutFloat(b, time.start + 8, std::nanf("")); }, 0, 0, {}},
    };
    long normalRss = 0;
    {
        Case clean{"unchanged", "level0", [](Bytes&) {}, 0, 0, {WholeScene()}};
        PlayerRun r = RunCorrupted(clean);
        CheckRun(clean, r);
        normalRss = r.maxRssKb;
    }
    for (const Case& c : cases)
    {
        PlayerRun r = RunCorrupted(c);
        CheckRun(c, r);
        // The sparse file's claim is refused before anything is allocated for it.
        if (c.kind == 3)
        {
            EXPECT_LT(r.maxRssKb, normalRss + 48 * 1024) << r.output;
        }
    }
}

namespace
{
// The run's output without the lines that carry timings.
std::string WithoutTimings(const std::string& output)
{
    std::string out;
    size_t at = 0;
    while (at < output.size())
    {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(at, end - at);
        // The GI workers' lines name their threads' ids, new each run.
        const size_t id = line.find("Thread -> id: ");
        if (id != std::string::npos)
        {
            const size_t from = id + 14, to = line.find(' ', from);
            line.replace(from, to == std::string::npos ? std::string::npos : to - from, "<id>");
        }
        // The count of serialized files the load's clean-up closes varies
        // from run to run (2 or 3 seen; its cause is not known yet): the
        // repairs are compared, not that count.
        if (line.rfind("UnloadTime:", 0) != 0 && line.rfind("Total:", 0) != 0 &&
            line.find("Unused Serialized files") == std::string::npos)
            out += line + "\n";
        at = end + 1;
    }
    return out;
}
} // namespace

// The sample tool's damaged folders, one corrupted reference each: the same
// repairs, the same output and a clean shutdown on every run.
TEST(PlayerBadInputFixtures, DamagedSceneReferencesRepairTheSameOnEveryRun)
{
    const struct
    {
        SampleSceneDamage damage;
        std::vector<const char*> expected;
    } fixtures[] = {
        {SampleSceneDamage::kFirstComponentNotTransform,
         {"Object GameObject (named 'Camera') has multiple entries of the same Camera component. Removing it!",
          "Transform component could not be found on game object. Adding one!",
          "CheckConsistency: GameObject does not reference component Transform. Fixing.", WholeScene()}},
        {SampleSceneDamage::kFirstComponentUnloadable,
         {"Component could not be loaded when loading game object. Cleaning up!",
          "CheckConsistency: GameObject does not reference component Transform. Fixing.", WholeScene()}},
        {SampleSceneDamage::kTransformMissing,
         {"Component could not be loaded when loading game object. Cleaning up!",
          "Transform component could not be found on game object. Adding one!",
          "CheckConsistency: Transform child can't be loaded", WholeScene()}},
    };
    for (const auto& f : fixtures)
    {
        ScratchFolder folder("zz_badinput_fixture");
        SampleDataOptions options;
        options.sceneDamage = f.damage;
        ChildResult written = WriteSampleInChild(folder.Path() + "/data", options);
        ASSERT_EQ(written.status, 0) << written.output;
        std::string first;
        for (int run = 0; run < 10; ++run)
        {
            PlayerRun r = RunPlayer(folder.Path() + "/data");
            Case c{"damaged fixture", "level0", nullptr, 0, 0, f.expected};
            CheckRun(c, r);
            const std::string output = WithoutTimings(r.output);
            if (run == 0)
                first = output;
            else
                EXPECT_EQ(output, first) << "run " << run;
            if (HasFailure())
                return;
        }
    }
}
