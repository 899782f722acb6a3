// The built-in shader name tables: primary names, aliases, arrays, the
// names behind indices and the per-object matrix entries of a program.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Checks the lookup from shader names to built-in indices and back, over separate tables for
// vectors, matrices, textures and per-object matrices. SetUp() fills the tables before each test,
// and the tests call the free functions that share them. The cases cover aliases, near misses,
// text buffers that are reused, array sizes, and storing an object matrix entry by its name.
// Because the tables are shared, a test that clears them has to build them again before it looks
// names up.
class BuiltinNames : public testing::Test
{
protected:
    void SetUp() override { InitBuiltinShaderParamNames(); }
};

TEST_F(BuiltinNames, LookupsByTable)
{
    struct Case
    {
        // The four lookups share one signature, so one loop can run them; the result is a flag
        // plus an index written through the reference.
        bool (*find)(const char*, int&);
        const char* name;
        bool found;
        int index;
    };
    // Several names may lead to one index: the three shadow matrix spellings all give 6. Array
    // elements follow their base, so element 3 of the light positions is 8 + 3 = 11. A name
    // belongs to its own table: _Object2World is an object matrix and is not found among the plain
    // matrices.
    const Case cases[] = {
        {FindBuiltinObjectMatrixParam, "_Object2World", true, 2},
        {FindBuiltinObjectMatrixParam, "zazav_WorldToObject", true, 3},
        {FindBuiltinObjectMatrixParam, "glstate_matrix_mvp", true, 0},
        {FindBuiltinVectorParam, "zazav_LightPosition", true, 8},
        {FindBuiltinVectorParam, "zazav_LightPosition3", true, 11},
        {FindBuiltinVectorParam, "glstate_light3_spotDirection", true, 19},
        {FindBuiltinVectorParam, "zazav_StereoEyeIndex", true, 109},
        {FindBuiltinVectorParam, "_Time", true, 70},
        {FindBuiltinMatrixParam, "_World2Shadow", true, 6},
        {FindBuiltinMatrixParam, "zazav_World2Shadow0", true, 6},
        {FindBuiltinMatrixParam, "zazav_WorldToShadow", true, 6},
        {FindBuiltinMatrixParam, "_LightMatrix0", true, 15},
        {FindBuiltinTextureParam, "grey", true, 4},
        {FindBuiltinTextureParam, "zazav_ProbeVolumeSH", true, 21},
        // Prefixes, extensions and other tables' names are not found.
        {FindBuiltinVectorParam, "zazav_LightPos", false, -1},
        {FindBuiltinVectorParam, "zazav_LightPosition30", false, -1},
        {FindBuiltinMatrixParam, "zazav_Matrix", false, -1},
        {FindBuiltinTextureParam, "whit", false, -1},
        {FindBuiltinMatrixParam, "_Object2World", false, -1},
        {FindBuiltinVectorParam, "", false, -1},
        {FindBuiltinVectorParam, nullptr, false, -1},
    };
    for (const Case& c : cases)
    {
        // Starting from -1 means a failed lookup must also end with -1, not with a leftover index.
        int index = -1;
        EXPECT_EQ(c.find(c.name, index), c.found) << (c.name ? c.name : "null");
        EXPECT_EQ(index, c.index) << (c.name ? c.name : "null");
    }
}

// Lookups remember the entry a text's address found; a buffer that holds
// another name (or none) at the same address must still get its own answer.
TEST_F(BuiltinNames, ReusedTextAddressesAnswerForTheirCurrentText)
{
    struct Step
    {
        const char* text;
        bool found;
        int index;
    };
    // The order matters, since each text replaces the one before at the same address: an exact
    // repeat, a changed last digit, a longer text, an unrelated name, a prefix, and last the bare
    // alias of element 0.
    const Step steps[] = {
        {"zazav_LightPosition3", true, 11}, {"zazav_LightPosition3", true, 11}, {"zazav_LightPosition2", true, 10},
        {"zazav_LightPosition30", false, -1}, {"_Time", true, 70}, {"zazav_LightPos", false, -1},
        {"zazav_LightPosition", true, 8},
    };
    // The longest text here has 21 characters and a terminator, so 32 bytes are enough.
    char buffer[32];
    for (const Step& s : steps)
    {
        std::strcpy(buffer, s.text);
        int index = -1;
        EXPECT_EQ(FindBuiltinVectorParam(buffer, index), s.found) << s.text;
        EXPECT_EQ(index, s.index) << s.text;
    }
    // The same address in another table answers from that table.
    std::strcpy(buffer, "_World2Shadow");
    // The buffer now holds a matrix name, so the vector table must refuse it although that table
    // has answered for this address before.
    int index = -1;
    EXPECT_TRUE(FindBuiltinMatrixParam(buffer, index));
    EXPECT_EQ(index, 6);
    EXPECT_FALSE(FindBuiltinVectorParam(buffer, index));
    // Cleared tables find nothing, remembered or not; rebuilt ones answer again.
    CleanupBuiltinShaderParamNames();
    EXPECT_FALSE(FindBuiltinMatrixParam(buffer, index));
    InitBuiltinShaderParamNames();
    // Put back to -1 so that the 6 below has to come from the rebuilt table and not from the
    // earlier lookup.
    index = -1;
    EXPECT_TRUE(FindBuiltinMatrixParam(buffer, index));
    EXPECT_EQ(index, 6);
}

TEST_F(BuiltinNames, ArraySizesAndNamesByIndex)
{
    // Index 8 starts an array of eight and reports its length; index 11 lies inside that array and
    // counts as a single element.
    EXPECT_EQ(GetBuiltinVectorArraySize(8), 8);
    EXPECT_EQ(GetBuiltinVectorArraySize(11), 1);
    EXPECT_EQ(GetBuiltinVectorArraySize(85), 6);
    EXPECT_EQ(GetBuiltinVectorArraySize(45), 4);
    EXPECT_EQ(GetBuiltinMatrixArraySize(6), 4);
    EXPECT_EQ(GetBuiltinMatrixArraySize(7), 1);
    // The name given back is the primary one with its element number, even though the bare alias
    // finds the same index.
    EXPECT_STREQ(GetBuiltinVectorParamName(8), "zazav_LightPosition0");
    // Indices outside a table, above or below, give a placeholder text instead of a null pointer.
    EXPECT_STREQ(GetBuiltinVectorParamName(110), "<noninit>");
    EXPECT_STREQ(GetBuiltinVectorParamName(-1), "<noninit>");
    EXPECT_STREQ(GetBuiltinMatrixParamName(6), "zazav_WorldToShadow0");
    EXPECT_STREQ(GetBuiltinMatrixParamName(19), "<noninit>");
    EXPECT_STREQ(GetBuiltinObjectMatrixParamName(2), "zazav_ObjectToWorld");
    EXPECT_STREQ(GetBuiltinTextureParamName(22), "<noninit>");
    // Every primary name finds its own index.
    for (int i = 0; i < kBuiltinVectorCount; ++i)
    {
        // A name entered twice or under the wrong index would come back here with a different
        // number.
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(GetBuiltinVectorParamName(i), index));
        EXPECT_EQ(index, i);
    }
    InitBuiltinShaderParamNames(); // a second call changes nothing
    int index = -1;
    EXPECT_TRUE(FindBuiltinMatrixParam("zazav_ProbeVolumeWorldToObject", index));
    EXPECT_EQ(index, 18);
}

TEST_F(BuiltinNames, ObjectMatrixEntriesOfAProgram)
{
    BuiltinMatrixParams entries;
    // The alias _World2Object selects entry 3, the same index as zazav_WorldToObject. The numbers
    // are location, rows, columns, constant buffer and flag, in that order.
    EXPECT_TRUE(SetBuiltinMatrixParamByName(entries, "_World2Object", 5, 4, 4, 2, 1));
    EXPECT_EQ(entries[3].location, 5);
    EXPECT_EQ(entries[3].rows, 4);
    EXPECT_EQ(entries[3].columns, 4);
    EXPECT_EQ(entries[3].constantBuffer, 2);
    EXPECT_EQ(entries[3].flag, 1);
    BuiltinMatrixParams before;
    // Copied as raw bytes because memcmp below also compares any padding, which a plain assignment
    // need not carry over.
    std::memcpy(&before, &entries, sizeof(entries));
    // This name is not an object matrix, so the call must return false and leave the entries
    // untouched.
    EXPECT_FALSE(SetBuiltinMatrixParamByName(entries, "zazav_MatrixV", 1, 4, 4, 0, 0));
    EXPECT_EQ(0, std::memcmp(&before, &entries, sizeof(entries)));
}
} // namespace
