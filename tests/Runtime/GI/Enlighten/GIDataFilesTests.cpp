/*
 * Tests the loading of GI data files, from the naming of their paths up to the records kept for
 * whole systems and probe sets. Bytes are built in the test, stored under a folder, an id and an
 * extension, then read back by the loader for that kind. Most tests go through a memory file
 * system set up by the GIDataFiles fixture, which also owns the bytes and installs the kit's
 * services; one test reads real files that a Python script writes. WriteSystemFiles produces a
 * full set of files less chosen kinds, so that the last tests can check what a load leaves in its
 * map when a file is absent. Captured log entries are part of the expected result in many of the
 * tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/GI/Enlighten/EnlightenKitServices.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/Enlighten/ZazavGeoStream.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Memory/MemoryManager.h"
#include "platform/gi/GeoCore.h"
#include "platform/gi/GeoStream.h"
#include "tests/support/LogCapture.h"

namespace
{
// PutGI stores under this folder and the loaders receive the same one, so both sides arrive at the
// same path.
const char kFolder[] = "mem:/Levels/GI/Forest";

// Sixteen consecutive byte values starting at first. The first byte also names the subfolder, so
// ids built from different starts land in different folders: Id(0x40) is stored under "40/".
Hash128 Id(uint8_t first)
{
    Hash128 id;
    for (int i = 0; i < 16; ++i)
        id.bytes[i] = static_cast<uint8_t>(first + i);
    return id;
}

// Fixture for tests that read GI files from memory. PutGI is public because WriteSystemFiles, a
// free function, stores its files through a reference to the fixture.
class GIDataFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the memory file system is acquired from the file system, which must
        // exist by then.
        CreateFileSystem();
        m_Memory = GetFileSystem()->AcquireMemoryFileSystem();
        InstallEnlightenKitServices();
    }
    void TearDown() override
    {
        UninstallEnlightenKitServices();
        // The paths are deleted before the memory file system is released. The bytes under them
        // are members, destroyed only after TearDown, so no file outlives its bytes.
        for (const std::string& path : m_Paths)
            GetFileSystem()->Delete(path.c_str(), false);
        GetFileSystem()->ReleaseMemoryFileSystem();
    }

    // Keeps the bytes alive for the file's lifetime.
    void Put(const std::string& path, std::vector<uint8_t> bytes)
    {
        // The bytes move into the fixture first, and only then is their address taken, since the
        // parameter ends with this call. When m_Bytes grows, the inner vectors are moved and keep
        // their heap blocks, so addresses given out for earlier files stay valid.
        m_Bytes.push_back(std::move(bytes));
        m_Memory->AddFileOverBytes(path.c_str(), m_Bytes.back().data(), m_Bytes.back().size());
        m_Paths.push_back(path);
    }
public:
    void PutGI(const Hash128& id, const std::string& extension, const std::vector<uint8_t>& bytes)
    {
        Put(std::string(kFolder) + "/" + GetGIFileRelativePath(id, extension), bytes);
    }

protected:

    // Borrowed from the file system between SetUp and TearDown; never deleted here.
    MemoryFileSystem* m_Memory = nullptr;
    std::vector<std::vector<uint8_t>> m_Bytes;
    std::vector<std::string> m_Paths;
};

// Test pattern in which a read from the wrong offset shows up. i * 13 alone would repeat every 256
// bytes; adding i >> 8 shifts each page, so byte 0 is 0, byte 256 is 1 and byte 4,096 is 16. A
// byte depends only on its index, so a shorter sequence is a prefix of a longer one.
std::vector<uint8_t> Sequence(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    return bytes;
}
} // namespace

TEST(GIFileNames, PathsSuffixesAndArchiveFallback)
{
    Hash128 id = Id(0);
    EXPECT_EQ(Hash128ToHexString(id), "000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(GetGIFileRelativePath(id, std::string("iws.") + GetGIPlatformSuffix(kGIPlatformEngine)),
              "00/000102030405060708090a0b0c0d0e0f.iws.neo");
    EXPECT_EQ(GetGIFileRelativePath(id, "vis"), "00/000102030405060708090a0b0c0d0e0f.vis");
    // Eleven characters cover "f0/" and the first eight hex digits.
    EXPECT_EQ(GetGIFileRelativePath(Id(0xF0), "pos").substr(0, 11), "f0/f0f1f2f3");

    // Besides 5, only -1 gives the engine's suffix. The rows 6 and -2 lie just outside on either
    // side and give "nil", as does 2 from within the range.
    const std::pair<int, const char*> suffixes[] = {{0, "ref"}, {1, "sse"}, {2, "nil"}, {5, "neo"},
                                                    {-1, "neo"}, {6, "nil"}, {-2, "nil"}};
    for (auto [platform, suffix] : suffixes)
        EXPECT_STREQ(GetGIPlatformSuffix(platform), suffix) << platform;

    // The last two folders are replaced by "Lightmaps", and only for paths that start with
    // "archive:". A disk path or a "mem:" path of the same shape has no fallback and gives an
    // empty string.
    EXPECT_EQ(GetGIArchiveFallbackFolder("archive:/A/GI/S"), "archive:/A/Lightmaps");
    EXPECT_EQ(GetGIArchiveFallbackFolder("/data/A/GI/S"), "");
    EXPECT_EQ(GetGIArchiveFallbackFolder("mem:/A/GI/S"), "");
}

TEST_F(GIDataFiles, StreamServesSmallReadsFromTheWindowAndCrossingReadsDirectly)
{
    // 12,388 bytes: three full windows of 4,096 and a tail of 100, so that both a full and a
    // partial window can be checked.
    std::vector<uint8_t> bytes = Sequence(3 * 4096 + 100);
    Put("mem:/stream.bin", bytes);
    File file;
    ASSERT_TRUE(file.Open("mem:/stream.bin", 0));
    ZazavGeoStream stream(file);

    std::vector<uint8_t> out(4096);
    stream.SetPosition(4096);
    ASSERT_EQ(stream.Read(out.data(), 1, 4096), 4096u);
    EXPECT_EQ(stream.GetBufferStart(), 4096u);
    EXPECT_EQ(stream.GetBufferFill(), 4096u);
    EXPECT_EQ(0, std::memcmp(out.data(), bytes.data() + 4096, 4096));
    EXPECT_EQ(stream.GetPosition(), 8192u);

    // 10 bytes at 4,090 cross the window: read directly, the window stays.
    stream.SetPosition(4090);
    // Two-byte elements, five of them: the result counts elements, not bytes, while the position
    // moves by the 10 bytes, from 4,090 to 4,100.
    ASSERT_EQ(stream.Read(out.data(), 2, 5), 5u);
    EXPECT_EQ(0, std::memcmp(out.data(), bytes.data() + 4090, 10));
    EXPECT_EQ(stream.GetBufferStart(), 4096u);
    EXPECT_EQ(stream.GetPosition(), 4100u);

    // Reads inside the window come from it, fields one at a time.
    uint32_t word = 0;
    // Bytes 5,000 to 5,003 lie inside the window of 4,096 to 8,191 that the first read left
    // behind, so its start must not change.
    stream.SetPosition(5000);
    ASSERT_EQ(stream.Read(&word, 4, 1), 1u);
    uint32_t expected;
    std::memcpy(&expected, bytes.data() + 5000, 4);
    EXPECT_EQ(word, expected);
    EXPECT_EQ(stream.GetBufferStart(), 4096u);

    // The last, partial window.
    stream.SetPosition(3 * 4096 + 10);
    // 12,298 + 90 = 12,388, exactly the end of the file. Reaching the end is not a failure: the
    // stream stays ok and does not report end of file either.
    ASSERT_EQ(stream.Read(out.data(), 1, 90), 90u);
    EXPECT_EQ(stream.GetBufferStart(), 3u * 4096);
    EXPECT_EQ(stream.GetBufferFill(), 100u);
    EXPECT_TRUE(stream.IsOk());
    EXPECT_FALSE(stream.IsEof());
}

TEST_F(GIDataFiles, StreamReadPastTheEndKeepsThePositionAndClearsOkForGood)
{
    Put("mem:/short.bin", Sequence(100));
    File file;
    ASSERT_TRUE(file.Open("mem:/short.bin", 0));
    ZazavGeoStream stream(file);
    uint32_t values[2];
    stream.SetPosition(96);
    // Eight bytes are asked for at 96 and four are left. The one whole element is counted, yet the
    // position does not move, so a caller cannot use it to tell how much arrived.
    EXPECT_EQ(stream.Read(values, 4, 2), 1u);
    EXPECT_EQ(stream.GetPosition(), 96u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_FALSE(stream.IsEof());
    // Data still moves, but ok stays cleared.
    stream.SetPosition(0);
    EXPECT_EQ(stream.Read(values, 4, 2), 2u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.Read(values, 4, 0), 0u);
    // The file is read-only: writes fail.
    EXPECT_EQ(stream.Write(values, 4, 1), 1u); // buffered
    // The 4-byte write above counts as done although the file cannot take it. The failure shows
    // only here, with 5,000 bytes, more than one window of 4,096.
    EXPECT_EQ(stream.Write(values, 1, 5000), 0u);
}

TEST_F(GIDataFiles, EveryKindLoadsWhatOurWritersWrote)
{
    Hash128 id = Id(0x40);
    std::string neo = std::string(".") + GetGIPlatformSuffix(kGIPlatformEngine);
    // Fills each block, writes the data to the memory file and releases it, so the caller hands
    // over what it created. Block b holds 5,000 + b bytes: the length tells blocks apart, and each
    // is longer than one 4,096-byte stream window.
    auto kit = [&](Enlighten::KitData* data, const std::string& extension) {
        for (int b = 0; b < data->BlockCount(); ++b)
        {
            std::vector<uint8_t> block = Sequence(static_cast<size_t>(5000 + b));
            data->SetBlock(b, 1, 2, block.data(), static_cast<int32_t>(block.size()));
        }
        Geo::GeoMemoryStream out;
        ASSERT_TRUE(Enlighten::WriteKitData(*data, out));
        PutGI(id, extension, out.Bytes());
        data->Release();
    };
    // Three of the four kit kinds carry the platform suffix. The cluster albedo data does not,
    // just like the other kinds below, and the loaders for those take no platform argument.
    kit(Enlighten::InputWorkspace::Create(), "iws" + neo);
    kit(Enlighten::ClusterAlbedoWorkspaceMaterialData::Create(), "caw");
    kit(Enlighten::RadSystemCore::Create(), "rsc" + neo);
    kit(Enlighten::RadProbeSetCore::Create(), "rpc" + neo);
    {
        Geo::GeoMemoryStream out;
        // 10,000 bytes span more than two stream windows.
        std::vector<uint8_t> vis = Sequence(10000);
        ASSERT_TRUE(WriteVisibilityData(out, vis.data(), static_cast<uint32_t>(vis.size())));
        PutGI(id, "vis", out.Bytes());
    }
    {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        texture->Resize(4, 4);
        // Texel 5 is column 1 of row 1 in a texture 4 wide. Its value changes when its bytes are
        // reversed, so a wrong byte order would be noticed.
        texture->GetTexels()[5] = 0xFF00FF00u;
        Geo::GeoMemoryStream out;
        ASSERT_TRUE(texture->Save(out));
        texture->Release();
        PutGI(id, "rgb", out.Bytes());
    }
    {
        TexelGroupMap map;
        map.Resize(3, 2);
        // Index 4 is column 1 of row 1 in a map 3 wide. A negative value checks that the sign
        // survives the file.
        map.GetData()[4] = -7;
        Geo::GeoMemoryStream out;
        ASSERT_TRUE(map.Write(out));
        PutGI(id, "ecm", out.Bytes());
    }
    {
        ProbeSetPositions* positions = ProbeSetPositions::Create();
        positions->positions.push_back(ProbePosition{1, 2, 3, 4});
        positions->positions.push_back(ProbePosition{-1, 0.5f, 8, 0});
        Geo::GeoMemoryStream out;
        ASSERT_TRUE(positions->Write(out));
        ProbeSetPositions::Destroy(positions);
        PutGI(id, "pos", out.Bytes());
    }

    // Capture starts after the files are written, so the check for an empty log at the end covers
    // the loads alone.
    LogCapture log;
    Enlighten::InputWorkspace* iws = nullptr;
    ASSERT_TRUE(LoadInputWorkspace(iws, kFolder, id, kGIPlatformEngine, false));
    // Block 3 was written with 5,000 + 3 bytes.
    EXPECT_EQ(iws->Block(3).length, 5003);
    EXPECT_EQ(0, std::memcmp(iws->Block(3).data, Sequence(5003).data(), 5003));
    iws->Release();

    Enlighten::RadSystemCore* rsc = nullptr;
    ASSERT_TRUE(LoadRadSystemCore(rsc, kFolder, id, kGIPlatformEngine, false));
    EXPECT_NE(rsc->Block(1).data, nullptr);
    // The block was written with 5,002 bytes, so the null pointer comes from the loader's choice
    // of blocks and not from an empty block in the file.
    EXPECT_EQ(rsc->Block(2).data, nullptr); // never selected
    rsc->Release();

    Enlighten::RadProbeSetCore* rpc = nullptr;
    ASSERT_TRUE(LoadRadProbeSetCore(rpc, kFolder, id, kGIPlatformEngine, false));
    EXPECT_NE(rpc->Block(4).data, nullptr);
    rpc->Release();

    Enlighten::ClusterAlbedoWorkspaceMaterialData* caw = nullptr;
    ASSERT_TRUE(LoadClusterAlbedoWorkspaceMaterialData(caw, kFolder, id, false));
    caw->Release();

    void* vis = nullptr;
    ASSERT_TRUE(LoadVisibilityData(vis, kFolder, id, false));
    EXPECT_EQ(0, std::memcmp(vis, Sequence(10000).data(), 10000));
    FreeVisibilityData(vis);

    Geo::GeoRGBXTexture* rgb = nullptr;
    ASSERT_TRUE(LoadRGBXTexture(rgb, kFolder, id, false));
    EXPECT_EQ(rgb->GetWidth(), 4);
    EXPECT_EQ(rgb->GetTexels()[5], 0xFF00FF00u);
    rgb->Release();

    TexelGroupMap* ecm = nullptr;
    ASSERT_TRUE(LoadTexelGroupMap(ecm, kFolder, id, false));
    EXPECT_EQ(ecm->GetWidth(), 3);
    EXPECT_EQ(ecm->GetData()[4], -7);
    // A loaded object belongs to the caller, and each kind has its own way to be given back:
    // Release for kit data and textures, FreeVisibilityData for visibility, deletion with the
    // kMemGI label for group maps, Destroy for probe positions.
    DeleteObjectWithLabel(ecm, kMemGI);

    ProbeSetPositions* pos = nullptr;
    ASSERT_TRUE(LoadProbeSetPositions(pos, kFolder, id, false));
    ASSERT_EQ(pos->positions.size(), 2u);
    EXPECT_EQ(pos->positions[1].z, 8.0f);
    ProbeSetPositions::Destroy(pos);

    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(GIDataFiles, EmptyGroupMapsAndProbeSetsLoad)
{
    Hash128 id = Id(0x50);
    // A group map file starts with its width and height as two 32-bit integers. A zero or negative
    // width is accepted as an empty map: the load succeeds and the map has no data pointer.
    const int32_t zeroWidth[2] = {0, 9};
    const int32_t negative[2] = {-3, 4};
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), zeroWidth, 8);
    PutGI(id, "ecm", bytes);
    Hash128 other = Id(0x60);
    std::memcpy(bytes.data(), negative, 8);
    PutGI(other, "ecm", bytes);
    // Four zero bytes are a count of 0 with no entries after it.
    PutGI(id, "pos", std::vector<uint8_t>(4, 0));

    for (const Hash128& each : {id, other})
    {
        TexelGroupMap* map = nullptr;
        ASSERT_TRUE(LoadTexelGroupMap(map, kFolder, each, false));
        EXPECT_EQ(map->GetData(), nullptr);
        DeleteObjectWithLabel(map, kMemGI);
    }
    ProbeSetPositions* positions = nullptr;
    ASSERT_TRUE(LoadProbeSetPositions(positions, kFolder, id, false));
    EXPECT_EQ(positions->positions.size(), 0u);
    ProbeSetPositions::Destroy(positions);
}

TEST_F(GIDataFiles, MissingAndRefusedFilesLogTheRelativePath)
{
    Hash128 id = Id(0);
    LogCapture log;

    // Missing: the slot is left as it was.
    void* vis = reinterpret_cast<void*>(0x10);
    // The pointer 0x10 is only a marker and is never dereferenced. It shows that a file that
    // cannot be opened leaves the caller's slot untouched.
    EXPECT_FALSE(LoadVisibilityData(vis, kFolder, id, false));
    EXPECT_EQ(vis, reinterpret_cast<void*>(0x10));
    EXPECT_EQ(log.Count("Failed opening GI file: '00/000102030405060708090a0b0c0d0e0f.vis'.\n"), 1u)
        << (log.Entries().empty() ? "" : log.Entries()[0].message);
    log.Clear();
    vis = nullptr;
    // The last argument set to true keeps the loader quiet about a missing file; the result is
    // still false.
    EXPECT_FALSE(LoadVisibilityData(vis, kFolder, id, true));
    EXPECT_TRUE(log.Entries().empty());

    // Version 15: no kit message, the loader's.
    Enlighten::InputWorkspace* workspace = Enlighten::InputWorkspace::Create();
    Geo::GeoMemoryStream out;
    Enlighten::WriteKitData(*workspace, out);
    workspace->Release();
    std::vector<uint8_t> bytes = out.Bytes();
    // Byte 4 lies in the version field, right after the tag that starts at byte 0.
    bytes[4] = 15;
    PutGI(id, "iws.neo", bytes);
    Enlighten::InputWorkspace* read = reinterpret_cast<Enlighten::InputWorkspace*>(0x10);
    EXPECT_FALSE(LoadInputWorkspace(read, kFolder, id, kGIPlatformEngine, false));
    // Unlike a missing file, a file that opens but is refused sets the slot to null, replacing the
    // marker.
    EXPECT_EQ(read, nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Count("Failed reading from: '00/000102030405060708090a0b0c0d0e0f.iws.neo'.\n"), 1u);
    log.Clear();

    // A wrong tag: the kit's message reaches the log, then the loader's.
    bytes[0] ^= 1;
    // The bytes still carry version 15 beside the wrong tag, and now the kit reports the format:
    // the tag problem is what gets logged when both are wrong. A new id leaves the first file as
    // it is.
    Hash128 other = Id(1);
    PutGI(other, "iws.neo", bytes);
    EXPECT_FALSE(LoadInputWorkspace(read, kFolder, other, kGIPlatformEngine, false));
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "ReadInputWorkspace failed : invalid data format");
    EXPECT_TRUE(log.Contains("Failed reading from: '01/0102"));
}

TEST_F(GIDataFiles, LengthsFromTheFileAreCheckedBeforeAllocating)
{
    // Each claims far more than the file holds; none may allocate it.
    struct Case
    {
        const char* extension;
        std::vector<uint8_t> bytes;
    };
    // Packs the values as the start of a file and adds 8 zero bytes, so there is some payload but
    // far less than claimed. The files come out at 12 or 16 bytes.
    auto words = [](std::initializer_list<int32_t> values) {
        std::vector<uint8_t> bytes(values.size() * 4 + 8);
        std::memcpy(bytes.data(), values.begin(), values.size() * 4);
        return bytes;
    };
    // How the sizes arise: -1 read as unsigned is 0xFFFFFFFF bytes; 0x10000000 entries of 16 bytes
    // make 4 GiB; 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits and would pass for an
    // empty map; 0x7FFFFFFF * 3 wraps to 0x7FFFFFFD, still positive, so a check for a negative
    // product would not catch it.
    const Case cases[] = {
        {"vis", words({-1})},                 // 4 GiB block
        {"pos", words({0x10000000})},         // 4 GiB of entries
        {"ecm", words({0x10000, 0x10000})},   // 16 GiB of values, the product overflowing 32 bits
        {"ecm", words({0x7FFFFFFF, 3})},
    };
    // The kit's allocator records the largest request.
    struct Recording final : Geo::IGeoMemoryAllocator
    {
        size_t largest = 0;
        void* Allocate(size_t size, size_t, const char*) override
        {
            // Recorded before allocating, so that a huge request is seen even if malloc turns it
            // down.
            largest = std::max(largest, size);
            // malloc(0) may return null, which a caller could take for a failure, so an empty
            // request gets one byte.
            return std::malloc(size == 0 ? 1 : size);
        }
        void Free(void* block, const char*) override { std::free(block); }
    } recording;
    Geo::SetMemoryAllocator(&recording);
    uint8_t first = 0x70;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extension);
        Hash128 id = Id(first++);
        PutGI(id, c.extension, c.bytes);
        LogCapture log;
        bool loaded = true;
        // The loaders fill slots of different types, so each extension needs its own call.
        if (std::string(c.extension) == "vis")
        {
            void* vis = nullptr;
            loaded = LoadVisibilityData(vis, kFolder, id, false);
        }
        else if (std::string(c.extension) == "pos")
        {
            ProbeSetPositions* pos = nullptr;
            loaded = LoadProbeSetPositions(pos, kFolder, id, false);
        }
        else
        {
            TexelGroupMap* map = nullptr;
            loaded = LoadTexelGroupMap(map, kFolder, id, false);
        }
        EXPECT_FALSE(loaded);
        // The maximum is kept across the cases, so it covers the current load and those before it.
        // 64 bytes leave room for small requests but not for a claimed payload.
        EXPECT_LE(recording.largest, 64u);
        EXPECT_EQ(log.Count("Failed reading from: '" + GetGIFileRelativePath(id, c.extension) + "'.\n"), 1u);
    }
}

// Path of the script that the next test runs. A const at namespace scope has internal linkage
// unless declared extern, so the keyword is needed here.
extern const char* const ZZ_GI_FILES_PEER_SCRIPT;

// Files laid out by Python's struct module, not by our writers.
TEST_F(GIDataFiles, FilesWrittenByAPythonPeerLoad)
{
    // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folderTemplate[] = "/tmp/zz_gi_peer_XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    // The quotes keep a path with spaces as one argument when the shell splits the command.
    const std::string command = std::string("python3 '") + ZZ_GI_FILES_PEER_SCRIPT + "' '" + folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Hash128 id;
    // The script must name its files after this same id, sixteen bytes of 0xab, or the loads below
    // find nothing.
    std::memset(id.bytes, 0xab, 16);

    LogCapture log;
    Enlighten::InputWorkspace* iws = nullptr;
    ASSERT_TRUE(LoadInputWorkspace(iws, folder, id, kGIPlatformEngine, false));
    EXPECT_EQ(iws->Block(3).attributeB, 103);
    EXPECT_EQ(iws->Fixed()[15], 15);
    iws->Release();
    Enlighten::ClusterAlbedoWorkspaceMaterialData* caw = nullptr;
    ASSERT_TRUE(LoadClusterAlbedoWorkspaceMaterialData(caw, folder, id, false));
    caw->Release();
    Enlighten::RadSystemCore* rsc = nullptr;
    ASSERT_TRUE(LoadRadSystemCore(rsc, folder, id, kGIPlatformEngine, false));
    EXPECT_EQ(rsc->Block(1).length, 9);
    rsc->Release();
    Enlighten::RadProbeSetCore* rpc = nullptr;
    ASSERT_TRUE(LoadRadProbeSetCore(rpc, folder, id, kGIPlatformEngine, false));
    // 4 * 31 + 11 = 135 is the value for byte 11 of block 4. It is below 256, so the mask changes
    // nothing here; the script has to produce the same pattern.
    EXPECT_EQ(static_cast<const uint8_t*>(rpc->Block(4).data)[11], (4 * 31 + 11) & 255);
    rpc->Release();
    void* vis = nullptr;
    ASSERT_TRUE(LoadVisibilityData(vis, folder, id, false));
    EXPECT_EQ(static_cast<const uint8_t*>(vis)[11], 11);
    FreeVisibilityData(vis);
    TexelGroupMap* ecm = nullptr;
    ASSERT_TRUE(LoadTexelGroupMap(ecm, folder, id, false));
    EXPECT_EQ(ecm->GetData()[2], -1);
    DeleteObjectWithLabel(ecm, kMemGI);
    ProbeSetPositions* pos = nullptr;
    ASSERT_TRUE(LoadProbeSetPositions(pos, folder, id, false));
    EXPECT_EQ(pos->positions[1].y, 0.5f);
    ProbeSetPositions::Destroy(pos);
    Geo::GeoRGBXTexture* rgb = nullptr;
    ASSERT_TRUE(LoadRGBXTexture(rgb, folder, id, false));
    EXPECT_EQ(rgb->GetTexels()[3], 0xFF00FF00u);
    EXPECT_EQ(rgb->m_ValueB, 9u);
    rgb->Release();
    EXPECT_TRUE(log.Entries().empty());
    std::system(("rm -rf '" + folder + "'").c_str());
}

namespace
{
// Every file of one system and one probe set, less the kinds named in `skip`.
void WriteSystemFiles(GIDataFiles& fixture, const Hash128& id, const std::string& skip)
{
    // Compares only the first three letters, so "iws.neo" is left out by "iws". An empty skip
    // contains no kind and writes everything; one string may name several kinds.
    auto write = [&](const std::string& extension, auto&& writer) {
        if (skip.find(extension.substr(0, 3)) != std::string::npos)
            return;
        Geo::GeoMemoryStream out;
        writer(out);
        fixture.PutGI(id, extension, out.Bytes());
    };
    // Created only when written, so a skipped kind leaves nothing behind.
    auto kit = [](auto create) {
        // Turns a Create function into a writer. create is captured by value because the outer
        // call has returned by the time the writer runs.
        return [create](Geo::GeoMemoryStream& out) {
            Enlighten::KitData* data = create();
            Enlighten::WriteKitData(*data, out);
            data->Release();
        };
    };
    // The kit data is written without any block set. A system made of such files still loads as
    // complete, so these tests are about which files exist, not what they hold.
    write("iws.neo", kit(&Enlighten::InputWorkspace::Create));
    write("rsc.neo", kit(&Enlighten::RadSystemCore::Create));
    write("caw", kit(&Enlighten::ClusterAlbedoWorkspaceMaterialData::Create));
    write("rpc.neo", kit(&Enlighten::RadProbeSetCore::Create));
    write("vis", [](Geo::GeoMemoryStream& out) { WriteVisibilityData(out, "abcd", 4); });
    write("rgb", [](Geo::GeoMemoryStream& out) {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        texture->Resize(2, 2);
        texture->Save(out);
        texture->Release();
    });
    write("ecm", [](Geo::GeoMemoryStream& out) {
        TexelGroupMap map;
        map.Resize(2, 2);
        map.Write(out);
    });
    write("pos", [](Geo::GeoMemoryStream& out) {
        ProbeSetPositions* positions = ProbeSetPositions::Create();
        positions->positions.push_back(ProbePosition{0, 1, 0, 0});
        positions->Write(out);
        ProbeSetPositions::Destroy(positions);
    });
}
} // namespace

// Adds nothing to the base but gives these tests a suite name of their own. Deriving from
// GIDataFiles lets them pass *this to WriteSystemFiles.
class GISystemLoading : public GIDataFiles
{
};

TEST_F(GISystemLoading, WhatEachMissingFileLeavesBehind)
{
    struct Case
    {
        const char* skip;
        bool ok;
        bool newlyLoaded;
        bool recordHasCore;
        bool recordHasMaterial;
        bool recordHasWorkspace;
    };
    // Columns follow the members of Case. A missing core does not drop the record: workspace and
    // material data stay, but the id is not reported as newly loaded. A missing workspace is the
    // one failure here that still reports it.
    const Case cases[] = {
        {"", true, true, true, true, true},
        // A core without its directionality source: the record goes, then the
        // material data is read into a new one.
        {"rgb", false, false, false, true, false},
        {"ecm", false, false, false, true, false},
        // The core is what counts for being loaded; the workspace is reported.
        {"iws", false, true, true, true, false},
        {"rsc", false, false, false, true, true},
    };
    uint8_t first = 0x20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.skip);
        // A new id for each case, because files stored by earlier cases remain until TearDown and
        // would stand in for the skipped kind.
        Hash128 id = Id(first++);
        WriteSystemFiles(*this, id, c.skip);
        RadiosityDataMap map;
        SortedIdSet<Hash128> newlyLoaded;
        LogCapture log;
        EXPECT_EQ(LoadRadiosityData(map, newlyLoaded, kFolder, id), c.ok);
        EXPECT_EQ(newlyLoaded.entries.size(), c.newlyLoaded ? 1u : 0u);
        // Even a failed load leaves a record here. The check has to stop the test, since at()
        // throws for an absent id.
        ASSERT_EQ(map.count(id), 1u);
        const RadiosityData& data = map.at(id);
        EXPECT_EQ(data.systemCore != nullptr, c.recordHasCore);
        EXPECT_EQ(data.materialData != nullptr, c.recordHasMaterial);
        EXPECT_EQ(data.inputWorkspace != nullptr, c.recordHasWorkspace);
        // In all five cases completeness goes with the core: without the workspace the record is
        // complete, while with workspace and material data but no core it is not.
        EXPECT_EQ(data.IsComplete(), c.recordHasCore);
        const std::string message = "Failed loading Enlighten system data for hash: 0x" + Hash128ToHexString(id);
        EXPECT_EQ(log.Count(message), c.ok ? 0u : 1u);
        if (!c.ok)
        {
            // Only the first two hex digits are matched, which is enough to find the path whatever
            // kind was skipped.
            EXPECT_TRUE(log.Contains("Failed opening GI file: '" + Hash128ToHexString(id).substr(0, 2)));
        }
    }
}

TEST_F(GISystemLoading, ProbeSetsNeedCoreAndPositions)
{
    struct Case
    {
        const char* skip;
        bool ok;
    };
    // The core and the positions are both required.
    const Case cases[] = {{"", true}, {"pos", false}, {"rpc", false}};
    uint8_t first = 0x30;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.skip);
        Hash128 id = Id(first++);
        WriteSystemFiles(*this, id, c.skip);
        ProbeSetDataMap map;
        SortedIdSet<Hash128> newlyLoaded;
        LogCapture log;
        EXPECT_EQ(LoadProbeSetData(map, newlyLoaded, kFolder, id), c.ok);
        // A failed probe set leaves no record at all, where a failed system keeps a partial one.
        EXPECT_EQ(map.count(id), c.ok ? 1u : 0u);
        EXPECT_EQ(newlyLoaded.entries.size(), c.ok ? 1u : 0u);
        if (c.ok)
        {
            EXPECT_EQ(map.at(id).positions->positions.size(), 1u);
        }
    }
}

TEST_F(GISystemLoading, LoadingAgainReplacesTheRecordsFields)
{
    Hash128 id = Id(0x44);
    WriteSystemFiles(*this, id, "");
    RadiosityDataMap map;
    SortedIdSet<Hash128> newlyLoaded;
    ASSERT_TRUE(LoadRadiosityData(map, newlyLoaded, kFolder, id));
    // Under the sanitizers a leaked first copy fails the run.
    ASSERT_TRUE(LoadRadiosityData(map, newlyLoaded, kFolder, id));
    // The same id was loaded twice into one set. Its hash must equal that of a set to which the id
    // was added once, so the second load may not leave a duplicate entry.
    EXPECT_EQ(GetSortedIdSetHash(newlyLoaded), [&] {
        SortedIdSet<Hash128> one;
        one.Add(id);
        return GetSortedIdSetHash(one);
    }());
}
