/*
 * Checks the image resampler against an independent numpy implementation run as a child process.
 * Synthetic samples go both to ResampleImagePixels and, through a text file, to the reference
 * script, whose printed numbers are then compared sample by sample within a small tolerance.
 * Further tests cover arguments that must be refused and the filter pair that BlitImage uses in
 * mode 3. Running the suite needs Python with numpy and a writable temporary folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageResampler.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_TEXTURE_TEST_DIR;

namespace
{
struct Case
{
    // Filter numbers for the horizontal and vertical pass, then source size, destination size and
    // samples per pixel.
    int filterH, filterV, sw, sh, dw, dh, channels;
    bool isFloat, sRGB;
    // Index of the alpha channel within a pixel, or -1 when there is none.
    int alpha;
};

// Runs the numpy reference on `source` and returns its destination samples.
std::vector<double> Reference(const Case& c, const std::vector<double>& source)
{
    // One file per process: other runs of this suite may share the folder.
    const std::string input = testing::TempDir() + "resample_input_" + std::to_string(getpid()) + ".txt";
    FILE* f = std::fopen(input.c_str(), "w");
    EXPECT_NE(f, nullptr);
    // The header order is a contract with the script: ten integers on the first line, then one
    // sample per line.
    std::fprintf(f, "%d %d %d %d %d %d %d %d %d %d\n", c.filterH, c.filterV, c.sw, c.sh, c.dw, c.dh, c.channels,
                 c.isFloat ? 1 : 0, c.sRGB ? 1 : 0, c.alpha);
    // Nine significant digits are enough to restore any 32-bit float exactly, so the reference
    // starts from the samples the resampler saw.
    for (double v : source)
        std::fprintf(f, "%.9g\n", v);
    std::fclose(f);
    const std::string command = std::string("/usr/bin/python3 ") + ZZ_TEXTURE_TEST_DIR + "/resample_reference.py < " + input;
    // The script takes the file as standard input and its standard output is read through the
    // pipe. Reading stops at the end or at the first text that is not a number.
    FILE* p = popen(command.c_str(), "r");
    EXPECT_NE(p, nullptr);
    std::vector<double> out;
    double v;
    while (std::fscanf(p, "%lf", &v) == 1)
        out.push_back(v);
    // pclose waits for the child and returns its status, so a missing interpreter or module shows
    // here. Only afterwards is the input file removed, as the child reads from it.
    EXPECT_EQ(pclose(p), 0) << "the reference needs Debian python3 with python3-numpy";
    std::remove(input.c_str());
    return out;
}
} // namespace

TEST(ImageResampler, MatchesSeparableReference)
{
    // The rows mix enlarging and shrinking, partly within one case: 12x2 to 5x6 shrinks across and
    // grows down. They also use different filters per axis, alpha first or last, sRGB, and a
    // reduction to a single pixel.
    const Case cases[] = {
        {1, 1, 8, 6, 3, 4, 1, false, false, 0},  {2, 2, 5, 5, 9, 3, 3, false, false, -1},
        {3, 3, 7, 4, 3, 9, 4, false, false, 3},  {4, 4, 6, 6, 11, 2, 2, true, false, -1},
        {5, 5, 9, 7, 4, 3, 4, false, true, 3},   {6, 6, 10, 3, 3, 2, 3, true, false, -1},
        {5, 3, 12, 2, 5, 6, 4, false, false, 0}, {6, 4, 4, 4, 1, 1, 1, true, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "filters " << c.filterH << "/" << c.filterV << " " << c.sw << "x" << c.sh
                                        << " -> " << c.dw << "x" << c.dh);
        const int n = c.sw * c.sh * c.channels;
        std::vector<double> source(static_cast<size_t>(n));
        // Float samples swing between -2 and 2, so clamping to 0 to 1 would be noticed. Byte
        // samples jump around: i = 10 gives (370 + 2 * 91) % 256 = 40.
        for (int i = 0; i < n; ++i)
            source[size_t(i)] = c.isFloat ? std::sin(i * 0.7) * 2.0 : double((i * 37 + (i / 5) * 91) % 256);
        std::vector<uint8_t> src8(static_cast<size_t>(n)), dst8(static_cast<size_t>(c.dw * c.dh * c.channels));
        std::vector<float> srcF(static_cast<size_t>(n)), dstF(dst8.size());
        for (int i = 0; i < n; ++i)
        {
            // Float cases store 0 here because converting a value such as -1.9 to an unsigned type
            // is undefined.
            src8[size_t(i)] = c.isFloat ? uint8_t(0) : uint8_t(source[size_t(i)]);
            srcF[size_t(i)] = float(source[size_t(i)]);
        }
        const int elem = c.isFloat ? kResampleFloat32 : kResampleUInt8;
        const int bytes = c.isFloat ? 4 : 1;
        const void* src = c.isFloat ? static_cast<const void*>(srcF.data()) : src8.data();
        void* dst = c.isFloat ? static_cast<void*>(dstF.data()) : dst8.data();
        ASSERT_EQ(ResampleImagePixels(src, c.sw, c.sh, c.sw * c.channels * bytes, dst, c.dw, c.dh,
                                      c.dw * c.channels * bytes, elem, c.channels, c.alpha, 1, 1, 1, c.filterH,
                                      c.filterV, c.sRGB ? 1 : 0, nullptr),
                  1);
        const std::vector<double> expected = Reference(c, source);
        // The sizes must agree before the loop indexes both arrays; a script that stopped early
        // fails here.
        ASSERT_EQ(expected.size(), dst8.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            // Float results may differ by 1e-4, byte results by one step, which leaves room for
            // different rounding of intermediate values.
            if (c.isFloat)
                EXPECT_NEAR(dstF[i], expected[i], 1e-4) << i;
            else
                EXPECT_NEAR(double(dst8[i]), expected[i], 1.0) << i;
        }
    }
}

TEST(ImageResampler, Refusals)
{
    uint8_t a[16] = {}, b[16] = {};
    // Each call alters one argument of an otherwise acceptable one: channel counts of -1 and 65,
    // filter number 7, and an alpha index of 1 where channel 0 is the only one.
    EXPECT_EQ(ResampleImagePixels(a, 2, 2, 2, b, 1, 1, 1, 0, -1, -1, 1, 1, 1, 3, 3, 0, nullptr), 0);
    EXPECT_EQ(ResampleImagePixels(a, 2, 2, 2, b, 1, 1, 1, 0, 65, -1, 1, 1, 1, 3, 3, 0, nullptr), 0);
    EXPECT_EQ(ResampleImagePixels(a, 2, 2, 2, b, 1, 1, 1, 0, 1, -1, 1, 1, 1, 7, 3, 0, nullptr), 0);
    EXPECT_EQ(ResampleImagePixels(a, 2, 2, 2, b, 1, 1, 1, 0, 1, 1, 1, 1, 1, 3, 3, 0, nullptr), 0);
    // A failed scratch allocation refuses too.
    ResampleAllocator failing = {[](size_t, void*) -> void* { return nullptr; }, [](void*, void*) {}, nullptr};
    // The arguments are valid this time, so the 0 can only come from the allocator returning null.
    EXPECT_EQ(ResampleImagePixels(a, 2, 2, 2, b, 1, 1, 1, 0, 1, -1, 1, 1, 1, 3, 3, 0, &failing), 0);
}

TEST(ImageResampler, Mode3UsesTheFormatsFilters)
{
    // RGB24 5x5 -> 3x7: resampled in RGB24, Mitchell across, B-spline down.
    const Case c = {5, 3, 5, 5, 3, 7, 3, false, false, -1};
    std::vector<double> source(75);
    std::vector<uint8_t> src(75), dst(63);
    for (int i = 0; i < 75; ++i)
        src[size_t(i)] = uint8_t(source[size_t(i)] = (i * 53) % 256);
    // Row pitches are tightly packed, 5 * 3 = 15 and 3 * 3 = 9 bytes, matching the reference,
    // which has no notion of padding.
    ImageReference s(5, 5, 15, 3, src.data()), d(3, 7, 9, 3, dst.data());
    d.BlitImage(s, 3);
    const std::vector<double> expected = Reference(c, source);
    ASSERT_EQ(expected.size(), dst.size());
    for (size_t i = 0; i < dst.size(); ++i)
        EXPECT_NEAR(double(dst[i]), expected[i], 1.0) << i;
}
