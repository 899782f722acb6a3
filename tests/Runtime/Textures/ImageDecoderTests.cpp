/*
 * Checks image loading and PNG encoding against outside tools. A picture computed in memory is
 * turned into a file by ImageMagick or cjpeg, LoadImageIntoTexture decodes it, and the rows are
 * compared with the picture or with djpeg's output; encoded PNGs go the other way, through
 * pngcheck and PIL. Comparisons turn the rows over, since the tools store the top row first and
 * textures the bottom row. Input that cannot be decoded still has to yield a texture, holding a
 * fixed placeholder. The tools must be installed, as RunTool fails the test when a command does
 * not exit with 0.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageDecoders.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/Runtime/Textures/TextureTestSupport.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
std::string Temp(const std::string& name)
{
    // Per process: other runs of this suite may share the folder.
    return testing::TempDir() + "zz_textures_" + std::to_string(getpid()) + "_" + name;
}

// An ASSERT here leaves only RunTool; the calling test goes on with whatever file is there.
void RunTool(const std::string& command)
{
    // Commands that write their own output keep it.
    const std::string quiet = command.find('>') == std::string::npos ? " > /dev/null 2>&1" : " 2>/dev/null";
    ASSERT_EQ(std::system((command + quiet).c_str()), 0) << command;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// RGBA test picture, row 0 at the top as image tools store it.
std::vector<uint8_t> Picture(int w, int h, bool grey, bool binaryAlpha)
{
    std::vector<uint8_t> p(size_t(w * h * 4));
    for (int i = 0; i < w * h; ++i)
    {
        // The products wrap at 256 and keep the channels apart: pixel 0 is (11, 3, 255) and pixel
        // 1 is (48, 62, 232).
        const uint8_t r = uint8_t(i * 37 + 11), g = grey ? r : uint8_t(i * 59 + 3),
                      b = grey ? r : uint8_t(255 - i * 23);
        // Binary alpha makes pixels 0, 3, 6 and so on fully clear, which suits a palette file;
        // otherwise alpha falls by 17 a pixel, wrapping.
        const uint8_t a = binaryAlpha ? uint8_t(i % 3 == 0 ? 0 : 255) : uint8_t(255 - i * 17);
        p[size_t(i * 4)] = r;
        p[size_t(i * 4 + 1)] = g;
        p[size_t(i * 4 + 2)] = b;
        p[size_t(i * 4 + 3)] = a;
    }
    return p;
}

// An ARGB32 texture row `y` of the picture is texture row h - 1 - y.
void ExpectARGB(Texture2D& texture, const std::vector<uint8_t>& picture, int w, int h, bool alpha, int tolerance,
                double gammaExponent = 1.0)
{
    ASSERT_EQ(texture.GetDataWidth(), w);
    ASSERT_EQ(texture.GetDataHeight(), h);
    ASSERT_EQ(texture.GetTextureFormat(), 5);
    ImageReference view = texture.GetImageReference(0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint8_t* t = view.GetRowPtr(h - 1 - y) + x * 4;
            const uint8_t* p = picture.data() + (y * w + x) * 4;
            // An exponent of 1.0 changes nothing; with 0.5 a byte of 64 is expected as about 128.
            auto corrected = [&](uint8_t v) { return 255.0 * std::pow(v / 255.0, gammaExponent); };
            // Files without alpha also load as ARGB32, and their alpha byte must then be 255.
            EXPECT_EQ(t[0], alpha ? p[3] : 255) << x << "," << y;
            // A palette writer may give fully transparent pixels any colour.
            if (alpha && p[3] == 0 && t[0] == 0)
                continue;
            EXPECT_NEAR(t[1], corrected(p[0]), tolerance) << x << "," << y;
            EXPECT_NEAR(t[2], corrected(p[1]), tolerance) << x << "," << y;
            EXPECT_NEAR(t[3], corrected(p[2]), tolerance) << x << "," << y;
        }
}

// Byte 1 of a three-byte pixel is green, which is 0 in red and 255 in white, so one byte tells the
// two colours apart. Row 0 has red at pixel 3, row 7 at pixel 2.
void ExpectPlaceholder(Texture2D& texture)
{
    ASSERT_EQ(texture.GetDataWidth(), 8);
    ASSERT_EQ(texture.GetTextureFormat(), 3);
    ImageReference view = texture.GetImageReference(0, 0);
    EXPECT_EQ(view.GetRowPtr(0)[3 * 3 + 1], 0);   // red
    EXPECT_EQ(view.GetRowPtr(0)[0 * 3 + 1], 255); // white
    EXPECT_EQ(view.GetRowPtr(7)[2 * 3 + 1], 0);
}
} // namespace

typedef TextureTest PngDecoding;

TEST_F(PngDecoding, ImageMagickFiles)
{
    struct Case
    {
        const char* name;
        // The adam7 case is 17x11, larger than the 8x8 interlace tile both ways and not a multiple
        // of it.
        int w, h;
        bool grey, binaryAlpha;
        const char* options; // between the raw input and the output
        bool alpha;
        // Zero also holds for 16-bit files: 48 is stored as 48 * 257 = 0x3030, whose high byte is
        // 48 again.
        int tolerance;
        // Exponent expected on the colours. It works out as 0.5 divided by the file's gamma: 0.5
        // in the file gives 1.0 and no change, 1.0 gives 0.5, with a tolerance of 1 for rounding.
        // The two gamma cases leave out -strip, which would remove the gamma chunk.
        double gamma;
    } cases[] = {
        {"rgb", 3, 2, false, false, "-strip PNG24:", false, 0, 1.0},
        {"rgba", 3, 2, false, false, "-strip PNG32:", true, 0, 1.0},
        {"grey_alpha", 4, 3, true, false, "-strip -depth 8 -define png:color-type=4 PNG:", true, 0, 1.0},
        {"sixteen_bit", 3, 2, false, false, "-strip PNG64:", true, 0, 1.0},
        {"palette_trns", 5, 2, false, true, "-strip PNG8:", true, 0, 1.0},
        {"adam7", 17, 11, false, false, "-strip -interlace PNG PNG32:", true, 0, 1.0},
        {"gamma_half", 3, 2, false, false, "-set gamma 0.5 PNG24:", false, 0, 1.0},
        {"gamma_one", 3, 2, false, false, "-set gamma 1.0 PNG24:", false, 1, 0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> picture = Picture(c.w, c.h, c.grey, c.binaryAlpha);
        const std::string raw = Temp(std::string(c.name) + ".rgba"), png = Temp(std::string(c.name) + ".png");
        WriteFile(raw, picture);
        RunTool("convert -size " + std::to_string(c.w) + "x" + std::to_string(c.h) + " -depth 8 rgba:" + raw + " " +
                c.options + png);
        const std::vector<uint8_t> bytes = ReadFile(png);
        Texture2D* t = NewTestObject<Texture2D>();
        ASSERT_TRUE(LoadImageIntoTexture(*t, bytes.data(), bytes.size(), false, false));
        ExpectARGB(*t, picture, c.w, c.h, c.alpha, c.tolerance, c.gamma);
    }
}

TEST_F(PngDecoding, BadInputGivesThePlaceholder)
{
    const std::vector<uint8_t> picture = Picture(3, 2, false, false);
    WriteFile(Temp("trunc.rgba"), picture);
    RunTool("convert -size 3x2 -depth 8 rgba:" + Temp("trunc.rgba") + " -strip PNG32:" + Temp("trunc.png"));
    std::vector<uint8_t> truncated = ReadFile(Temp("trunc.png"));
    // The closing IEND chunk takes 12 bytes, so cutting 20 also damages the chunk before it.
    truncated.resize(truncated.size() - 20);
    // Starts with 0xFF like a JPEG but goes on with PNG letters, so it is a proper start of
    // neither.
    const std::vector<uint8_t> junkJpeg = {0xFF, 0x89, 'P', 'N', 'G', 1, 2, 3};
    const std::vector<uint8_t> other = {'G', 'I', 'F', '8'};
    for (const std::vector<uint8_t>* input : std::vector<const std::vector<uint8_t>*>{&truncated, &junkJpeg, &other})
    {
        Texture2D* t = NewTestObject<Texture2D>();
        // Loading returns true even when nothing could be decoded; the placeholder is the sign
        // checked here.
        EXPECT_TRUE(LoadImageIntoTexture(*t, input->data(), input->size(), false, false));
        ExpectPlaceholder(*t);
    }
    Texture2D* empty = NewTestObject<Texture2D>();
    EXPECT_TRUE(LoadImageIntoTexture(*empty, nullptr, 0, false, false));
    ExpectPlaceholder(*empty);
    // Compress asks for a format there is no compressor for: the image is
    // decoded uncompressed and still loads.
    Texture2D* compressed = NewTestObject<Texture2D>();
    const std::vector<uint8_t> png = ReadFile(Temp("trunc.png"));
    EXPECT_TRUE(LoadImageIntoTexture(*compressed, png.data(), png.size(), true, true));
    EXPECT_EQ(compressed->GetTextureFormat(), 5);
    EXPECT_FALSE(compressed->GetIsReadable());
}

typedef TextureTest JpegDecoding;

TEST_F(JpegDecoding, RowsEqualDjpegFlipped)
{
    // Neither side is a multiple of 8, so the last blocks of a row and column are only partly
    // used.
    const int w = 19, h = 13;
    std::vector<uint8_t> ppm;
    const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    ppm.assign(header.begin(), header.end());
    for (int i = 0; i < w * h; ++i)
    {
        ppm.push_back(uint8_t(i * 7));
        ppm.push_back(uint8_t((i / w) * 19));
        ppm.push_back(uint8_t(255 - (i % w) * 13));
    }
    WriteFile(Temp("in.ppm"), ppm);
    RunTool("cjpeg -quality 85 -outfile " + Temp("in.jpg") + " " + Temp("in.ppm"));
    // JPEG loses detail, so the reference is djpeg's output from the same file, not the pixels
    // that went in.
    RunTool("djpeg -ppm -outfile " + Temp("out.ppm") + " " + Temp("in.jpg"));
    const std::vector<uint8_t> jpeg = ReadFile(Temp("in.jpg"));
    const std::vector<uint8_t> decoded = ReadFile(Temp("out.ppm"));
    ASSERT_GT(decoded.size(), size_t(w * h * 3));
    // Taking the last 19 * 13 * 3 = 741 bytes skips the PPM header without parsing it.
    const uint8_t* reference = decoded.data() + decoded.size() - size_t(w * h * 3);

    Texture2D* t = NewTestObject<Texture2D>();
    ASSERT_TRUE(LoadImageIntoTexture(*t, jpeg.data(), jpeg.size(), false, false));
    ASSERT_EQ(t->GetTextureFormat(), 3);
    ImageReference view = t->GetImageReference(0, 0);
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(std::memcmp(view.GetRowPtr(h - 1 - y), reference + y * w * 3, size_t(w) * 3), 0) << y;

    // Other output orders through the extended colour spaces.
    JpegDecoder decoder;
    decoder.SetMemorySource(jpeg.data(), jpeg.size());
    std::vector<uint8_t> bgra(size_t(w * h * 4));
    // With these arguments rows come top first, so bgra[0] belongs to the reference's first pixel,
    // with red and blue swapped.
    decoder.Decode(bgra.data(), w * 4, false, 14);
    ASSERT_FALSE(decoder.IsFailed());
    EXPECT_EQ(bgra[0], reference[2]);
    EXPECT_EQ(bgra[2], reference[0]);
    EXPECT_EQ(bgra[3], 255);

    // A truncated file yields what rows there are, without crashing.
    Texture2D* cut = NewTestObject<Texture2D>();
    EXPECT_TRUE(LoadImageIntoTexture(*cut, jpeg.data(), jpeg.size() / 2, false, false));
}

typedef TextureTest PngEncoding;

TEST_F(PngEncoding, PassesPngcheckAndReadsBackInPIL)
{
    const int w = 5, h = 3;
    std::vector<uint8_t> pixels(size_t(w * h * 4));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 29 + 7);
    ImageReference image(w, h, w * 4, 4, pixels.data());
    const std::string path = Temp("encoded.png");
    ASSERT_TRUE(EncodeImageToPngFile(image, path.c_str()));
    RunTool("pngcheck " + path);
    // PIL's rows start at the top: our row h - 1.
    const std::string dump = Temp("encoded.txt");
    // The command has its own redirection, so RunTool leaves its standard output alone; the dump
    // is the mode, then the bytes in row order.
    RunTool("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + path +
            "'); print(im.mode); print(' '.join(str(v) for p in im.getdata() for v in p))\" > " + dump);
    std::ifstream in(dump);
    std::string mode;
    in >> mode;
    EXPECT_EQ(mode, "RGBA");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x)
        {
            // Stays -1 once the dump runs out, which matches no byte.
            int v = -1;
            in >> v;
            EXPECT_EQ(v, pixels[size_t((h - 1 - y) * w * 4 + x)]) << x << "," << y;
        }

    // Alpha8 has alpha: converted to RGBA32 first (colour type 6).
    uint8_t alpha[4] = {1, 2, 3, 4};
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPng(ImageReference(2, 2, 2, 1, alpha), bytes));
    ASSERT_GT(bytes.size(), 26u);
    // Byte 25 is the colour type: 8 bytes of signature, 4 of chunk length, 4 of name, 4 each of
    // width and height, and 1 of bit depth come before it.
    EXPECT_EQ(bytes[25], 6);
    // RGB565 has none: colour type 2.
    uint16_t rgb565[4] = {};
    bytes.clear();
    ASSERT_TRUE(EncodeImageToPng(ImageReference(2, 2, 4, 7, rgb565), bytes));
    EXPECT_EQ(bytes[25], 2);

    // Our file decodes to the same pixels (as ARGB32).
    const std::vector<uint8_t> file = ReadFile(path);
    Texture2D* t = NewTestObject<Texture2D>();
    ASSERT_TRUE(LoadImageIntoTexture(*t, file.data(), file.size(), false, false));
    ImageReference view = t->GetImageReference(0, 0);
    // Saving and loading each turn the rows over, so row 0 is row 0 again; ARGB order puts
    // pixels[3] = 94 first and then pixels[0] = 7.
    EXPECT_EQ(view.GetRowPtr(0)[0], pixels[3]);
    EXPECT_EQ(view.GetRowPtr(0)[1], pixels[0]);
}
