// PNG decoding and encoding over libpng. Library errors come back through
// libpng's jump buffer: the functions that call setjmp own no object with a
// destructor, and no C++ exception crosses a libpng call.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecodeDestination.h"
#include "Runtime/Utilities/FileUtilities.h"

#include <climits>
#include <cstring>
#include <new>

#include <png.h>

namespace
{
constexpr size_t kSignatureBytes = 8;
constexpr size_t kEncodeReserveBytes = 4096;
// Display exponent the decoder corrects files with a gamma chunk for.
constexpr double kScreenGamma = 2.0;

struct PNGMemorySource
{
    const uint8_t* cursor;
    size_t left;
};

// A read function cannot report a short read: a request past the end of the
// data is a library error, as with libpng's own file reader.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PNGMemorySource*>(png_get_io_ptr(png));
    if (length > source->left)
        png_error(png, "Read Error");
    std::memcpy(out, source->cursor, length);
    source->cursor += length;
    source->left -= length;
}

void IgnoreWarning(png_structp, png_const_charp)
{
}

void AppendToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    auto* buffer = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool appended = true;
    try
    {
        buffer->insert(buffer->end(), data, data + length);
    }
    catch (const std::bad_alloc&)
    {
        appended = false;
    }
    if (!appended)
        png_error(png, "Write Error");
}

void FlushNothing(png_structp)
{
}

// Sets up the transformations that turn every colour type into 8-bit bytes
// A, R, G, B, in the order the decoder has always used.
void SetUpARGBOutput(png_structp png, png_infop info, int bitDepth, int colourType)
{
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE || (grey && bitDepth < 8) || png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_swap_alpha(png);
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    double fileGamma;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, kScreenGamma, fileGamma);
}

bool IsExactLevel(const ImageReference& level, int width, int height, TextureFormat format)
{
    return level.IsValid() && level.GetWidth() == width && level.GetHeight() == height && level.GetFormat() == format &&
           int64_t(level.GetRowBytes()) >= int64_t(width) * GetBytesFromTextureFormat(format);
}

// Runs under the jump buffer set by DecodePNGImage.
bool ReadPNG(png_structp png, png_infop info, ImageDecodeDestination& destination)
{
    png_read_info(png, info);
    png_uint_32 width, height;
    int bitDepth, colourType, interlace;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    SetUpARGBOutput(png, info, bitDepth, colourType);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (width > INT_MAX || height > INT_MAX || png_get_rowbytes(png, info) != size_t(width) * 4)
        return false;
    const int imageWidth = int(width);
    const int imageHeight = int(height);
    ImageReference level;
    if (!destination.PrepareLevel(imageWidth, imageHeight, kTexFormatARGB32, level) ||
        !IsExactLevel(level, imageWidth, imageHeight, kTexFormatARGB32))
        return false;

    // PNG rows come top first; the picture is stored bottom row first.
    for (int pass = 0; pass < passes; ++pass)
        for (int row = 0; row < imageHeight; ++row)
            png_read_row(png, level.GetRowPtr(imageHeight - 1 - row), nullptr);
    png_read_end(png, info);
    return true;
}

// Runs under the jump buffer set by EncodePNG.
void WritePNG(png_structp png, png_infop info, const ImageReference& image, bool withAlpha)
{
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(image.GetWidth()), png_uint_32(image.GetHeight()), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = image.GetHeight() - 1; row >= 0; --row)
        png_write_row(png, image.GetRowPtr(row));
    png_write_end(png, info);
}

bool EncodePNG(const ImageReference& image, bool withAlpha, std::vector<uint8_t>& buffer)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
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
        return false;
    }
    png_set_write_fn(png, &buffer, AppendToBuffer, FlushNothing);
    WritePNG(png, info, image, withAlpha);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool HasPNGSignature(const void* data, size_t size)
{
    return data != nullptr && size >= kSignatureBytes &&
           png_sig_cmp(static_cast<png_const_bytep>(data), 0, kSignatureBytes) == 0;
}

bool DecodePNGImage(const void* data, size_t size, ImageDecodeDestination& destination)
{
    if (!HasPNGSignature(data, size))
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PNGMemorySource source = {static_cast<const uint8_t*>(data), size};
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    const png_uint_32 limit = png_uint_32(GetImageDecodeSizeLimit());
    png_set_user_limits(png, limit, limit);
    const bool decoded = ReadPNG(png, info, destination);
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded;
}

bool ConvertImageToPNGBuffer(const ImageReference& image, std::vector<uint8_t>& buffer)
{
    // A source without pixels, or one the converter cannot read (floating
    // point), would leave the encoded rows uninitialised.
    const BlitterPixelFormat layout = GetBlitterPixelFormat(image.GetFormat());
    if (!image.IsValid() || layout.bitsPerPixel == 0 || layout.isFloat)
        return false;
    const bool withAlpha = image.GetFormat() != kTexFormatRGB24 && image.GetFormat() != kTexFormatRGB565;
    Image converted(image.GetWidth(), image.GetHeight(), withAlpha ? kTexFormatRGBA32 : kTexFormatRGB24);
    if (!converted.IsValid())
        return false;
    converted.BlitImage(image, BlitCopy);
    buffer.reserve(kEncodeReserveBytes);
    return EncodePNG(converted, withAlpha, buffer) && !buffer.empty();
}

bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path)
{
    std::vector<uint8_t> buffer;
    if (!ConvertImageToPNGBuffer(image, buffer))
        return false;
    return WriteBytesToFile(buffer.data(), buffer.size(), path);
}
