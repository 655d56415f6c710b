/*
 * Checks a rendered picture against a stored PNG, byte for byte, and explains a mismatch in the
 * returned assertion result. The public overloads lead to MatchesGoldenFile, which converts the
 * picture to RGBA and hands it to Compare; that decodes the golden through libpng, walks both
 * pictures in step and writes the evidence pictures on a failure. In update mode a failed
 * comparison goes on to GoldenFiles, which stages the same converted picture. Rows are held bottom
 * first throughout, so just the PNG reader and the reported position turn them over.
 */
#include "Tests/Support/GoldenImage.h"

#include "Tests/Support/GoldenFiles.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace GoldenImage
{
namespace
{
// The unread rest of a PNG held in memory, which ReadPNGBytes gets back through libpng's io
// pointer. It owns nothing, so the byte vector must outlive the read.
struct PNGBytes
{
    const uint8_t* cursor;
    size_t left;
};

void ReadPNGBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PNGBytes*>(png_get_io_ptr(png));
    // A file cut short ends here: png_error does not return but jumps to the setjmp in
    // ReadStoredPNG, so the copy never runs past the buffer.
    if (length > source->left)
        png_error(png, "Read Error");
    std::memcpy(out, source->cursor, length);
    source->cursor += length;
    source->left -= length;
}

// Replaces libpng's default handler, which prints warnings to stderr; decoding carries on
// afterwards.
void IgnorePNGWarning(png_structp, png_const_charp)
{
}

// Runs under the jump buffer set by ReadStoredPNG: every colour type becomes
// 8-bit R, G, B, A, with no colour correction, rows bottom first.
bool ReadStoredRows(png_structp png, png_infop info, Image& rgba)
{
    png_read_info(png, info);
    png_uint_32 width, height;
    int bitDepth, colourType, interlace;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Scales the samples to the full range, so a 1-bit white becomes 255 and not 1.
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Adds alpha 255 only to rows that have no alpha by now; alpha from the file or from a tRNS
    // chunk is kept.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Gives 7 for an interlaced file and 1 otherwise. It has to be asked before
    // png_read_update_info fixes the row layout.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // png_read_row writes this many bytes into each row below, so anything but four bytes a pixel
    // must stop here.
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return false;
    rgba = Image(int(width), int(height), kTexFormatRGBA32);
    if (!rgba.IsValid())
        return false;
    // PNG stores the top row first: with height 3, file rows 0, 1, 2 go to image rows 2, 1, 0.
    // Later interlace passes add pixels to what earlier ones left, so each pass must be given the
    // same row memory.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 row = 0; row < height; ++row)
            png_read_row(png, rgba.GetRowPtr(int(height - 1 - row)), nullptr);
    png_read_end(png, info);
    return true;
}

// The golden's pixels as stored in the file. The engine's decoder corrects a
// file that has a gamma chunk for the display, and image tools add such
// chunks when they save: a golden is compared as it was written, whatever
// colour chunks (gamma, sRGB, ICC profile) it carries.
bool ReadStoredPNG(const std::vector<uint8_t>& bytes, Image& rgba)
{
    // png_sig_cmp looks at eight bytes, so the size is tested first; an empty file ends here.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnorePNGWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PNGBytes source = {bytes.data(), bytes.size()};
    // Errors raised by libpng during the read come back here, and both structs are freed. The
    // picture may then be partly filled, so it counts only when the result is true.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, ReadPNGBytes);
    // Set before the header is read, so a damaged header that claims a huge size fails before a
    // picture is allocated for it.
    const png_uint_32 limit = png_uint_32(GetImageDecodeSizeLimit());
    png_set_user_limits(png, limit, limit);
    const bool read = ReadStoredRows(png, info, rgba);
    png_destroy_read_struct(&png, &info, nullptr);
    return read;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// The source converted to tightly packed RGBA.
Image ToRGBA(const ImageReference& source)
{
    Image rgba(source.GetWidth(), source.GetHeight(), kTexFormatRGBA32);
    rgba.BlitImage(source, BlitCopy);
    return rgba;
}

// Writes the picture, creating the folder; the path or an error text.
std::string Write(const ImageReference& image, const std::string& folder, const std::string& file)
{
    // A folder that already exists is no error. A failure becomes text in place of the path, so it
    // shows inside the comparison's message and does not hide the mismatch.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = (std::filesystem::path(folder) / file).string();
    if (error || !ConvertImageToPNGFile(image, path))
        return "(could not write " + path + ")";
    return path;
}
} // namespace

std::string GoldenPath(const std::string& area, const std::string& name)
{
    return GoldenFiles::GoldenPath(area, name, ".png");
}

std::string OutputFolder(const std::string& area)
{
    return GoldenFiles::OutputFolder(area);
}

testing::AssertionResult MatchesGolden(const std::string& area, const std::string& name, const ImageReference& actual)
{
    return MatchesGoldenFile(GoldenPath(area, name), OutputFolder(area), name, actual);
}

namespace
{
// Tells three failures apart in order: unreadable golden, other size, other pixels. Only the last
// writes a difference picture, as that needs two pictures of one size.
testing::AssertionResult Compare(const std::string& goldenPath, const std::string& folder, const std::string& name,
                                 const Image& actual)
{
    std::vector<uint8_t> bytes;
    Image golden;
    if (!ReadFile(goldenPath, bytes) || !ReadStoredPNG(bytes, golden))
        return testing::AssertionFailure()
               << "golden " << goldenPath << " is missing or not a PNG; actual picture written to "
               << Write(actual, folder, name + ".actual.png")
               << " (tools/update-goldens.sh makes goldens on purpose; none is written automatically)";
    if (golden.GetWidth() != actual.GetWidth() || golden.GetHeight() != actual.GetHeight())
        return testing::AssertionFailure()
               << "golden " << goldenPath << " is " << golden.GetWidth() << " x " << golden.GetHeight()
               << ", the actual picture " << actual.GetWidth() << " x " << actual.GetHeight()
               << "; actual picture written to " << Write(actual, folder, name + ".actual.png");

    const int width = actual.GetWidth();
    const int height = actual.GetHeight();
    Image difference(width, height, kTexFormatRGBA32);
    int differing = 0;
    int largest = 0;
    int firstX = -1;
    int firstY = -1;
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* a = actual.GetRowPtr(y);
        const uint8_t* g = golden.GetRowPtr(y);
        uint8_t* d = difference.GetRowPtr(y);
        for (int x = 0; x < width; ++x, a += 4, g += 4, d += 4)
        {
            // A pixel's distance is its worst channel, not the sum: 10, 20, 30, 255 against 10,
            // 25, 28, 255 gives 5.
            int pixelLargest = 0;
            for (int channel = 0; channel < 4; ++channel)
                pixelLargest = std::max(pixelLargest, std::abs(int(a[channel]) - int(g[channel])));
            if (pixelLargest == 0)
            {
                d[0] = uint8_t(a[0] / 4);
                d[1] = uint8_t(a[1] / 4);
                d[2] = uint8_t(a[2] / 4);
                d[3] = 255;
                continue;
            }
            if (differing++ == 0)
            {
                // The walk starts at the bottom row, so this is the leftmost difference in the
                // lowest differing row. With height 100, y 0 is reported as 99 from the top.
                firstX = x;
                firstY = height - 1 - y;
            }
            largest = std::max(largest, pixelLargest);
            // Cannot be confused with an equal pixel, whose colour channels reach at most 255 / 4
            // = 63.
            d[0] = 255;
            d[1] = 0;
            d[2] = 255;
            d[3] = 255;
        }
    }
    if (differing == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "golden " << goldenPath << ": " << differing << " of " << width * height
                                       << " pixels differ (largest channel difference " << largest << ", first at x "
                                       << firstX << ", y " << firstY << " from the top); actual picture written to "
                                       << Write(actual, folder, name + ".actual.png") << ", difference to "
                                       << Write(difference, folder, name + ".diff.png");
}
} // namespace

testing::AssertionResult MatchesGoldenFile(const std::string& goldenPath, const std::string& folder,
                                           const std::string& name, const ImageReference& actualSource)
{
    // Comes before the update check, so a picture without pixels fails in update mode too and is
    // never staged.
    if (!actualSource.IsValid())
        return testing::AssertionFailure() << "golden " << name << ": the actual picture has no pixels";
    const Image actual = ToRGBA(actualSource);
    testing::AssertionResult result = Compare(goldenPath, folder, name, actual);
    if (result || !GoldenFiles::UpdateRequested())
        return result;
    // The lambda borrows actual, so it may be called only before this function returns.
    return GoldenFiles::StageUpdate(goldenPath, result,
                                    [&](const std::string& path) { return ConvertImageToPNGFile(actual, path); });
}

testing::AssertionResult MatchesGolden(const std::string& area, const std::string& name, int width, int height,
                                       const std::vector<uint8_t>& rgba)
{
    // The signs are tested first because a negative int would turn into a huge size_t. A 2 x 2
    // picture needs exactly 16 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
        return testing::AssertionFailure() << "golden " << name << ": " << rgba.size()
                                           << " bytes are not an RGBA picture of " << width << " x " << height;
    const ImageReference view(width, height, width * 4, kTexFormatRGBA32, const_cast<uint8_t*>(rgba.data()));
    return MatchesGolden(area, name, view);
}
} // namespace GoldenImage
