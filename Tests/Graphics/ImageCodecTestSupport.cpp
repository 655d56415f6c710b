/*
 * Makes PNG and JPEG files in memory with libpng and libjpeg, and decodes JPEGs with libjpeg alone
 * as a reference. The PNG writer streams libpng's output into a vector through a callback, while
 * the JPEG writer copies out a buffer that libjpeg fills. PNG writing and JPEG decoding turn
 * library errors into an empty vector or false by jumping back to a setjmp point. The remaining
 * code cuts files short, loads seed files and gives decoders a destination with a fixed answer.
 */
#include "Tests/Graphics/ImageCodecTestSupport.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <jpeglib.h>
#include <png.h>

namespace
{
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A vector has nothing to flush, but with a null callback libpng would fall back to its default
// flush, which treats the io pointer as a FILE.
void NoFlush(png_structp)
{
}
} // namespace

std::vector<uint8_t> WriteTestPNG(const PNGDescription& description)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, png_uint_32(description.width), png_uint_32(description.height), description.bitDepth,
                 description.colourType, description.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Takes whole triples only: 7 bytes give two entries and the last byte is dropped.
    for (size_t i = 0; i + 2 < description.palette.size(); i += 3)
        palette.push_back({description.palette[i], description.palette[i + 1], description.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!description.transparency.empty())
        png_set_tRNS(png, info, description.transparency.data(), int(description.transparency.size()), nullptr);
    if (description.gamma > 0.0)
        png_set_gAMA(png, info, description.gamma);
    png_write_info(png, info);
    // Adam7 needs 7 passes and a plain image 1. Each pass is handed every full row, and libpng
    // picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (const std::vector<uint8_t>& row : description.rows)
            png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace
{
struct TestJPEGError
{
    // Must stay the first member, because TestJPEGExit casts libjpeg's pointer to it back to the
    // whole struct.
    jpeg_error_mgr base;
    jmp_buf jump;
};

void TestJPEGExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<TestJPEGError*>(info->err)->jump, 1);
}
} // namespace

std::vector<uint8_t> WriteTestJPEG(int width, int height, int components, bool progressive,
                                   const std::vector<uint8_t>& pixels)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    // Set before jpeg_set_defaults, which derives the file's colour space and sampling from it.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t(width) * size_t(components);
    while (info.next_scanline < info.image_height)
    {
        // libjpeg's row type is not const, though the writer only reads it. With width 4 and 3
        // components a row is 12 bytes, so scanline 2 starts at byte 24; jpeg_write_scanlines
        // advances next_scanline.
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[info.next_scanline * rowBytes]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The size is final only after jpeg_finish_compress. The buffer comes from malloc and belongs
    // to the caller, hence the copy and the free.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

namespace
{
// The decoder and error structs live in the caller's frame, so their contents stay defined after a
// longjmp back into this function. A truncated scan is only a warning to libjpeg, so it can still
// return true.
bool PlainDecode(jpeg_decompress_struct* info, TestJPEGError* error, const std::vector<uint8_t>& file, int& width,
                 int& height, int& components, std::vector<uint8_t>& pixels)
{
    // The error manager goes in before jpeg_create_decompress, which can itself report an error.
    info->err = jpeg_std_error(&error->base);
    error->base.error_exit = TestJPEGExit;
    if (setjmp(error->jump))
    {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    jpeg_mem_src(info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(info, TRUE);
    jpeg_start_decompress(info);
    // The output sizes are settled by jpeg_start_decompress. An error in a later scanline leaves
    // them, and the rows read so far, in the caller's variables.
    width = int(info->output_width);
    height = int(info->output_height);
    components = info->output_components;
    const size_t rowBytes = size_t(width) * size_t(components);
    pixels.assign(rowBytes * size_t(height), 0);
    while (info->output_scanline < info->output_height)
    {
        JSAMPROW row = &pixels[info->output_scanline * rowBytes];
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    return true;
}
} // namespace

bool PlainJPEGDecode(const std::vector<uint8_t>& file, int& width, int& height, int& components,
                     std::vector<uint8_t>& pixels)
{
    jpeg_decompress_struct info;
    TestJPEGError error;
    std::memset(&info, 0, sizeof(info));
    return PlainDecode(&info, &error, file, width, height, components, pixels);
}

// count must not exceed bytes.size(); 0 gives an empty vector.
std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, size_t count)
{
    std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(count));
    copy.shrink_to_fit();
    return copy;
}

// The level is handed over even when the answer is a refusal, and the requested format is ignored.
bool FixedLevelDestination::PrepareLevel(int width, int height, TextureFormat, ImageReference& level)
{
    ++asked;
    askedWidth = width;
    askedHeight = height;
    level = m_Level;
    return m_Accept;
}

std::vector<uint8_t> ReadSeed(const char* name)
{
    std::ifstream file(std::string("Fuzz/Seeds/Images/") + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
