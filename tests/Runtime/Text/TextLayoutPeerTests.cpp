// The layout against the golden tables of its Python peer
// (tests/Runtime/Text/peer/text_layout_peer.py, written from the layout's
// description with FreeType's own metrics): wrapping, tabs, alignments,
// kerning, markup, image quads, the height limit, line spacing, unrounded
// and scaled layouts. Every vertex, caret, width, line, the rectangle, the
// fits flag and the material count equal the table's; the script-side
// generator's best-fit trials, chosen size, extents and placed vertices too.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Runtime/Text/TextLayout.h"
#include "platform/ios/SystemFonts.h"
#include "tests/Runtime/Text/FontTestWorld.h"

extern const char* const kTextLayoutGolden;

using namespace TextRendering;

namespace
{
// One block of the table: the inputs of a layout or a populate, followed by the results it must
// give.
struct PeerCase
{
    bool generator = false; // a populate of the script-side generator
    std::string name, font;
    // Settings by name. The tests read them with at(), which throws on a missing key, so a table
    // without a setting fails instead of running on a default.
    std::map<std::string, double> settings;
    // Two character codes and the adjustment between them.
    std::vector<std::pair<std::pair<int, int>, double>> kerning;
    std::vector<uint16_t> text;
    int count = 0, materials = 0;
    bool fits = true;
    // Flat lists with a fixed stride: rect is x, y, width, height; vertices and carets are x, y
    // pairs; widths has one number per character; lines has start index, height and top y for each
    // line; extents is width, height.
    std::vector<double> rect, vertices, carets, widths, lines, trials, extents;
    int bestFit = 0;
};

// Reads from the stream's current place up to its end or the first word that is not a number. The
// stream is left in a failed state, so this has to be the last read from a line.
std::vector<double> Numbers(std::istringstream& in)
{
    std::vector<double> out;
    double v;
    while (in >> v)
        out.push_back(v);
    return out;
}

// Reads the table line by line. The first word of a line is its key; a case or generator line
// opens a new entry, and the lines after it fill that entry in whatever order they come. Lines
// with an unknown key are passed over.
std::vector<PeerCase> ReadGolden(const char* path)
{
    std::ifstream in(path);
    // The function returns a value, so ASSERT cannot be used here. An unreadable file gives an
    // empty list, which the callers catch by their minimum counts.
    EXPECT_TRUE(in.good()) << path;
    std::vector<PeerCase> cases;
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        // Made anew for each line, so a blank line has an empty key and changes nothing.
        std::string key;
        fields >> key;
        if (key == "case" || key == "generator")
        {
            cases.emplace_back();
            cases.back().generator = key == "generator";
            fields >> cases.back().name;
        }
        // Lines ahead of the first case have no entry to go to and are skipped.
        if (cases.empty())
            continue;
        // Taken again for each line because emplace_back can move the entries and leave an older
        // reference dangling. A header line gets here as well, but matches none of the keys below.
        PeerCase& c = cases.back();
        if (key == "font")
            fields >> c.font;
        else if (key == "settings")
        {
            std::string pair;
            while (fields >> pair)
            {
                // A word such as size=16 is cut at position 4 into the key size and the number 16.
                const size_t eq = pair.find('=');
                c.settings[pair.substr(0, eq)] = std::stod(pair.substr(eq + 1));
            }
        }
        else if (key == "kern")
        {
            // A line "kern 65 86 -2" moves the pair of codes 65 and 86 by -2.
            int a, b;
            double v;
            fields >> a >> b >> v;
            c.kerning.push_back({{a, b}, v});
        }
        else if (key == "text")
            for (double v : Numbers(fields))
                c.text.push_back(uint16_t(v));
        else if (key == "count")
            fields >> c.count;
        else if (key == "fits")
        {
            int f;
            fields >> f;
            c.fits = f != 0;
        }
        else if (key == "materials")
            fields >> c.materials;
        else if (key == "rect")
            c.rect = Numbers(fields);
        else if (key == "vertices")
            c.vertices = Numbers(fields);
        else if (key == "carets")
            c.carets = Numbers(fields);
        else if (key == "widths")
            c.widths = Numbers(fields);
        else if (key == "lines")
            c.lines = Numbers(fields);
        else if (key == "trials")
            c.trials = Numbers(fields);
        else if (key == "bestfit")
            fields >> c.bestFit;
        else if (key == "extents")
            c.extents = Numbers(fields);
    }
    return cases;
}

// Finds no face for any request, so the embedded font is the sole source of glyphs and metrics.
bool NoSystemFonts(const char*, bool, bool, SystemFontMatch&)
{
    return false;
}

// Keeps one font per path for the length of a test. The cases of a test share these fonts, so what
// a case changes in a font's state has to be reset by the next.
class TextLayoutPeer : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // Styles are synthetic on the embedded face, as the peer makes them.
        SetSystemFontQuery(&NoSystemFonts);
    }
    // Returns the font made earlier for this path, or makes and remembers one at size 16.
    Font* FontFor(const std::string& path)
    {
        auto it = fonts.find(path);
        if (it != fonts.end())
            return it->second;
        return fonts[path] = MakeDynamicFont(ReadFontFile(path.c_str()), {"Peer Font"}, 16);
    }
    std::map<std::string, Font*> fonts;
};

// Within rounding of float against the peer's double arithmetic.
constexpr double kTolerance = 1e-3;
} // namespace

// Lays out each case that is not a generator case and compares all results. Counts are checked
// with ASSERT before the loops that index by them, so a wrong count ends the whole test at that
// case.
TEST_F(TextLayoutPeer, EveryCaseEqualsThePeersTable)
{
    const std::vector<PeerCase> cases = ReadGolden(kTextLayoutGolden);
    // Without a minimum, an empty or unread table would pass, as the loop would have nothing to
    // compare.
    ASSERT_GE(cases.size(), 20u);
    for (const PeerCase& c : cases)
    {
        if (c.generator)
            continue;
        SCOPED_TRACE(c.name);
        Font* font = FontFor(c.font);
        FontState& state = font->GetState();
        // The font may come from an earlier case with the same path, and its kerning pairs would
        // shift this one's glyphs.
        state.m_KerningValues.entries.clear();
        for (const auto& k : c.kerning)
            state.m_KerningValues.entries.push_back(
                KerningEntry{KerningPair{uint16_t(k.first.first), uint16_t(k.first.second)}, float(k.second)});
        auto setting = [&](const char* key) { return c.settings.at(key); };
        TextLayoutSettings s;
        s.font = font;
        s.size = int32_t(setting("size"));
        s.sizeRatio = float(setting("ratio"));
        s.wrapWidth = float(setting("wrap"));
        s.heightLimit = float(setting("height"));
        s.richText = setting("rich") != 0;
        s.style = int32_t(setting("style"));
        s.sizeTagScale = float(setting("tagscale"));
        s.lineSpacing = float(setting("linespacing"));
        s.pixelScale = float(setting("pixelscale"));
        s.alignment = int32_t(setting("alignment"));
        s.tabSize = int32_t(setting("tabsize"));
        s.pixelRounding = setting("rounding") != 0;
        // Four vertices for each character and four more for the implicit break at the end. The
        // layout writes into this array, and the checks below read positions straight from it.
        dynamic_array<UIVertex> vertices(4 * c.text.size() + 4, kMemTempAlloc);
        TextLayout layout(c.text.data(), int32_t(c.text.size()), s, vertices);
        // Prepare has to come before Run, and the results are read after both.
        layout.Prepare();
        const bool fits = layout.Run(nullptr);

        EXPECT_EQ(layout.GetCharacterCount(), c.count);
        EXPECT_EQ(fits, c.fits);
        EXPECT_EQ(layout.GetMaterialCount(), c.materials);
        const Rectf r = layout.GetTextRect();
        ASSERT_EQ(c.rect.size(), 4u);
        EXPECT_NEAR(r.x, c.rect[0], kTolerance);
        EXPECT_NEAR(r.y, c.rect[1], kTolerance);
        EXPECT_NEAR(r.width, c.rect[2], kTolerance);
        EXPECT_NEAR(r.height, c.rect[3], kTolerance);

        // The table holds two numbers per vertex, so 8 vertices need 16 entries, and vertex 3 is
        // at entries 6 and 7.
        ASSERT_EQ(size_t(layout.GetVertexCount()) * 2, c.vertices.size());
        // The first difference of each kind is enough to read a failure.
        for (size_t v = 0; v < c.vertices.size() / 2; ++v)
            if (std::fabs(vertices[v].position[0] - c.vertices[2 * v]) > kTolerance ||
                std::fabs(vertices[v].position[1] - c.vertices[2 * v + 1]) > kTolerance)
            {
                ADD_FAILURE() << "vertex " << v << " (" << vertices[v].position[0] << ", " << vertices[v].position[1]
                              << "), the peer's (" << c.vertices[2 * v] << ", " << c.vertices[2 * v + 1] << ")";
                break;
            }
        ASSERT_EQ(layout.cursorPositions.size() * 2, c.carets.size());
        for (size_t i = 0; i < layout.cursorPositions.size(); ++i)
            if (std::fabs(layout.cursorPositions[i].x - c.carets[2 * i]) > kTolerance ||
                std::fabs(layout.cursorPositions[i].y - c.carets[2 * i + 1]) > kTolerance)
            {
                ADD_FAILURE() << "caret " << i << " (" << layout.cursorPositions[i].x << ", "
                              << layout.cursorPositions[i].y << "), the peer's (" << c.carets[2 * i] << ", "
                              << c.carets[2 * i + 1] << ")";
                break;
            }
        ASSERT_EQ(layout.characterWidths.size(), c.widths.size());
        for (size_t i = 0; i < c.widths.size(); ++i)
            if (std::fabs(layout.characterWidths[i] - c.widths[i]) > kTolerance)
            {
                ADD_FAILURE() << "width " << i << " " << layout.characterWidths[i] << ", the peer's " << c.widths[i];
                break;
            }
        ASSERT_EQ(layout.lines.size() * 3, c.lines.size());
        for (size_t l = 0; l < layout.lines.size(); ++l)
        {
            EXPECT_EQ(layout.lines[l].startCharIdx, int32_t(c.lines[3 * l])) << "line " << l;
            EXPECT_EQ(layout.lines[l].height, int32_t(c.lines[3 * l + 1])) << "line " << l;
            EXPECT_NEAR(layout.lines[l].topY, c.lines[3 * l + 2], kTolerance) << "line " << l;
        }
    }
}

// Runs the generator cases through PopulateTextGenerator and compares the search for the best size
// as well as the placed result. Kerning lines in such a case are not applied.
TEST_F(TextLayoutPeer, GeneratorPopulatesEqualThePeersBestFitAndPlacement)
{
    int generators = 0;
    // The loop keeps the returned list alive until it ends, so the text pointer stored in the
    // request below stays valid.
    for (const PeerCase& c : ReadGolden(kTextLayoutGolden))
    {
        if (!c.generator)
            continue;
        ++generators;
        SCOPED_TRACE(c.name);
        auto setting = [&](const char* key) { return c.settings.at(key); };
        TextGenerationRequest q;
        q.text = c.text.data();
        q.length = int32_t(c.text.size());
        q.utf8Length = int32_t(c.text.size()); // ASCII
        q.font = FontFor(c.font);
        q.font->GetState().m_KerningValues.entries.clear();
        q.fontSize = int32_t(setting("size"));
        q.scaleFactor = float(setting("scale"));
        q.lineSpacing = float(setting("linespacing"));
        q.style = int32_t(setting("style"));
        q.richText = setting("rich") != 0;
        q.bestFit = setting("bestfit") != 0;
        q.minSize = int32_t(setting("min"));
        q.maxSize = int32_t(setting("max"));
        q.verticalOverflow = int32_t(setting("voverflow"));
        q.horizontalOverflow = int32_t(setting("hoverflow"));
        q.updateBounds = setting("updatebounds") != 0;
        q.anchor = int32_t(setting("anchor"));
        q.extentsWidth = float(setting("width"));
        q.extentsHeight = float(setting("height"));
        q.pivotX = float(setting("pivotx"));
        q.pivotY = float(setting("pivoty"));
        // A new cache for each case, so no result of an earlier case can be carried over.
        TextGeneratorCache cache;
        ASSERT_TRUE(PopulateTextGenerator(cache, q, nullptr));
        // Converted to double to compare with the table. Whole sizes convert exactly, so plain
        // equality holds, and it checks the order and number of the trials too.
        std::vector<double> trials(cache.trialSizes.begin(), cache.trialSizes.end());
        EXPECT_EQ(trials, c.trials);
        EXPECT_EQ(cache.bestFitSize, c.bestFit);
        ASSERT_EQ(c.extents.size(), 2u);
        EXPECT_NEAR(cache.extentsWidth, c.extents[0], kTolerance);
        EXPECT_NEAR(cache.extentsHeight, c.extents[1], kTolerance);
        ASSERT_EQ(size_t(cache.vertexCount) * 2, c.vertices.size());
        for (size_t v = 0; v < c.vertices.size() / 2; ++v)
            if (std::fabs(cache.vertices[v].position[0] - c.vertices[2 * v]) > kTolerance ||
                std::fabs(cache.vertices[v].position[1] - c.vertices[2 * v + 1]) > kTolerance)
            {
                ADD_FAILURE() << "vertex " << v << " (" << cache.vertices[v].position[0] << ", "
                              << cache.vertices[v].position[1] << "), the peer's (" << c.vertices[2 * v] << ", "
                              << c.vertices[2 * v + 1] << ")";
                break;
            }
    }
    // Fails if the table has too few generator cases, since the loop skips all others without a
    // word.
    EXPECT_GE(generators, 5);
}
