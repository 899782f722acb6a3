/*
 * Checks that a typed dictionary survives its XML and its binary form, and that damaged input is
 * refused. The XML is judged by the external xmllint program as well as by reading it back, so an
 * error shared by writer and reader would still show. The binary form passes through
 * SerializationInfo, first as named values and then as bytes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "game/data/SerializableDictionary.h"

// Goes at the front of the shell command as the program to start.
extern const char* const ZZ_XMLLINT;

namespace zz::game {
namespace {

// Runs xmllint with the arguments on the document; its standard output.
std::string Xmllint(const std::string& args, const std::string& xml, int* status = nullptr) {
    std::string path = ::testing::TempDir() + "sdict" + std::to_string(getpid()) + ".xml";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // xmllint opens it.
    std::ofstream(path) << xml;
    // The path is quoted here, but the arguments are passed as they are and must bring their own
    // quotes, as the XPath calls do. Messages on the error stream are dropped.
    std::string command = std::string(ZZ_XMLLINT) + " " + args + " '" + path + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[256];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    // pclose gives the wait status, 0 for a normal exit with code 0; -1 stands for a command that
    // could not be started.
    int rc = p ? pclose(p) : -1;
    if (status) *status = rc;
    std::remove(path.c_str());
    return out;
}

TEST(SerializableDictionary, XmlRoundTripCheckedByXmllint) {
    SerializableDictionary<Text, int32_t> d;
    // The key contains characters that XML must escape, and the next one needs more than ASCII.
    d.Add(u"b <&>", -3);
    d.Add(u"\u00e9t\u00e9", 2147483647);
    EXPECT_EQ(d.GetSchema(), nullptr);
    std::string xml = d.WriteXml();

    int status = 1;
    Xmllint("--noout", xml, &status);
    EXPECT_EQ(status, 0) << xml;
    EXPECT_EQ(Xmllint("--xpath 'count(/dictionary/item)'", xml), "2\n");
    EXPECT_EQ(Xmllint("--xpath 'string(/dictionary/item[1]/key/string)'", xml), "b <&>\n");
    EXPECT_EQ(Xmllint("--xpath 'string(/dictionary/item[2]/key/string)'", xml), "\xC3\xA9t\xC3\xA9\n");
    EXPECT_EQ(Xmllint("--xpath 'string(/dictionary/item[2]/value/int)'", xml), "2147483647\n");

    // xmllint's indented form (white space between the elements) reads back.
    for (const std::string& text : {xml, Xmllint("--format", xml)}) {
        SerializableDictionary<Text, int32_t> back;
        back.ReadXml(text);
        // Stops here on a wrong count, because the lines below index both entries.
        ASSERT_EQ(back.Count(), 2u) << text;
        EXPECT_EQ(back.Entries()[0], d.Entries()[0]);
        EXPECT_EQ(back.Entries()[1], d.Entries()[1]);
    }
}

TEST(SerializableDictionary, XmlReadingErrors) {
    SerializableDictionary<Text, bool> d;
    // This entry is the witness: the count must still be 1 after all the failed reads.
    d.Add(u"kept", true);
    d.ReadXml("<dictionary/>");  // an empty element adds nothing
    d.ReadXml("<dictionary></dictionary>");
    EXPECT_EQ(d.Count(), 1u);

    // Well-formed XML with the wrong element type is a cast error. Structural damage gives
    // XmlError, and a boolean text that cannot be parsed gives FormatError.
    const char* wrongKey = "<d><item><key><int>5</int></key><value><boolean>true</boolean></value></item></d>";
    EXPECT_THROW(d.ReadXml(wrongKey), InvalidCastError);
    const char* wrongValue = "<d><item><key><string>x</string></key><value><int>1</int></value></item></d>";
    EXPECT_THROW(d.ReadXml(wrongValue), InvalidCastError);
    struct Case {
        const char* xml;
        const char* what;
    } broken[] = {
        {"<d><item><key><string>x</string></key></item></d>", "value missing"},
        {"<d><item><value><boolean>true</boolean></value><key><string>x</string></key></item></d>", "out of order"},
        {"<d><item><key><string>x</string></key><value><boolean>true</boolean></value></item>", "not closed"},
        {"<d><item><key><date>x</date></key><value><boolean>1</boolean></value></item></d>", "unknown type"},
        {"", "no element"},
    };
    for (const Case& c : broken) EXPECT_THROW(d.ReadXml(c.xml), XmlError) << c.what;
    EXPECT_THROW(d.ReadXml("<d><item><key><string>y</string></key><value><boolean>maybe</boolean></value></item></d>"),
                 FormatError);
    EXPECT_EQ(d.Count(), 1u);
}

TEST(SerializableDictionary, BinaryForm) {
    SerializableDictionary<int64_t, Text> d;
    // Does not fit in 32 bits, so a narrowed key would come back changed.
    d.Add(5000000000, u"far");
    d.Add(-1, u"");
    SerializationInfo info;
    d.GetObjectData(info);
    EXPECT_EQ(info.GetInt32(u"Count"), 2);
    // One value for the count and one for each of the two items.
    ASSERT_EQ(info.Count(), 3u);
    EXPECT_TRUE(std::holds_alternative<SerializationInfo::Pair>(info.Get(u"Item1")));

    std::vector<uint8_t> bytes = info.ToBytes();
    auto back = SerializableDictionary<int64_t, Text>::FromObjectData(SerializationInfo::FromBytes(bytes));
    EXPECT_EQ(back.Entries(), d.Entries());

    // The key type has to match exactly; an int64 key is not narrowed, even though -1 would fit.
    EXPECT_THROW((SerializableDictionary<int32_t, Text>::FromObjectData(info)), InvalidCastError);
    SerializationInfo noItems;
    // Announces one item but supplies none.
    noItems.AddValue(u"Count", SerialScalar(int32_t{1}));
    EXPECT_THROW((SerializableDictionary<int64_t, Text>::FromObjectData(noItems)), SerializationError);

    // Every cut of the bytes is refused, never read past.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(SerializationInfo::FromBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n)), SerializationError) << n;
    // Read low byte first this is 2147483647, with no data behind it.
    std::vector<uint8_t> huge{0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_THROW(SerializationInfo::FromBytes(huge), SerializationError);
}

} // namespace
} // namespace zz::game
