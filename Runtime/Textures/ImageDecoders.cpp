/*
 * Turns PNG and JPEG bytes into texture pixels and image pixels into PNG bytes. A decoder pulls
 * input through a read callback in two steps: ReadHeader finds the size, then Decode writes rows
 * into memory the caller has sized to match, so a texture can be allocated between them. libpng
 * and libjpeg report errors by long jump, so functions that drive them set a jump target first and
 * free their state there. Texture rows are stored bottom row first, which is why loading flips the
 * image and encoding walks the rows backwards. Input that can't be decoded is replaced by a small
 * placeholder picture.
 */
#include "Runtime/Textures/ImageDecoders.h"

// Sections: memory source; PNG decoder; JPEG decoder; loading into a
// texture; PNG encoding.

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

// ---- memory source ----

size_t ImageDecoder::ReadMemory(void* user, void* destination, size_t bytes)
{
    ImageDecoder& self = *static_cast<ImageDecoder*>(user);
    const size_t n = std::min(bytes, self.m_MemoryRemaining);
    // memcpy must not be given a null pointer even for zero bytes, and the source is null when
    // SetMemorySource was given null.
    if (n != 0)
        std::memcpy(destination, self.m_MemoryBytes, n);
    self.m_MemoryBytes += n;
    self.m_MemoryRemaining -= n;
    return n;
}

// The bytes are not copied, so they must outlive the decoding. Null bytes count as length 0
// whatever length says.
void ImageDecoder::SetMemorySource(const uint8_t* bytes, size_t length)
{
    m_MemoryBytes = bytes;
    m_MemoryRemaining = bytes != nullptr ? length : 0;
    SetSource(&ReadMemory, this);
}

// ---- PNG decoder ----

namespace
{
// libpng has no notion of a partial read, so a short count is turned into an error that jumps to
// the active setjmp.
void PngReadCallback(png_structp png, png_bytep destination, png_size_t bytes)
{
    ImageDecoder* decoder = static_cast<ImageDecoder*>(png_get_io_ptr(png));
    if (decoder->ReadSource(destination, bytes) < bytes)
        png_error(png, "Read Error");
}

// libpng requires that an error handler never returns. The jump lands in the latest setjmp on this
// png struct and skips everything between, so code below that point must not rely on destructors
// for cleanup. The message is dropped.
void PngErrorCallback(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarningCallback(png_structp, png_const_charp) {}
} // namespace

PngDecoder::~PngDecoder()
{
    Destroy();
}

// Can be called repeatedly, since both pointers are cleared. The info struct may be missing when
// its creation failed, and then only the read struct is freed.
void PngDecoder::Destroy()
{
    if (m_Png != nullptr)
    {
        png_structp png = static_cast<png_structp>(m_Png);
        png_infop info = static_cast<png_infop>(m_Info);
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
    m_Png = nullptr;
    m_Info = nullptr;
}

// Leaves the read struct open just after the header chunks, where Decode picks it up. The pointers
// go into members before setjmp, so that Destroy can find them after a jump.
void PngDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngErrorCallback, &PngWarningCallback);
    if (png == nullptr)
    {
        Fail();
        return;
    }
    m_Png = png;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        Destroy();
        Fail();
        return;
    }
    m_Info = info;
    if (setjmp(png_jmpbuf(png)))
    {
        Destroy();
        Fail();
        return;
    }
    png_set_read_fn(png, this, &PngReadCallback);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    m_Width = width;
    m_Height = height;
}

// Writes four bytes a pixel: format 4 as RGBA, 5 as ARGB and 14 as BGRA; other formats fail. Size
// checks use the libpng row size, so the destination must hold m_Height rows of rowBytes each.
void PngDecoder::Decode(uint8_t* destination, int rowBytes, bool flip, int format)
{
    if (m_Failed || m_Png == nullptr)
        return;
    if (destination == nullptr || (format != 4 && format != 5 && format != 14))
    {
        Destroy();
        Fail();
        return;
    }
    png_structp png = static_cast<png_structp>(m_Png);
    png_infop info = static_cast<png_infop>(m_Info);
    png_bytep* rows = nullptr;
    // Volatile: read after the long jump.
    png_bytep* volatile rowsHeld = nullptr;
    // The target set in ReadHeader belongs to a frame that has returned, so it has to be set again
    // before any libpng call that can fail.
    if (setjmp(png_jmpbuf(png)))
    {
        if (rowsHeld != nullptr)
            ZZ_FREE(kMemNewDelete, rowsHeld);
        Destroy();
        Fail();
        return;
    }
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    // This looks at the file's colour type only. A palette or tRNS image counts as having no alpha
    // here, yet gains real alpha from the expansion below; libpng then skips the filler, as it
    // only fills rows without alpha.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (format == 14)
    {
        png_set_bgr(png);
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    else if (format == 5)
    {
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        // Moves real alpha from last to first. Opaque rows already have their 0xFF in front from
        // the filler and are not swapped.
        png_set_swap_alpha(png);
    }
    else if (!hasAlpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_strip_16(png);
    png_set_packing(png);
    // Without strict checking, chunks with a bad checksum are used as if they were good. This
    // applies to chunks read from here on, not to the header already parsed.
    if (!m_StrictCRC)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    // Palette indices become RGB, small gray samples become 8 bits, and tRNS transparency becomes
    // an alpha channel.
    if (colorType == PNG_COLOR_TYPE_PALETTE || (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) ||
        png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0.0;
    // Only files that carry a gAMA chunk are corrected. A file gamma of 0.5 multiplies with 2.0 to
    // 1.0 and leaves samples unchanged.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    // Gives 7 passes for an interlaced file and 1 otherwise. It must come before
    // png_read_update_info, which fixes the output row layout from the transforms requested so
    // far.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The transforms must give four bytes a pixel, as the destination has.
    if (png_get_rowbytes(png, info) > size_t(rowBytes) || png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row size");
    rows = static_cast<png_bytep*>(ZZ_MALLOC(kMemNewDelete, sizeof(png_bytep) * std::max<size_t>(height, 1)));
    rowsHeld = rows;
    // With flip and a height of 4, file row 0 goes to destination row 3 and file row 3 to row 0.
    for (png_uint_32 i = 0; i < height; ++i)
        rows[i] = destination + size_t(flip ? height - 1 - i : i) * size_t(rowBytes);
    // Each pass fills in more pixels of the same rows, so the pointers must stay the same for all
    // passes.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, height);
    // Cleared before the free because png_read_end can still jump, and the handler would otherwise
    // free the table twice.
    rowsHeld = nullptr;
    ZZ_FREE(kMemNewDelete, rows);
    png_read_end(png, nullptr);
}

// ---- JPEG decoder ----

namespace
{
const size_t kJpegBufferSize = 65536;

// The base must stay the first member: JpegErrorExit receives a pointer to it and casts back to
// reach the jump buffer. JpegSource follows the same rule.
struct JpegErrorManager
{
    jpeg_error_mgr base;
    jmp_buf jump;
};

struct JpegSource
{
    jpeg_source_mgr base;
    ImageDecoder* decoder;
    // The two extra bytes leave room for the end marker. A short read of 65535 bytes puts it at
    // indexes 65535 and 65536.
    JOCTET buffer[kJpegBufferSize + 2];
};

// libjpeg requires that error_exit doesn't return. The message is formatted before the jump, as
// the handler destroys the state it comes from.
void JpegErrorExit(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    std::fprintf(stderr, "%s\n", message);
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

// Never suspends: it returns TRUE even at the end of the data, where the made-up marker lets
// libjpeg finish a truncated image instead of waiting for more.
boolean JpegFillBuffer(j_decompress_ptr info)
{
    JpegSource* src = reinterpret_cast<JpegSource*>(info->src);
    size_t n = src->decoder->ReadSource(src->buffer, kJpegBufferSize);
    if (n < kJpegBufferSize)
    {
        // A short read ends the stream with an end-of-image marker.
        src->buffer[n] = 0xFF;
        src->buffer[n + 1] = JPEG_EOI;
        n += 2;
    }
    src->base.next_input_byte = src->buffer;
    src->base.bytes_in_buffer = n;
    return TRUE;
}

// Skips may exceed the buffer. With 65536 bytes buffered and a count of 70000, it refills and then
// skips 4464 more. The loop ends even past the end of the data, since every refill supplies at
// least two bytes.
void JpegSkipInput(j_decompress_ptr info, long count)
{
    JpegSource* src = reinterpret_cast<JpegSource*>(info->src);
    while (count > long(src->base.bytes_in_buffer))
    {
        count -= long(src->base.bytes_in_buffer);
        JpegFillBuffer(info);
    }
    if (count > 0)
    {
        src->base.next_input_byte += count;
        src->base.bytes_in_buffer -= size_t(count);
    }
}
} // namespace

struct JpegDecoder::State
{
    jpeg_decompress_struct info;
    JpegErrorManager error;
    // Set only once jpeg_CreateDecompress has returned, so that Destroy doesn't tear down a
    // half-built struct if creation itself fails.
    bool created = false;
};

JpegDecoder::~JpegDecoder()
{
    Destroy();
}

void JpegDecoder::Destroy()
{
    if (m_State == nullptr)
        return;
    if (m_State->created)
        jpeg_destroy_decompress(&m_State->info);
    DeleteObjectWithLabel(m_State, kMemNewDelete);
    m_State = nullptr;
}

// Leaves the decompressor waiting after the header, with its state in m_State for Decode. The
// error manager is hooked up first because even creation can report an error.
void JpegDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    m_State = NewWithLabel<State>(kMemNewDelete);
    std::memset(&m_State->info, 0, sizeof(m_State->info));
    std::memset(&m_State->error, 0, sizeof(m_State->error));
    State* state = m_State;
    state->info.err = jpeg_std_error(&state->error.base);
    state->error.base.error_exit = &JpegErrorExit;
    state->error.base.output_message = &JpegOutputMessage;
    if (setjmp(state->error.jump))
    {
        Destroy();
        Fail();
        return;
    }
    jpeg_CreateDecompress(&state->info, JPEG_LIB_VERSION, sizeof(state->info));
    state->created = true;
    // Comes from libjpeg's permanent pool, so jpeg_destroy_decompress frees it and nothing here
    // deletes it. No constructor runs, so the fields must be filled in by hand.
    JpegSource* src = static_cast<JpegSource*>((*state->info.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&state->info), JPOOL_PERMANENT, sizeof(JpegSource)));
    src->decoder = this;
    src->base.init_source = &JpegInitSource;
    src->base.fill_input_buffer = &JpegFillBuffer;
    src->base.skip_input_data = &JpegSkipInput;
    src->base.resync_to_restart = &jpeg_resync_to_restart;
    src->base.term_source = &JpegTermSource;
    state->info.src = &src->base;
    // The first fill is done here because JpegInitSource does nothing; without it the buffer
    // pointer and count would be unset when parsing starts.
    JpegFillBuffer(&state->info);
    if (jpeg_read_header(&state->info, TRUE) != JPEG_HEADER_OK || state->info.image_height == 0)
    {
        Destroy();
        Fail();
        return;
    }
    m_Width = state->info.image_width;
    m_Height = state->info.image_height;
}

// Works once per header: the state is destroyed at the end, and a later call returns without
// writing or marking a failure. Unlike the PNG path it also accepts the 3-byte formats 3 and 8.
void JpegDecoder::Decode(uint8_t* destination, int rowBytes, bool flip, int format)
{
    if (m_Failed || m_State == nullptr)
        return;
    J_COLOR_SPACE space;
    int bytes;
    switch (format)
    {
    case 3:
        space = JCS_RGB;
        bytes = 3;
        break;
    case 4:
        space = JCS_EXT_RGBA;
        bytes = 4;
        break;
    case 5:
        space = JCS_EXT_ARGB;
        bytes = 4;
        break;
    case 8:
        space = JCS_EXT_BGR;
        bytes = 3;
        break;
    case 14:
        space = JCS_EXT_BGRA;
        bytes = 4;
        break;
    default:
        Destroy();
        Fail();
        return;
    }
    State* state = m_State;
    // A row may be longer than the pixels but not shorter. A 100 pixel wide image needs 300 bytes
    // for RGB and 400 with alpha.
    if (destination == nullptr || size_t(rowBytes) < size_t(m_Width) * bytes)
    {
        Destroy();
        Fail();
        return;
    }
    if (setjmp(state->error.jump))
    {
        Destroy();
        Fail();
        return;
    }
    // Must be set after the header is read, which resets it to a default, and before decompression
    // starts, which picks the converter.
    state->info.out_color_space = space;
    jpeg_start_decompress(&state->info);
    const uint32_t height = std::min<uint32_t>(state->info.output_height, m_Height);
    while (state->info.output_scanline < height)
    {
        const uint32_t line = state->info.output_scanline;
        JSAMPROW row = destination + size_t(flip ? height - 1 - line : line) * size_t(rowBytes);
        jpeg_read_scanlines(&state->info, &row, 1);
    }
    jpeg_finish_decompress(&state->info);
    Destroy();
}

// ---- loading into a texture ----

namespace
{
// Rows as stored, row 0 first ('R' red, '.' white).
const char* const kPlaceholderRows[8] = {"...RR...", "...RR...", "........", "...RR...",
                                         "....RR..", ".RR..RR.", ".RR..RR.", "..RRRR.."};

// Keeps the existing storage when size and format already match; otherwise the texture is set up
// again, with mipmaps if it had them. The new pixels are left uninitialized because decoding
// overwrites the top level.
bool PrepareTextureForDecode(Texture2D& texture, int format, int width, int height, ImageReference& view)
{
    const bool mips = (texture.GetCreationFlags() & Texture2D::kMipmapMask) != 0 || texture.HasMipMap();
    SharedTextureData* data = texture.GetTextureData();
    const bool sameSize =
        data != nullptr && data->GetData() != nullptr && data->GetWidth() == width && data->GetHeight() == height;
    if (!sameSize || data->GetFormat() != format)
        if (!texture.InitTexture(width, height, format,
                                 (mips ? uint32_t(Texture2D::kMipmapMask) : 0u) | Texture2D::kNoInitializeMask, 1, -1,
                                 0))
            return false;
    view = texture.GetImageReference(0, 0);
    return view.HasData();
}

// Relies on the header having been parsed by the time SetMemorySource returns. The size limit is
// checked before any texture allocation. A failure in Decode comes after the texture was set up,
// so the caller must then replace its contents.
template <class Decoder> bool TryDecode(Texture2D& texture, const uint8_t* bytes, size_t length, int defaultFormat)
{
    Decoder decoder;
    decoder.SetMemorySource(bytes, length);
    if (decoder.IsFailed() || decoder.GetWidth() == 0 || decoder.GetHeight() == 0 || decoder.GetWidth() > 16384 ||
        decoder.GetHeight() > 16384)
        return false;
    ImageReference view;
    if (!PrepareTextureForDecode(texture, defaultFormat, int(decoder.GetWidth()), int(decoder.GetHeight()), view))
        return false;
    // The format is taken from the view, so the decoder writes the layout the texture really has.
    decoder.Decode(view.GetImageData(), view.GetRowBytes(), true, view.GetFormat());
    return !decoder.IsFailed();
}
} // namespace

// A true result does not mean the bytes were decoded: empty, unknown or broken input leaves the 8
// by 8 placeholder and still carries on to the end.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t length, bool compress, bool markNonReadable)
{
    // There is no DXT compressor: a request to compress decodes uncompressed.
    (void)compress;
    texture.UnshareTextureData();
    bool decoded = false;
    if (bytes != nullptr && length > 0)
    {
        // Only the first byte picks the decoder: 0xFF starts a JPEG marker and 0x89 the PNG
        // signature. The library checks the rest.
        if (bytes[0] == 0xFF)
            decoded = TryDecode<JpegDecoder>(texture, bytes, length, kTexFormatRGB24);
        else if (bytes[0] == 0x89)
            decoded = TryDecode<PngDecoder>(texture, bytes, length, kTexFormatARGB32);
    }
    if (!decoded)
    {
        if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1, -1, 0))
            return false;
        ImageReference view = texture.GetImageReference(0, 0);
        if (view.HasData())
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                {
                    uint8_t* p = view.GetRowPtr(y) + x * 3;
                    const bool red = kPlaceholderRows[y][x] == 'R';
                    p[0] = 255;
                    p[1] = red ? 0 : 255;
                    p[2] = red ? 0 : 255;
                }
    }
    const int format = texture.GetTextureFormat();
    if (format >= 10 && format <= 12)
        return false;
    if (markNonReadable)
    {
        texture.SetIsReadable(false);
        texture.SetNotReloadable(true);
    }
    return true;
}

bool LoadImageIntoTextureAndUpload(Texture2D& texture, const uint8_t* bytes, size_t length, bool compress,
                                   bool markNonReadable)
{
    if (!LoadImageIntoTexture(texture, bytes, length, compress, markNonReadable))
        return false;
    const int format = texture.GetTextureFormat();
    if (format >= 10 && format <= 12)
        texture.UpdateImageData();
    else
        texture.UpdateImageDataWithMipMaps();
    return true;
}

// ---- PNG encoding ----

namespace
{
// Appends after whatever the array already holds. Growth is by half, or straight to the needed
// size if larger: from a capacity of 4096, needing 4200 reserves 6144, while needing 10000
// reserves 10000.
void PngAppend(png_structp png, png_bytep data, png_size_t length)
{
    dynamic_array<uint8_t>& out = *static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png));
    const size_t needed = out.size() + length;
    if (needed > out.capacity())
        out.reserve(std::max(needed, size_t(double(out.capacity()) * 1.5)));
    const size_t at = out.size();
    out.resize_uninitialized(needed);
    std::memcpy(out.data() + at, data, length);
}

void PngFlush(png_structp) {}

// Expects RGBA32 or RGB24 pixels, since anything other than RGBA32 is written as 3-byte RGB.
// EncodeImageToPng converts beforehand.
bool WritePng(const ImageReference& image, dynamic_array<uint8_t>& output)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngErrorCallback, &PngWarningCallback);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return !output.empty();
    }
    png_set_write_fn(png, &output, &PngAppend, &PngFlush);
    // Level 1 favours speed over file size.
    png_set_compression_level(png, 1);
    const bool rgba = image.GetFormat() == kTexFormatRGBA32;
    png_set_IHDR(png, info, png_uint_32(image.GetWidth()), png_uint_32(image.GetHeight()), 8,
                 rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores the top row first, while the image holds it last.
    for (int y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetRowPtr(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !output.empty();
}
} // namespace

// Output is appended to, so pass an empty array to get just the PNG. Images already in the target
// format skip the temporary copy.
bool EncodeImageToPng(const ImageReference& image, dynamic_array<uint8_t>& output)
{
    if (!image.HasData())
        return false;
    const int target = HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24;
    output.reserve(4096);
    if (image.GetFormat() == target)
        return WritePng(image, output);
    Image converted;
    converted.Reset(image.GetWidth(), image.GetHeight(), target, true);
    converted.BlitImage(image, 0);
    if (!converted.HasData())
        return false;
    return WritePng(converted, output);
}

// The image is encoded in full before the file is opened, so a failed encode leaves an existing
// file untouched.
bool EncodeImageToPngFile(const ImageReference& image, const char* path)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!EncodeImageToPng(image, bytes) || path == nullptr)
        return false;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // too, because buffered data may only fail to reach the disk at that point.
    return std::fclose(file) == 0 && ok;
}
