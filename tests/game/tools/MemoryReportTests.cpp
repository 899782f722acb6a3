// The memory walk over test classes of the runtime: sizes of references,
// arrays and strings, each object counted once, and the XML escaping.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/tools/MemoryReport.h"
#include "game/tools/ToolsImage.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;

// Has a field for each case the walk must tell apart: a null, an array, a string, an array of
// strings, second references to the same array and string, and a link to another object for
// cycles.
class MemHolder : public script::Object
{
public:
    script::Object* nothing = nullptr;
    script::ArrayOf<int32_t> ints;
    script::ArrayOf<int32_t> sameInts;
    script::String* text = nullptr;
    script::String* sameText = nullptr;
    script::ArrayOf<script::String*> texts;
    script::Object* other = nullptr;
};

void RegisterMemClasses(script::ImageBuilder& b)
{
    // All seven members are registered: F finds a field by its registered name, and the expected
    // sizes of the object report count seven references.
    b.Class<MemHolder>("", "MemHolder")
        .Field(ZZ_MEMBER(MemHolder, nothing))
        .Field(ZZ_MEMBER(MemHolder, ints))
        .Field(ZZ_MEMBER(MemHolder, sameInts))
        .Field(ZZ_MEMBER(MemHolder, text))
        .Field(ZZ_MEMBER(MemHolder, sameText))
        .Field(ZZ_MEMBER(MemHolder, texts))
        .Field(ZZ_MEMBER(MemHolder, other));
}

class MemoryReportTest : public game_test::GameTestWorld
{
protected:
    // Names the image with the test class before the first test's SetUp runs, so that MemHolder is
    // known to the runtime.
    static void SetUpTestSuite() { UseTestImage(&RegisterMemClasses); }
    script::Field* F(const char* name) { return script::ClassGetFieldFromName(script::ClassOf<MemHolder>(), name); }
};

TEST_F(MemoryReportTest, FieldsCountTheirValuesOnce)
{
    constexpr int32_t P = MemoryReport::kPointerSize;
    script::Rooted<MemHolder> a(script::New<MemHolder>());
    script::Rooted<MemHolder> b(script::New<MemHolder>());
    a->ints = script::ArrayOf<int32_t>::New(10);
    a->sameInts = a->ints;
    a->text = script::StringNew("hello");
    a->sameText = a->text;
    a->texts = script::ArrayOf<script::String*>::New(3);
    // References are stored through the runtime's own call rather than by writing to the array
    // memory.
    script::ArraySetReference(a->texts.Get(), 0, reinterpret_cast<script::Object*>(script::StringNew("x")));
    script::ArraySetReference(a->texts.Get(), 1, reinterpret_cast<script::Object*>(script::StringNew("yy")));
    script::ArraySetReference(a->texts.Get(), 2, reinterpret_cast<script::Object*>(script::StringNew("zzz")));

    // One report serves all the fields below because it remembers what it has counted; the order
    // of the calls therefore matters.
    MemoryReport report;
    EXPECT_EQ(report.MeasureField(a.Get(), F("nothing")), P);
    // The reference itself plus ten integers of 4 bytes.
    EXPECT_EQ(report.MeasureField(a.Get(), F("ints")), P + 40);
    // The array was counted for ints, so the second reference costs just a pointer.
    EXPECT_EQ(report.MeasureField(a.Get(), F("sameInts")), P);
    // A string counts 4 bytes plus 2 for each character, so hello gives 4 + 10 = 14.
    EXPECT_EQ(report.MeasureField(a.Get(), F("text")), P + 14);
    EXPECT_EQ(report.MeasureField(a.Get(), F("sameText")), P);
    // The field's reference, three element references, and strings of 1, 2 and 3 characters at 6,
    // 8 and 10 bytes.
    EXPECT_EQ(report.MeasureField(a.Get(), F("texts")), P + 3 * P + (6 + 8 + 10));

    // Two objects that refer to each other: each walked once.
    a->other = b.Get();
    b->other = a.Get();
    // A new report, since the first one has already counted the array and the strings of a.
    MemoryReport fresh;
    const int32_t total = fresh.MeasureObject(a.Get());
    EXPECT_GT(total, 0);
    EXPECT_EQ(fresh.MeasureObject(a.Get()), 0);
    // Nothing is left for b because the walk from a reached it through other; the link back to a
    // ended the cycle.
    EXPECT_EQ(fresh.MeasureObject(b.Get()), 0);
}

TEST_F(MemoryReportTest, NamesAreEscapedAndTheStaticReportIsWritten)
{
    // Each of the five special characters is replaced once: the ampersands that the replacements
    // bring in are not escaped again.
    EXPECT_EQ(MemoryReport::EscapeXml("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
    EXPECT_EQ(MemoryReport::EscapeXml("plain"), "plain");
    // The class was registered with an empty namespace, so the display name is the bare class
    // name.
    EXPECT_EQ(MemoryReport::GetDisplayName(script::ClassOf<MemHolder>()), "MemHolder");

    const std::string folder = (std::filesystem::temp_directory_path() / "zz-memreport").string();
    MemoryReport report;
    // The test does not create the folder, so the report has to, and it returns the path of the
    // static report.
    const std::string path = report.WriteReports(folder);
    std::ifstream in(path);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_NE(text.find("<type name=\"DebugConsole\""), std::string::npos);
    EXPECT_NE(text.find("</memory>\n"), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST_F(MemoryReportTest, TheDeveloperSwitchWritesTheReportAndABadFolderOnlyWarns)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zz-memreport-switch";
    // A folder left by an earlier run would make the first case pass without a report being
    // written.
    std::filesystem::remove_all(folder);
    struct Case
    {
        // A folder that can be written, a path under proc where no folder can be made, and an
        // empty value. Only the first yields a report.
        std::string value;
        bool written;
    } cases[] = {{folder.string(), true}, {"/proc/zz-no-such/report", false}, {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        ::setenv("ZZ_MEMORY_REPORT", c.value.c_str(), 1);
        // A report that cannot be written must not stop the start of the program, so the failure
        // stays inside the call.
        EXPECT_NO_THROW(StartDeveloperSwitches());
        ::unsetenv("ZZ_MEMORY_REPORT");
        // The search looks in the first case's folder each time, which is removed after each
        // round, so the other two cases must leave it absent or without a report.
        bool found = false;
        if (std::filesystem::exists(folder))
            for (const auto& e : std::filesystem::directory_iterator(folder))
                found |= e.path().string().ends_with(MemoryReport::kStaticSuffix);
        EXPECT_EQ(found, c.written);
        std::filesystem::remove_all(folder);
    }
}
TEST_F(MemoryReportTest, TheObjectReportListsLoadedObjectsSortedWithTheirFields)
{
    constexpr int32_t P = MemoryReport::kPointerSize;
    script::Rooted<MemHolder> first(script::New<MemHolder>());
    script::Rooted<MemHolder> second(script::New<MemHolder>());
    script::Rooted<MemHolder> third(script::New<MemHolder>());
    third->ints = script::ArrayOf<int32_t>::New(10);
    third->sameInts = third->ints;
    // The hook supplies the objects to list, in an order that is neither by name nor by id. It
    // captures the local roots by reference.
    MemoryReport::loadedObjects = [&] {
        return std::vector<MemoryReport::LoadedObject>{
            {third.Get(), "b&<", 2}, {second.Get(), "a", 9}, {first.Get(), "a", 3}};
    };
    const std::string folder = (std::filesystem::temp_directory_path() / "zz-memreport-objects").string();
    MemoryReport report;
    report.WriteReports(folder);
    // Reset before those locals go out of scope, since the static hook would otherwise refer to
    // dead variables.
    MemoryReport::loadedObjects = nullptr;
    ASSERT_TRUE(report.objectsPath.ends_with(MemoryReport::kObjectsSuffix)) << report.objectsPath;
    std::ifstream in(report.objectsPath);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove_all(folder);

    // An object's size is the sum of its fields, with nothing added for the object itself.
    const int32_t empty = 7 * P;             // seven null references
    const int32_t withInts = 7 * P + 40;     // the array once, its second reference a pointer
    // Objects are sorted by name, then by id: both a entries come first as 3 and 9, and the one
    // with id 2 follows because its name is later. Ids are padded to eight digits and names are
    // escaped. With a pointer size of 8, the sizes would be 56, 56 and 96, and the total 208.
    const std::string expected = "  <objects bytes=\"" + std::to_string(2 * empty + withInts) + "\"/>\n" +
                                 "  <object type=\"MemHolder\" name=\"a\" bytes=\"" + std::to_string(empty) +
                                 "\" id=\"00000003\"/>\n" + "  <object type=\"MemHolder\" name=\"a\" bytes=\"" +
                                 std::to_string(empty) + "\" id=\"00000009\"/>\n" +
                                 "  <object type=\"MemHolder\" name=\"b&amp;&lt;\" bytes=\"" +
                                 std::to_string(withInts) + "\" id=\"00000002\"/>\n</memory>\n";
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    // The object list closes the file, so comparing the end is enough and the text before it may
    // vary.
    EXPECT_TRUE(text.ends_with(expected)) << text;
}
} // namespace
