/*
 * Writes kit data and RGBX textures to memory streams, reads them back and compares, then damages
 * the stored bytes to see which loads fail and what they report. The fixture routes error and
 * console reports into two shared vectors that the tests inspect. Kit objects are filled with a
 * fixed pattern, so the layout and damage tests can rely on known sizes and offsets. What Create
 * or a reader returns is released by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gi/GeoCore.h"
#include "platform/gi/GeoRGBXTexture.h"
#include "platform/gi/GeoStream.h"
#include "platform/gi/KitData.h"

namespace
{
// The report callbacks capture nothing, so they need globals to write to. SetUp empties both
// vectors because their contents outlive a single test.
std::vector<std::string> g_Errors;
std::vector<std::string> g_Console;

class KitReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Errors.clear();
        g_Console.clear();
        Geo::SetErrorReport([](const char* text) { g_Errors.emplace_back(text); });
        Geo::SetConsoleReport([](const char* text) { g_Console.emplace_back(text); });
    }
    void TearDown() override
    {
        // Takes the callbacks out again, so that reports made after this test do not land in the
        // vectors.
        Geo::SetErrorReport(nullptr);
        Geo::SetConsoleReport(nullptr);
    }
};

using namespace Enlighten;

// Creates a T whose fixed part and blocks hold predictable bytes; the caller must release it.
// Block b gets 10 + 3b bytes and the attributes b + 1 and 100 + b, so block 2 has 16 bytes and the
// attributes 3 and 102. Sizes and attributes differ from block to block, which makes a mix-up
// visible.
template <class T>
T* MakeFilled()
{
    T* data = T::Create();
    // The pattern starts 1, 8, 15 and wraps at 256.
    for (uint32_t i = 0; i < data->FixedSize(); ++i)
        data->Fixed()[i] = static_cast<uint8_t>(i * 7 + 1);
    for (int b = 0; b < data->BlockCount(); ++b)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(10 + b * 3));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(b * 31 + i);
        EXPECT_TRUE(data->SetBlock(b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(100 + b), bytes.data(),
                                   static_cast<int32_t>(bytes.size())));
    }
    return data;
}

std::vector<uint8_t> Written(const KitData& data)
{
    Geo::GeoMemoryStream stream;
    // A failed write is recorded but does not stop the helper, which still returns the bytes the
    // stream holds.
    EXPECT_TRUE(WriteKitData(data, stream));
    return stream.Bytes();
}

void ExpectSameBlock(const KitDataBlock& a, const KitDataBlock& b)
{
    EXPECT_EQ(a.attributeA, b.attributeA);
    EXPECT_EQ(a.attributeB, b.attributeB);
    // The lengths must agree before memcmp runs, otherwise it could read past the shorter block. A
    // failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(a.length, b.length);
    EXPECT_EQ(0, std::memcmp(a.data, b.data, static_cast<size_t>(a.length)));
}
} // namespace

TEST_F(KitReports, EveryKindRoundTripsThroughItsWriterWithAllSections)
{
    // Compares the fixed part and each block, then releases both objects, so callers must not
    // touch them afterwards. ASSERT_NE returns from the lambda when the reader gave null, before
    // anything is dereferenced.
    auto check = [](KitData* original, KitData* read) {
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(0, std::memcmp(original->Fixed(), read->Fixed(), original->FixedSize()));
        for (int b = 0; b < original->BlockCount(); ++b)
            ExpectSameBlock(original->Block(b), read->Block(b));
        original->Release();
        read->Release();
    };
    {
        InputWorkspace* a = MakeFilled<InputWorkspace>();
        Geo::GeoMemoryStream s(Written(*a));
        check(a, ReadInputWorkspace(s, kSelectAllSections));
    }
    {
        ClusterAlbedoWorkspaceMaterialData* a = MakeFilled<ClusterAlbedoWorkspaceMaterialData>();
        Geo::GeoMemoryStream s(Written(*a));
        // This reader takes no section selection, unlike the other three.
        check(a, ReadClusterAlbedoWorkspaceMaterialData(s));
    }
    {
        RadSystemCore* a = MakeFilled<RadSystemCore>();
        Geo::GeoMemoryStream s(Written(*a));
        check(a, ReadRadSystemCore(s, kSelectAllSections));
    }
    {
        RadProbeSetCore* a = MakeFilled<RadProbeSetCore>();
        Geo::GeoMemoryStream s(Written(*a));
        check(a, ReadRadProbeSetCore(s, kSelectAllSections));
    }
    EXPECT_TRUE(g_Errors.empty());
}

// Pins the stored format by absolute offsets: tag at 0, version at 4, fixed part from 8 to 23,
// then the first block header at 24 and its data at 32. A change in the writer that the reader
// mirrors would pass the round trip but fail here.
TEST_F(KitReports, StoredLayoutIsTagVersionFixedPartThenBlocks)
{
    InputWorkspace* data = MakeFilled<InputWorkspace>();
    std::vector<uint8_t> bytes = Written(*data);
    data->Release();
    uint32_t tag, version;
    std::memcpy(&tag, bytes.data(), 4);
    std::memcpy(&version, bytes.data() + 4, 4);
    EXPECT_EQ(tag, 0xAD105174u);
    EXPECT_EQ(version, 16u);
    // The first block's header follows the 16-byte fixed part.
    uint16_t attributes[2];
    int32_t length;
    // A block header is 8 bytes: two 16-bit attributes, then a 32-bit length.
    std::memcpy(attributes, bytes.data() + 24, 4);
    std::memcpy(&length, bytes.data() + 28, 4);
    EXPECT_EQ(attributes[0], 1);
    EXPECT_EQ(attributes[1], 100);
    EXPECT_EQ(length, 10);
    // Tag and version, the fixed part, four headers and the four block sizes from MakeFilled add
    // up to 8 + 16 + 32 + 58 = 114 bytes.
    EXPECT_EQ(bytes.size(), 8u + 16u + 4 * 8 + (10 + 13 + 16 + 19));
}

TEST_F(KitReports, UnselectedBlocksAreSkippedWithoutStorage)
{
    RadSystemCore* data = MakeFilled<RadSystemCore>();
    Geo::GeoMemoryStream stream(Written(*data));
    // Bit 4 alone: the second block; the first is always read, the third skipped.
    RadSystemCore* read = ReadRadSystemCore(stream, 4);
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read->Block(0).data, nullptr);
    EXPECT_NE(read->Block(1).data, nullptr);
    // A skipped block keeps a null data pointer, yet its bytes must still be stepped over. The
    // position check below proves it, since the stream has to end up exactly at its end.
    EXPECT_EQ(read->Block(2).data, nullptr);
    EXPECT_EQ(stream.GetPosition(), stream.Bytes().size());
    read->Release();
    data->Release();
}

// Each case applies one kind of damage to well-formed bytes and expects a null result. The readers
// differ in what they report: a wrong version gives no message, and neither does a truncated
// ClusterAlbedoWorkspaceMaterialData, while the other cases give exactly one.
TEST_F(KitReports, BadInputFailsWithTheReadersMessages)
{
    struct Case
    {
        const char* name;
        KitDataKind kind;
        int damage; // 0 tag, 1 version, 2 truncated, 3 oversized block length
        const char* message; // "" for none
    };
    const Case cases[] = {
        {"iws tag", kKitInputWorkspace, 0, "ReadInputWorkspace failed : invalid data format"},
        {"rsc tag", kKitRadSystemCore, 0, "ReadRadSystemCore failed : invalid data format"},
        {"rpc tag", kKitRadProbeSetCore, 0, "ReadRadProbeSetCore failed : invalid data format"},
        {"caw tag", kKitClusterAlbedoWorkspaceMaterialData, 0,
         "ReadClusterAlbedoWorkspaceMaterialData failed : invalid data format"},
        {"iws version", kKitInputWorkspace, 1, ""},
        {"iws truncated", kKitInputWorkspace, 2, "ReadInputWorkspace failed : corrupt data"},
        {"rpc truncated", kKitRadProbeSetCore, 2, "ReadRadProbeSetCore failed : corrupt data"},
        {"caw truncated", kKitClusterAlbedoWorkspaceMaterialData, 2, ""},
        {"rsc oversized", kKitRadSystemCore, 3, "ReadRadSystemCore failed : corrupt data"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so messages from the previous case have to be
        // removed here.
        g_Errors.clear();
        KitData* data = nullptr;
        switch (c.kind)
        {
        case kKitInputWorkspace: data = MakeFilled<InputWorkspace>(); break;
        case kKitClusterAlbedoWorkspaceMaterialData: data = MakeFilled<ClusterAlbedoWorkspaceMaterialData>(); break;
        case kKitRadSystemCore: data = MakeFilled<RadSystemCore>(); break;
        case kKitRadProbeSetCore: data = MakeFilled<RadProbeSetCore>(); break;
        }
        std::vector<uint8_t> bytes = Written(*data);
        // The size is kept because the oversized case needs it for an offset after the object has
        // been released.
        uint32_t fixed = data->FixedSize();
        data->Release();
        if (c.damage == 0)
            bytes[0] ^= 0xFF;
        else if (c.damage == 1)
            bytes[4] = 15;
        else if (c.damage == 2)
            bytes.resize(bytes.size() - 3);
        else
        {
            // Still positive as a signed 32-bit number, so it has to be refused for its size and
            // not for its sign.
            int32_t huge = 0x7FFFFFF0;
            // Skips tag and version (8), the fixed part and the two attributes (4) to reach the
            // length of the first block.
            std::memcpy(bytes.data() + 8 + fixed + 4, &huge, 4);
        }
        Geo::GeoMemoryStream stream(bytes);
        KitData* read = nullptr;
        switch (c.kind)
        {
        case kKitInputWorkspace: read = ReadInputWorkspace(stream, kSelectAllSections); break;
        case kKitClusterAlbedoWorkspaceMaterialData: read = ReadClusterAlbedoWorkspaceMaterialData(stream); break;
        // Selection 4 does not matter for the damage, because it sits in the first block, which is
        // read under any selection.
        case kKitRadSystemCore: read = ReadRadSystemCore(stream, 4); break;
        case kKitRadProbeSetCore: read = ReadRadProbeSetCore(stream, kSelectAllSections); break;
        }
        EXPECT_EQ(read, nullptr);
        if (c.message[0] == '\0')
        {
            EXPECT_TRUE(g_Errors.empty());
        }
        else
        {
            // Comparing the whole vector also catches a second, unwanted report.
            EXPECT_EQ(g_Errors, std::vector<std::string>{c.message});
        }
    }
}

TEST_F(KitReports, RGBXTextureRoundTripsAndSkipsUnknownChunks)
{
    Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
    ASSERT_TRUE(texture->Resize(3, 2));
    // Six texels for 3 by 2, each a different multiple, so swapped or shifted texels show up in
    // the 24-byte comparison.
    for (int i = 0; i < 6; ++i)
        texture->GetTexels()[i] = 0x01020304u * static_cast<uint32_t>(i + 1);
    texture->m_ValueA = 7;
    texture->m_ValueB = 9;
    Geo::GeoMemoryStream out;
    ASSERT_TRUE(texture->Save(out));
    // An unknown chunk after the body, inside the form.
    std::vector<uint8_t> bytes = out.Bytes();
    // A four-letter tag, the little-endian length 2 and two bytes of data, 10 bytes in all.
    const uint8_t extra[] = {'N', 'O', 'T', 'E', 2, 0, 0, 0, 0xAA, 0xBB};
    bytes.insert(bytes.end(), extra, extra + sizeof(extra));
    uint32_t formLength;
    std::memcpy(&formLength, bytes.data() + 4, 4);
    // The form length at offset 4 must grow by the same 10 bytes, or the added chunk would lie
    // outside the form.
    formLength += sizeof(extra);
    std::memcpy(bytes.data() + 4, &formLength, 4);

    Geo::GeoMemoryStream in(bytes);
    Geo::GeoRGBXTexture* read = Geo::GeoRGBXTexture::Create();
    ASSERT_TRUE(read->Load(in, -1));
    EXPECT_EQ(read->GetWidth(), 3);
    EXPECT_EQ(read->GetHeight(), 2);
    EXPECT_EQ(read->m_ValueA, 7u);
    EXPECT_EQ(read->m_ValueB, 9u);
    EXPECT_EQ(0, std::memcmp(read->GetTexels(), texture->GetTexels(), 24));
    // The unknown chunk is only mentioned on the console; the load succeeds and the size, values
    // and texels are unaffected.
    EXPECT_EQ(g_Console, std::vector<std::string>{"Unknown block : NOTE\n"});
    read->Release();
    texture->Release();
}

TEST_F(KitReports, RGBXTextureRefusesOtherFormsAndOversizedBodies)
{
    Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
    ASSERT_TRUE(texture->Resize(2, 2));
    Geo::GeoMemoryStream out;
    ASSERT_TRUE(texture->Save(out));
    texture->Release();

    std::vector<uint8_t> wrongForm = out.Bytes();
    // The form type follows the FORM tag and its length, 4 bytes each.
    std::memcpy(wrongForm.data() + 8, "RTEY", 4);
    std::vector<uint8_t> hugeBody = out.Bytes();
    // 65536 columns by 2 rows need far more texels than the stored 2 by 2 body holds.
    int32_t width = 0x10000;
    // FORM(8) RTEX(4) VERS(12) BODY header(8): the width follows.
    std::memcpy(hugeBody.data() + 32, &width, 4);
    std::vector<uint8_t> truncated = out.Bytes();
    truncated.resize(truncated.size() - 1);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool message;
    };
    const Case cases[] = {{"wrong form", wrongForm, true}, {"huge body", hugeBody, false}, {"truncated", truncated, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Errors.clear();
        Geo::GeoMemoryStream in(c.bytes);
        Geo::GeoRGBXTexture* read = Geo::GeoRGBXTexture::Create();
        EXPECT_FALSE(read->Load(in, -1));
        // Only the wrong form type is reported; an impossible width and a missing last byte make
        // Load fail silently.
        EXPECT_EQ(g_Errors.size(), c.message ? 1u : 0u);
        if (c.message)
        {
            EXPECT_EQ(g_Errors[0], "Stream is not a GeoRGBXTexture object");
        }
        read->Release();
    }
}
