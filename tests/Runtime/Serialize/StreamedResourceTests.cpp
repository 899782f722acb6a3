// The reference to a byte range of another file: its stored form and the
// read through the asynchronous reader.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/StreamedResource.h"
#include "tests/Runtime/Serialize/SerializeTestTypes.h"

TEST(StreamedResource, StoredFormAndRead)
{
    StreamedResource r;
    r.m_Source = "clip.resource";
    r.m_Offset = 0x0102030405060708ull;
    r.m_Size = 9;
    // The string, aligned, then two raw 8-byte fields.
    dynamic_array<uint8_t> bytes = WriteToBytes(r);
    ASSERT_EQ(bytes.size(), 4u + 16u + 8u + 8u);
    StreamedResource back;
    EXPECT_EQ(ReadFromBytes<StreamReadTransfer>(back, bytes), bytes.size());
    EXPECT_EQ(back.m_Source, r.m_Source);
    EXPECT_EQ(back.m_Offset, r.m_Offset);
    EXPECT_EQ(back.m_Size, 9u);

    TypeTree tree;
    BuildTree(r, tree);
    ASSERT_EQ(std::string(tree.Root().TypeName()), "StreamedResource");
    int fields = 0;
    for (TypeTreeIterator it = tree.Root().FirstChild(); it; it = it.NextSibling(), ++fields)
        EXPECT_NE(it.Node().metaFlags & 1u, 0u) << it.Name();
    EXPECT_EQ(fields, 3);

    // The range of a real file, through the reader thread.
    char folder[] = "/tmp/zz-streamed-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/clip.resource";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("0123456789abcdef", f);
    std::fclose(f);
    CreateFileSystem();
    StreamedResource ranged;
    ranged.m_Source = path;
    ranged.m_Offset = 3;
    ranged.m_Size = 9;
    char buffer[16] = {};
    EXPECT_FALSE(ranged.Read(buffer)); // no reader yet
    CreateAsyncReadManager();
    EXPECT_TRUE(ranged.Read(buffer));
    EXPECT_EQ(std::string(buffer, 9), "3456789ab");
    ranged.m_Size = 20; // past the end of the file
    EXPECT_FALSE(ranged.Read(buffer));
    DestroyAsyncReadManager();
    DestroyFileSystem();
    std::remove(path.c_str());
    rmdir(folder);
}
