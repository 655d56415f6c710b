/*
 * Manages pixel memory: views and owned blocks, the byte arithmetic of the texture formats, and
 * the loops that pad, shrink or copy pixels. Conversions run through ImageReference::BlitImage,
 * which describes both sides with GetBlitterPixelFormat and leaves the work to BlitPixelSurface;
 * ReformatImage and CreateMipMap wrap raw memory in temporary views to reach it. The mip offsets
 * and chain sizes are sums of CalculateImageSize, so changing one format's size moves its later
 * levels too. The decode size limit is the only changeable state kept outside the objects.
 */
#include "Runtime/Graphics/Image.h"

#include "Runtime/Allocator/AllocatorUtility.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace
{
// Spare bytes behind the last row of every image block.
constexpr size_t kImageSpareBytes = 16;

bool IsValidImageDescription(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && IsImageFormatSupported(format);
}

// Row bytes of an owned image, or -1 when they do not fit a 32-bit row pitch
// or the block would not fit in memory arithmetic.
int64_t OwnedRowBytes(int width, TextureFormat format)
{
    // Multiplied in 64 bits so the product cannot wrap before the test: 200,000,000 pixels of 16
    // bytes make 3,200,000,000, which is above INT_MAX and gives -1.
    const int64_t rowBytes = int64_t(width) * GetBytesFromTextureFormat(format);
    return rowBytes > INT_MAX ? -1 : rowBytes;
}

uint8_t* AllocateImageBlock(int width, int height, TextureFormat format)
{
    if (!IsValidImageDescription(width, height, format))
        return nullptr;
    const int64_t rowBytes = OwnedRowBytes(width, format);
    if (rowBytes < 0)
        return nullptr;
    // Rows are packed without gaps, so 5 x 3 pixels of 4 bytes take 20 * 3 + 16 = 76 bytes.
    const size_t size = size_t(rowBytes) * size_t(height) + kImageSpareBytes;
    return static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemNewDelete, size, 16));
}

// Round-up of n to a multiple of the power of two b.
uint32_t RoundUpToBlock(int n, int b)
{
    // Adding b - 1 and clearing the low bits rounds up: for n = 10 and b = 4, 13 becomes 12. A
    // multiple of b stays as it is, and 0 stays 0.
    return (uint32_t(n) + uint32_t(b) - 1) & ~(uint32_t(b) - 1);
}

// Blocks covering n pixels of a 4-pixel block (partial blocks count whole).
uint32_t Blocks4(int n)
{
    // The 64-bit sum keeps a width near INT_MAX from overflowing when 3 is added. 4 pixels need
    // one block, 5 need two.
    return uint32_t((int64_t(n) + 3) / 4);
}

constexpr int kDefaultImageDecodeSizeLimit = 16384;
int gImageDecodeSizeLimit = kDefaultImageDecodeSizeLimit;

// Bytes of a square picture of 4-byte pixels with its full mip chain, plus the
// spare pixel a texture allocates behind it.
constexpr int64_t SquareMipChainBytes(int64_t side)
{
    // Starts with the spare pixel, then adds each level: a side of 4 gives 4 + 64 + 16 + 4 = 88.
    // The side must be at least 1, because halving 0 never reaches the exit.
    int64_t total = 4;
    for (;; side /= 2)
    {
        total += side * side * 4;
        if (side == 1)
            return total;
    }
}
// At a side of 20000 the sum is about 2.13 billion, just below INT_MAX, so raising the limit much
// further stops the build here.
static_assert(SquareMipChainBytes(kMaxImageDecodeSizeLimit) <= INT_MAX, "the decode size limit outgrows int");
static_assert(kDefaultImageDecodeSizeLimit <= kMaxImageDecodeSizeLimit);
} // namespace

// ---------------------------------------------------------------------------
// ImageReference

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    // Size, format and row bytes keep the given values even when the pointer is dropped, so
    // IsValid, not the size, tells whether there are pixels.
    if (IsValidImageDescription(width, height, format))
        m_Image = static_cast<uint8_t*>(data);
}

void ImageReference::BlitImage(const ImageReference& source, ImageBlitMode mode)
{
    if (m_Image == nullptr || source.m_Image == nullptr)
        return;
    // Each side brings its own row bytes, so a clip inside a wider image can be blitted to or from
    // a tightly packed block.
    const BlitterSurface destination = {m_Width, m_Height, m_RowBytes, GetBlitterPixelFormat(m_Format), m_Image};
    const BlitterSurface from = {source.m_Width, source.m_Height, source.m_RowBytes,
                                 GetBlitterPixelFormat(source.m_Format), source.m_Image};
    BlitPixelSurface(destination, from, mode);
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    ImageReference clipped;
    clipped.m_Format = m_Format;
    if (m_Image == nullptr)
        return clipped;
    x = std::clamp(x, 0, m_Width);
    y = std::clamp(y, 0, m_Height);
    // The far edges are summed in 64 bits so that a huge width cannot overflow, then cut to the
    // image: x = 8 with width 5 in a 10-pixel row ends at 10 and leaves 2 columns.
    const int64_t right = std::min(int64_t(x) + width, int64_t(m_Width));
    const int64_t top = std::min(int64_t(y) + height, int64_t(m_Height));
    // A negative requested size puts the far edge before the start; it becomes 0 here and the clip
    // ends up empty.
    clipped.m_Width = int(std::max<int64_t>(right - x, 0));
    clipped.m_Height = int(std::max<int64_t>(top - y, 0));
    // The parent's row distance is kept because the clip points into the parent's memory. Nothing
    // is copied, so writes through the clip change the parent, and the clip must not be used after
    // that block is freed.
    clipped.m_RowBytes = m_RowBytes;
    clipped.m_Image =
        m_Image + size_t(x) * size_t(GetBytesFromTextureFormat(m_Format)) + size_t(y) * size_t(m_RowBytes);
    // A clip with no area is empty like any other reference without pixels.
    if (clipped.m_Width == 0 || clipped.m_Height == 0)
        clipped.m_Image = nullptr;
    return clipped;
}

// ---------------------------------------------------------------------------
// Image

Image::Image(int width, int height, TextureFormat format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    const int64_t rowBytes = OwnedRowBytes(width, format);
    // A row too long for int is stored as 0; the allocation below refuses the same description, so
    // no pixels are ever reached with that pitch.
    m_RowBytes = rowBytes < 0 ? 0 : int(rowBytes);
    m_Image = AllocateImageBlock(width, height, format);
}

Image::~Image()
{
    Release();
}

Image::Image(Image&& other) noexcept : ImageReference(other)
{
    // Both objects hold the same block after the base copy. Clearing the source leaves one owner;
    // otherwise both destructors would free it.
    other.m_Image = nullptr;
}

Image& Image::operator=(Image&& other) noexcept
{
    // Without this test, moving an image onto itself would free its own pixels and leave it empty.
    if (this != &other)
    {
        Release();
        static_cast<ImageReference&>(*this) = other;
        other.m_Image = nullptr;
    }
    return *this;
}

void Image::Release()
{
    ORVEX_FREE(kMemNewDelete, m_Image);
    // Clearing the pointer keeps a later Release or the destructor from freeing the same block
    // again. Size and format are left for the caller to replace.
    m_Image = nullptr;
}

void Image::ReformatImage(const ImageReference& source, int width, int height, TextureFormat format, ImageBlitMode mode)
{
    // The source may be this image: it is read before the old block is freed.
    uint8_t* block = AllocateImageBlock(width, height, format);
    const int64_t rowBytes = OwnedRowBytes(width, format);
    const int newRowBytes = rowBytes < 0 ? 0 : int(rowBytes);
    // A view that does not own the new block, made only to blit into it. If the allocation was
    // refused the view is empty, the blit does nothing, and the image ends up without pixels.
    ImageReference fresh(width, height, newRowBytes, format, block);
    fresh.BlitImage(source, mode);
    Release();
    // The members change only after the blit, because a source that is this very image is still
    // read through them until then.
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = newRowBytes;
    m_Image = block;
}

void Image::ReformatImage(int width, int height, TextureFormat format, ImageBlitMode mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    ReformatImage(*this, width, height, format, mode);
}

// ---------------------------------------------------------------------------
// Size arithmetic

int CalculateImageSize(int width, int height, TextureFormat format)
{
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
        // Partial blocks are paid for in full: 5 x 5 pixels cover 2 x 2 blocks, 32 bytes here and
        // 64 in the 16-byte formats below.
        return int(Blocks4(width) * Blocks4(height) * 8u);
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
        return int(Blocks4(width) * Blocks4(height) * 16u);
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        // Small levels count as at least 8 x 8 pixels, so a 1 x 1 level still takes 64 * 4 / 8 =
        // 32 bytes. The 2-bit formats below count at least 16 x 8, which is also 32 bytes.
        return int((uint32_t(std::max(width, 8)) * uint32_t(std::max(height, 8)) * 4u + 7u) / 8u);
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return int((uint32_t(std::max(width, 16)) * uint32_t(std::max(height, 8)) * 2u + 7u) / 8u);
    case kTexFormatETC_RGB4:
        return int((uint32_t(std::max(width, 4)) * uint32_t(std::max(height, 4)) * 4u + 7u) / 8u);
    default:
        break;
    }
    if (format >= kTexFormatReservedFirst && format <= kTexFormatReservedLast)
        return 0;
    if (format >= kTexFormatBlockedFirst && format <= kTexFormatBlockedLast)
    {
        int blockWidth, blockHeight;
        GetTextureFormatBlockSize(format, blockWidth, blockHeight);
        // Both sides are rounded to whole blocks before the bits are counted: 10 x 10 pixels in 4
        // x 4 blocks at 8 bits count as 12 x 12, which is 1152 bits or 144 bytes.
        const uint32_t bits = RoundUpToBlock(width, blockWidth) * RoundUpToBlock(height, blockHeight) *
                              uint32_t(GetTextureFormatBitsPerPixel(format));
        return int(bits >> 3);
    }
    return int(uint32_t(GetRowBytesFromWidthAndFormat(width, format)) * uint32_t(height));
}

int CalculateMipMapCount(int width, int height, int depth)
{
    // The largest side decides how long the chain is: for 256 x 64 the highest bit of 256 is bit
    // 8, which gives 9 levels.
    return HighestBit(uint32_t(std::max({width, height, depth}))) + 1;
}

int CalculateMipMapOffset(int width, int height, TextureFormat format, int level)
{
    // Without this exit the lower bound of 1 on each side would give an empty texture bytes for
    // every level.
    if (width == 0 || height == 0)
        return 0;
    uint32_t offset = 0;
    for (int i = 0; i < level; ++i)
    {
        // Shifting a 32-bit int by 32 or more is undefined, so the shift stops at 31, where both
        // sides have long been 1.
        const int shift = std::min(i, 31);
        const int levelWidth = std::max(width >> shift, 1);
        const int levelHeight = std::max(height >> shift, 1);
        const uint32_t size = uint32_t(CalculateImageSize(levelWidth, levelHeight, format));
        // From shift 31 on every level has the same size: add the rest at once.
        if (shift == 31)
            return int(offset + size * uint32_t(level - i));
        offset += size;
    }
    return int(offset);
}

int CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    // The offset just past the last level is the size of the chain: 8 x 8 in DXT1 has levels of
    // 32, 8, 8 and 8 bytes, 56 together.
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount(width, height, 1));
}

// ---------------------------------------------------------------------------
// Pixel layouts

BlitterPixelFormat GetBlitterPixelFormat(TextureFormat format)
{
    // Each entry gives the bits per pixel, then the red, green, blue and alpha masks, then the
    // float flag. The 32-bit masks count the first byte in memory as the lowest, so ARGB32 has
    // alpha in 0x000000FF; the 16-bit formats put the first channel of their name in the highest
    // bits.
    switch (format)
    {
    case kTexFormatAlpha8:
        return {8, 0, 0, 0, 0xFF, false};
    case kTexFormatARGB4444:
        return {16, 0x0F00, 0x00F0, 0x000F, 0xF000, false};
    case kTexFormatRGB24:
    case kTexFormatBGR24:
        return {24, 0x0000FF, 0x00FF00, 0xFF0000, 0, false};
    case kTexFormatRGBA32:
        return {32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, false};
    case kTexFormatARGB32:
        return {32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF, false};
    case kTexFormatARGBFloat:
        // Four floats ordered alpha, red, green, blue; no integer masks.
        return {128, 0, 0, 0, 0, true};
    case kTexFormatRGB565:
        return {16, 0xF800, 0x07E0, 0x001F, 0, false};
    case kTexFormatBGRA32:
        return {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, false};
    default:
        return {0, 0, 0, 0, 0, false};
    }
}

// ---------------------------------------------------------------------------
// Buffer operations

void PadImageBorder(ImageReference& image, int usedWidth, int usedHeight)
{
    uint8_t* data = image.GetImageData();
    if (data == nullptr || usedWidth < 1 || usedHeight < 1)
        return;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    // A used size beyond the image is cut to it, which leaves nothing to fill on that side and
    // keeps the reads below inside the rows.
    usedWidth = std::min(usedWidth, width);
    usedHeight = std::min(usedHeight, height);
    const size_t pixelBytes = size_t(GetBytesFromTextureFormat(image.GetFormat()));

    // Repeats one pixel from the used width to the row's end; it does nothing when the used part
    // spans the full width.
    auto fillRight = [&](uint8_t* row, const uint8_t* pixel)
    {
        for (int x = usedWidth; x < width; ++x)
            std::memcpy(row + size_t(x) * pixelBytes, pixel, pixelBytes);
    };
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        fillRight(row, row + size_t(usedWidth - 1) * pixelBytes);
    }
    const uint8_t* lastRow = image.GetRowPtr(usedHeight - 1);
    const uint8_t* corner = lastRow + size_t(usedWidth - 1) * pixelBytes;
    // These rows repeat the last used row and its corner pixel. With 2 x 2 used pixels in a 3 x 3
    // image, rows a b and c d become a b b, c d d and c d d.
    for (int y = usedHeight; y < height; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        std::memcpy(row, lastRow, size_t(usedWidth) * pixelBytes);
        fillRight(row, corner);
    }
}

void CreateMipMap(uint8_t* data, int width, int height, int bytesPerPixel, TextureFormat format)
{
    if (data == nullptr || IsCompressedTextureFormat(format))
        return;
    const int levels = CalculateMipMapCount(width, height, 1);
    // Level 0 already exists, so one pass fewer than the level count is needed. A 5 x 3 image has
    // 3 levels and two passes, making 2 x 1 and then 1 x 1.
    for (int i = 0; i + 1 < levels; ++i)
    {
        const int nextWidth = std::max(width / 2, 1);
        const int nextHeight = std::max(height / 2, 1);
        // The next level starts right behind this one, so the caller's block must have room for
        // the whole chain, not just level 0.
        uint8_t* next = data + size_t(width) * size_t(height) * size_t(bytesPerPixel);
        const ImageReference source(width, height, width * bytesPerPixel, format, data);
        ImageReference destination(nextWidth, nextHeight, nextWidth * bytesPerPixel, format, next);
        destination.BlitImage(source, BlitBilinearScale);
        data = next;
        width = nextWidth;
        height = nextHeight;
    }
}

void BlitCopyCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                             uint8_t* destination, int destinationWidth, int destinationHeight, bool clearRest)
{
    if (destination == nullptr || destinationWidth <= 0 || destinationHeight <= 0)
        return;
    size_t blockBytes;
    int64_t sourceColumns, sourceRows, destinationColumns, destinationRows;
    if (format >= kTexFormatBlockedFirst && format <= kTexFormatBlockedLast)
    {
        int blockWidth, blockHeight;
        GetTextureFormatBlockSize(format, blockWidth, blockHeight);
        // A block of 4 x 4 pixels at 8 bits per pixel is 16 * 8 / 8 = 16 bytes.
        blockBytes = size_t(blockWidth * blockHeight * GetTextureFormatBitsPerPixel(format) / 8);
        sourceColumns = RoundUpToBlock(sourceWidth, blockWidth) / uint32_t(blockWidth);
        sourceRows = RoundUpToBlock(sourceHeight, blockHeight) / uint32_t(blockHeight);
        destinationColumns = RoundUpToBlock(destinationWidth, blockWidth) / uint32_t(blockWidth);
        destinationRows = RoundUpToBlock(destinationHeight, blockHeight) / uint32_t(blockHeight);
    }
    else if (format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5 ||
             format == kTexFormatETC_RGB4 || format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
    {
        blockBytes =
            (format == kTexFormatDXT1 || format == kTexFormatETC_RGB4 || format == kTexFormatATC_RGB4) ? 8 : 16;
        sourceColumns = Blocks4(sourceWidth);
        sourceRows = Blocks4(sourceHeight);
        destinationColumns = Blocks4(destinationWidth);
        destinationRows = Blocks4(destinationHeight);
    }
    else
    {
        // No rows of blocks to copy (PVRTC, the reserved formats, anything
        // uncompressed).
        if (clearRest)
            std::memset(destination, 0,
                        size_t(uint32_t(CalculateImageSize(destinationWidth, destinationHeight, format))));
        return;
    }
    // An empty source gets no blocks, so nothing is read from it and clearRest zeroes the whole
    // destination grid. A null source has the same effect through the row count below.
    if (sourceWidth <= 0 || sourceHeight <= 0)
        sourceColumns = sourceRows = 0;

    // A source larger than the destination is cut to the destination's grid.
    const int64_t copyColumns = std::min(sourceColumns, destinationColumns);
    const int64_t copyRows = source == nullptr ? 0 : std::min(sourceRows, destinationRows);
    // The pitch uses the source's full column count, not the cut one, so that rows of a wider
    // source are still stepped over correctly.
    const size_t sourcePitch = size_t(sourceColumns) * blockBytes;
    const size_t destinationPitch = size_t(destinationColumns) * blockBytes;
    const size_t copyBytes = size_t(copyColumns) * blockBytes;
    for (int64_t row = 0; row < copyRows; ++row)
    {
        uint8_t* to = destination + size_t(row) * destinationPitch;
        std::memcpy(to, source + size_t(row) * sourcePitch, copyBytes);
        // Clears the blocks to the right of the copied ones. For 8 x 8 DXT1 in 16 x 16, each of
        // the two copied rows holds 16 bytes of a 32-byte pitch and the other 16 are zeroed; the
        // last step clears the two remaining rows, 64 bytes.
        if (clearRest)
            std::memset(to + copyBytes, 0, destinationPitch - copyBytes);
    }
    if (clearRest)
        std::memset(destination + size_t(copyRows) * destinationPitch, 0,
                    size_t(destinationRows - copyRows) * destinationPitch);
}

// ---------------------------------------------------------------------------
// The decode size limit

int GetImageDecodeSizeLimit()
{
    return gImageDecodeSizeLimit;
}

void SetImageDecodeSizeLimit(int pixels)
{
    // Values out of range are moved to the nearest bound instead of refused: 0 becomes 1 and 50000
    // becomes 20000.
    gImageDecodeSizeLimit = std::clamp(pixels, 1, kMaxImageDecodeSizeLimit);
}

// ---------------------------------------------------------------------------
// The error picture

#define ORVEX_PX_W 255, 255, 255
// Each macro expands to the three bytes of one pixel, so a table line is 8 pixels or 24 bytes and
// the whole picture is 192.
#define ORVEX_PX_R 255, 0, 0
// Row 0 is the bottom of the picture, so the question mark stands upside down in this table: rows
// 0 and 1 are its dot and row 7 is the top of its curve.
const uint8_t kErrorImageRGB24[kErrorImageSize * kErrorImageSize * 3] = {
    ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_R, ORVEX_PX_R, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_W, // row 0
    ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_R, ORVEX_PX_R, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_W, // row 1
    ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_W, // row 2
    ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_R, ORVEX_PX_R, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_W, // row 3
    ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_R, ORVEX_PX_R, ORVEX_PX_W, ORVEX_PX_W, // row 4
    ORVEX_PX_W, ORVEX_PX_R, ORVEX_PX_R, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_R, ORVEX_PX_R, ORVEX_PX_W, // row 5
    ORVEX_PX_W, ORVEX_PX_R, ORVEX_PX_R, ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_R, ORVEX_PX_R, ORVEX_PX_W, // row 6
    ORVEX_PX_W, ORVEX_PX_W, ORVEX_PX_R, ORVEX_PX_R, ORVEX_PX_R, ORVEX_PX_R, ORVEX_PX_W, ORVEX_PX_W, // row 7
};
#undef ORVEX_PX_W
#undef ORVEX_PX_R
