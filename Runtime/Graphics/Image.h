#pragma once

// Image buffers: ImageReference, a view of pixel rows, and Image, which owns
// its rows; the size arithmetic of every texture format, mip-map generation,
// compressed block copies, and the PNG and JPEG codecs. Rows are stored bottom
// row of the picture first.

#include "Runtime/Graphics/PixelBlitter.h"
#include "Runtime/Graphics/TextureSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ImageDecodeDestination;
class Texture2D;

// A view of pixel rows that does not own them. The data pointer is kept only
// for a positive size and an image format (IsImageFormatSupported); otherwise
// the reference is empty and every pixel operation on it does nothing.
class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);

    // Converts source into this reference's format and size; nothing happens
    // when either has no data. A floating-point format on either side leaves
    // this reference's pixels as they were.
    void BlitImage(const ImageReference& source, ImageBlitMode mode = BlitCopy);
    // A view of the sub-rectangle at (x, y), clamped to this image; an empty
    // reference (0 x 0, no data, same format) when this one has no data.
    ImageReference ClipImage(int x, int y, int width, int height) const;

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    // Row y counted from the first row in memory (the bottom of the picture).
    uint8_t* GetRowPtr(int y) const { return m_Image + size_t(y) * size_t(m_RowBytes); }
    bool IsValid() const { return m_Image != nullptr; }

protected:
    TextureFormat m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    // Distance from one row to the next; may exceed width x bytes per pixel.
    int m_RowBytes = 0;
    uint8_t* m_Image = nullptr;
};

// An ImageReference that owns its pixels: one 16-byte aligned block of
// row bytes x height + 16 spare bytes, labelled NewDelete. A description that
// is not valid (size not positive, not an image format, or rows too large for
// 32-bit row bytes) allocates nothing and leaves the image empty.
class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;

    // New storage of the new description, the source blitted into it with the
    // mode, the old storage freed. The source may be this image itself. An
    // invalid description leaves the image empty with the new size and format.
    void ReformatImage(const ImageReference& source, int width, int height, TextureFormat format,
                       ImageBlitMode mode = BlitCopy);
    // The same from the image itself; nothing at all when width, height and
    // format are unchanged.
    void ReformatImage(int width, int height, TextureFormat format, ImageBlitMode mode = BlitCopy);

private:
    void Release();
};

// Bytes of one image (one mip level, one slice) of a format. Computed in
// unsigned 32-bit arithmetic: the layout of stored texture data.
int CalculateImageSize(int width, int height, TextureFormat format);
// Levels of a full chain: 1 + the index of the highest bit of the largest side.
int CalculateMipMapCount(int width, int height, int depth);
// Bytes of levels 0 to level - 1 (each side halved on its own, never below 1);
// 0 when width or height is 0.
int CalculateMipMapOffset(int width, int height, TextureFormat format, int level);
// Bytes of a full chain.
int CalculateImageMipMapSize(int width, int height, TextureFormat format);

// The pixel layout of a format; all zero for 9 and the compressed formats.
BlitterPixelFormat GetBlitterPixelFormat(TextureFormat format);

// Fills the part of the image outside the used rectangle (usedWidth x
// usedHeight from the first pixel) with the rectangle's last column, last row
// and corner pixel.
void PadImageBorder(ImageReference& image, int usedWidth, int usedHeight);
// Fills levels 1 and up of an uncompressed chain whose level 0 is at data;
// levels follow each other without gaps, each made from the one above by a
// bilinear blit.
void CreateMipMap(uint8_t* data, int width, int height, int bytesPerPixel, TextureFormat format);
// Copies the blocks of a compressed image into the block grid of a larger one,
// row by row; clearRest zeroes the rest of the destination. PVRTC data is not
// stored in rows, and the reserved formats 38 to 40 hold no data: for those (and
// any format without blocks) nothing is copied and clearRest zeroes the whole
// destination of CalculateImageSize (destinationWidth, destinationHeight) bytes.
void BlitCopyCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                             uint8_t* destination, int destinationWidth, int destinationHeight, bool clearRest);

// The picture shown for data no decoder accepts: 8 x 8, format 3, a red
// question mark on white, bottom row first.
constexpr int kErrorImageSize = 8;
extern const uint8_t kErrorImageRGB24[kErrorImageSize * kErrorImageSize * 3];

// Decoders: each reads the header, asks the destination for a level of exactly
// (width, height, format 5 for PNG, 3 for JPEG) and writes the rows into it,
// bottom row first. False for data the decoder does not accept, a library
// error, or a destination that does not answer with exactly that level (then no
// row is written). A header that declares a side above the decode size limit
// is a library error, raised before anything is allocated for the picture.
// JPEG data that ends early or is damaged (the library's premature-end and
// corrupt-data warnings) is a library error too, so the work done follows the
// bytes present instead of the size declared.
bool DecodePNGImage(const void* data, size_t size, ImageDecodeDestination& destination);
// True when the data begins with the 8-byte PNG signature.
bool HasPNGSignature(const void* data, size_t size);
bool DecodeJPEGImage(const void* data, size_t size, ImageDecodeDestination& destination);

// Largest width and height, in pixels, the decoders accept; 16 384 unless set.
// The setter keeps the limit within [1, kMaxImageDecodeSizeLimit]: a picture
// of that size in 4-byte pixels with a full mip chain still fits the signed
// 32-bit byte counts of a texture and its upload. Main thread only.
constexpr int kMaxImageDecodeSizeLimit = 20000;
int GetImageDecodeSizeLimit();
void SetImageDecodeSizeLimit(int pixels);

// Encodes the image as PNG into buffer: formats 3 and 7 as RGB, every other as
// RGBA, top row of the picture first, compression level 1. True when bytes were
// written; false for an image without data.
bool ConvertImageToPNGBuffer(const ImageReference& image, std::vector<uint8_t>& buffer);
// The same, written to a file; the file write's result.
bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path);

// Decoders into a texture: the texture is re-initialised (width, height,
// format 5 for PNG or 3 for JPEG, its own mip flag, one image) only when its
// size or format differ, then level 0 of image 0 receives the rows. A refused
// re-initialisation fails the decode before any row is written.
bool LoadPNGIntoTexture(Texture2D& texture, const void* data, size_t size);
bool LoadJPGIntoTexture(Texture2D& texture, const void* data, size_t size);
// JPEG, then PNG, else the 8 x 8 error picture; markNonReadable frees the
// pixels after the upload for good (not readable, not reloadable); then
// UpdateImageData. Always true. compress has no effect on these devices.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const void* data, size_t size, bool compress,
                                 bool markNonReadable);
