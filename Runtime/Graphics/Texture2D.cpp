/*
 * Holds a 2D texture's pixel block in memory and turns it into device textures. The block comes
 * from InitTexture or from a stored object, and UploadTexture sends it as it is when both sides
 * are powers of two, else as a stretched and a padded temporary copy under two texture IDs.
 * Textures loaded off the main thread wait in a mutex-guarded list until UploadPendingTextures
 * takes them. A texture that is not readable drops its pixels after the upload, so a later device
 * reload has to read the object from disk again.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/Allocator/AllocatorUtility.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/PVRTCDecompressor.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Rounded up to a power of two this gives 16384, the bound that the size arithmetic in
// UploadTexture counts on.
constexpr int kMaxTextureSide = 10000;
// Batches up to this many bytes release the queue before they upload.
constexpr int64_t kPendingUploadUnlockBytes = 524288;

// Guards the list below, which is touched only while this is held.
Mutex& GetPendingUploadMutex()
{
    static Mutex mutex;
    return mutex;
}

// The pointers are not owned; a texture takes itself out in its destructor.
std::vector<Texture2D*>& GetPendingUploads()
{
    static std::vector<Texture2D*> pending;
    return pending;
}

int ImageSizeOf(int width, int height, TextureFormat format, bool mipMap)
{
    return mipMap ? CalculateImageMipMapSize(width, height, format) : CalculateImageSize(width, height, format);
}

// One extra pixel at the end of an uncompressed block. It belongs to the allocation only and is
// not part of m_CompleteImageSize or of the stored byte count.
int SlackBytes(TextureFormat format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
}

// total = imageSize x imageCount plus the slack, or -1 when that does not fit
// a signed 32-bit count.
int64_t TotalImageBytes(int imageSize, int imageCount, TextureFormat format)
{
    if (imageSize < 0 || imageCount < 0)
        return -1;
    // Multiplied in 64 bits because the product can pass the int range: 70,000,000 bytes x 40
    // images is 2,800,000,000.
    const int64_t total = int64_t(imageSize) * int64_t(imageCount);
    if (total + SlackBytes(format) > std::numeric_limits<int32_t>::max())
        return -1;
    // The slack takes part in the limit check only. The result leaves it out, and
    // AllocateImageData adds it again.
    return total;
}

// A side of 20 is 2 at level 3; at level 5 the shift gives 0, which is raised to 1 so that the
// shorter side of a long chain keeps a pixel.
int LevelSide(int side, int level)
{
    return std::max(side >> level, 1);
}

// One upload source: the texture's own pixels, or a temporary power-of-two
// copy.
struct UploadSource
{
    // Borrowed from m_TexData for a power-of-two texture; otherwise a temporary that UploadTexture
    // frees itself.
    UInt8* data;
    int width;
    int height;
    TextureFormat format;
    // Bytes of one image with its mip chain, not of all images together.
    int imageSize;
};
} // namespace

Texture2D::Texture2D(MemLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_UnscaledTexID(CreateTextureIDIfDevice())
{
}

Texture2D::~Texture2D()
{
    {
        // A texture destroyed before the main thread took its batch must not
        // be uploaded afterwards.
        MutexAutoLock lock(GetPendingUploadMutex());
        std::vector<Texture2D*>& pending = GetPendingUploads();
        pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    }
    // The device textures are deleted while their IDs are still held. The base destructor returns
    // m_TexID afterwards.
    DestroyTexture();
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FreeTextureID(m_UnscaledTexID);
}

void Texture2D::RegisterClass()
{
    RegisterDerivedClass<Texture2D>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                    { return ConstructObjectWithLabel<Texture2D>(label, mode, __FILE__, __LINE__); });
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

// byteCount comes without the slack. The label depends on the object's own memory label, and
// FreeImageData repeats the same choice because a block has to be freed under the label it was
// allocated with.
UInt8* Texture2D::AllocateImageData(int byteCount, TextureFormat format) const
{
    const MemLabel label = GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
    return static_cast<UInt8*>(AllocateWithLabel(size_t(byteCount) + size_t(SlackBytes(format)), 32, label,
                                                 kAllocateOptionNone, __FILE__, __LINE__));
}

void Texture2D::FreeImageData(UInt8* data) const
{
    if (data == nullptr)
        return;
    FreeWithLabel(data, GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture);
}

// Has to run whenever the data size changes, since UploadTexture picks its path from
// m_IsPowerOfTwo. A 100 x 60 texture gets a GL size of 128 x 64, a texel size of 1/128 by 1/64 and
// the flag false.
void Texture2D::SetGLSizeFromDataSize()
{
    m_GLWidth = int(NextPowerOfTwo(UInt32(m_Width)));
    m_GLHeight = int(NextPowerOfTwo(UInt32(m_Height)));
    SetTexelSize(1.0F / float(m_GLWidth), 1.0F / float(m_GLHeight));
    m_IsPowerOfTwo = m_GLWidth == m_Width && m_GLHeight == m_Height;
}

// Gives the texture a new block whose pixels are not filled in, and uploads nothing; the caller
// writes the pixels and then calls one of the update methods. When a check fails, the old pixels
// and description stay as they were.
bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount)
{
    // The unsigned comparison also catches a negative width: -1 becomes 4294967295.
    if (UInt32(width) > UInt32(kMaxTextureSide) || height < 0 || height > kMaxTextureSide)
    {
        ErrorStringObject("Texture has out of range widht / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    // Only bit 0 of flags is read.
    const bool mipMap = (flags & 1) != 0;
    const int imageSize = ImageSizeOf(width, height, format, mipMap);
    const int64_t total = TotalImageBytes(imageSize, imageCount, format);
    if (total < 0)
        return false;

    // Held in a local because DestroyTexture frees whatever m_TexData points to.
    UInt8* data = AllocateImageData(int(total), format);
    DestroyTexture();
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = imageSize;
    m_TexData = data;
    m_MipMap = mipMap;
    m_ImageCount = imageCount;
    SetGLSizeFromDataSize();
    return true;
}

// Drops the pixels and both device copies but keeps the texture IDs, size and format, so a later
// upload can use the same IDs. With the pointer null and the flags false, a second call has
// nothing left to do.
void Texture2D::DestroyTexture()
{
    FreeImageData(m_TexData);
    m_TexData = nullptr;
    GfxDevice* device = GetGfxDevicePtr();
    if (m_TextureUploaded && device != nullptr)
        device->DeleteTexture(m_TexID);
    m_TextureUploaded = false;
    if (m_UnscaledTextureUploaded && device != nullptr)
        device->DeleteTexture(m_UnscaledTexID);
    m_UnscaledTextureUploaded = false;
}

// Recomputes the block size from the description and accepts only an exact match. The sides and
// the format are checked first because the size calculation depends on them.
bool Texture2D::IsStoredImageBlockValid(SInt32 byteCount) const
{
    if (UInt32(m_Width) > UInt32(kMaxTextureSide) || m_Height < 0 || m_Height > kMaxTextureSide)
        return false;
    if (!IsValidTextureFormat(m_TextureFormat) || m_ImageCount < 0)
        return false;
    if (m_CompleteImageSize != ImageSizeOf(m_Width, m_Height, m_TextureFormat, m_MipMap))
        return false;
    // With an image size of 64 and a count of 0, an empty block would pass the total check below,
    // yet a power-of-two upload reads the first image without looking at the count.
    if (m_CompleteImageSize != 0 && m_ImageCount < 1)
        return false;
    const int64_t total = TotalImageBytes(m_CompleteImageSize, m_ImageCount, m_TextureFormat);
    return total >= 0 && total == int64_t(byteCount);
}

template <class TransferFunction> void Texture2D::TransferImageData(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        SInt32 byteCount = 0;
        transfer.TransferTypelessDataHeader(byteCount, "image data", kHideInEditorMask);
        // The size, format, mip flag and image count must already have been read, because the
        // block is checked against them.
        if (!IsStoredImageBlockValid(byteCount))
        {
            // The block does not match the stored description: keep no
            // pixels rather than read or upload past them.
            transfer.TransferTypelessData(byteCount, nullptr);
            ErrorStringObject(Format("Texture '%s' has %d bytes of image data that do not match its stored size %d x "
                                     "%d, format %d, image size %d and image count %d; its pixels are not loaded",
                                     GetName(), int(byteCount), m_Width, m_Height, int(m_TextureFormat),
                                     m_CompleteImageSize, m_ImageCount),
                              GetInstanceID());
            // The old pixels and device copies go too, as the description read from the file no
            // longer belongs to them.
            DestroyTexture();
            m_CompleteImageSize = 0;
            // A texture without pixels still reports a GL size and texel size that fit its sides;
            // sides outside the limit are not rounded up.
            if (m_Width >= 0 && m_Width <= kMaxTextureSide && m_Height >= 0 && m_Height <= kMaxTextureSide)
                SetGLSizeFromDataSize();
            return;
        }
        DestroyTexture();
        m_TexData = AllocateImageData(byteCount, m_TextureFormat);
        SetGLSizeFromDataSize();
        transfer.TransferTypelessData(byteCount, m_TexData);
    }
    else
    {
        // The pointer decides, not the size, because DestroyTexture leaves m_CompleteImageSize
        // set. The product fits 32 bits, since InitTexture and the reading branch both check it
        // through TotalImageBytes.
        SInt32 byteCount = m_TexData != nullptr ? SInt32(int64_t(m_CompleteImageSize) * m_ImageCount) : 0;
        transfer.TransferTypelessDataHeader(byteCount, "image data", kHideInEditorMask);
        transfer.TransferTypelessData(byteCount, m_TexData);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

void Texture2D::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // An object made empty, as by CreateTexture2DObject, has nothing to send yet, and
    // UploadTexture would log an error for it.
    if ((mode == kAfterLoadDefault || mode == kAfterLoadInstantiateOrCode) && m_TexData == nullptr)
        return;
    // UploadPendingTextures has already sent it. For a texture that is not readable the pixels are
    // gone by now, so another upload would only log an error.
    if ((mode & kAfterLoadThreadedFlag) != 0 && m_TextureUploaded)
        return;
    UploadTexture(false);
}

void Texture2D::AfterLoadThreaded()
{
    {
        MutexAutoLock lock(GetPendingUploadMutex());
        GetPendingUploads().push_back(this);
    }
    // The pause comes after the lock is released, so it does not hold up the thread that takes the
    // batch.
    Thread::Sleep(0.001);
}

// Swaps the waiting list into a local batch and uploads that. A single 256 x 256 RGBA32 image
// without mip maps is 262144 bytes, so the queue is released first; at 1024 x 1024 it is 4194304
// bytes, and loading threads that want to queue a texture wait until the uploads are done.
void Texture2D::UploadPendingTextures()
{
    Mutex& mutex = GetPendingUploadMutex();
    mutex.Lock();
    std::vector<Texture2D*> batch;
    batch.swap(GetPendingUploads());
    int64_t total = 0;
    for (const Texture2D* texture : batch)
        total += texture->m_CompleteImageSize;
    const bool unlockFirst = total <= kPendingUploadUnlockBytes;
    if (unlockFirst)
        mutex.Unlock();
    // Textures whose stored block was rejected are listed as well; they have no pixels and are
    // passed over without another error.
    for (Texture2D* texture : batch)
        if (texture->m_TexData != nullptr)
            texture->UploadTexture(false);
    if (!unlockFirst)
        mutex.Unlock();
}

// Counted from the GL size, because that is what the device receives. A 100 x 60 texture has 8
// levels here, from 128 x 64 down to 1 x 1, while its stored chain has 7.
int Texture2D::GetGLMipCount() const
{
    return m_MipMap ? CalculateMipMapCount(m_GLWidth, m_GLHeight, 1) : 1;
}

// Sends the pixels under m_TexID, stretched to the GL size if a side is not a power of two; such a
// texture also goes under m_UnscaledTexID with its pixels at their own size and the rest padded.
// forced makes the upload count as a first one.
void Texture2D::UploadTexture(bool forced)
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("No Texture memory available to upload", GetInstanceID());
        return;
    }
    // A texture with an empty side is not an error; it stays marked as not uploaded.
    if (m_Width == 0 || m_Height == 0)
        return;
    if (m_TextureDimension == kTexDimDeprecated1D)
        m_TextureDimension = kTexDim2D;

    UploadSource scaled = {m_TexData, m_Width, m_Height, m_TextureFormat, m_CompleteImageSize};
    UploadSource padded = scaled;
    const int mipCount = GetGLMipCount();
    if (m_IsPowerOfTwo)
        SetTexelSize(1.0F / float(m_Width), 1.0F / float(m_Height));
    else
    {
        // Stretching needs single pixels, so a compressed texture is decoded to RGBA32 for the
        // scaled copy. The padded copy keeps the compressed format, since its data is copied
        // without decoding.
        const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
        const TextureFormat scaledFormat = compressed ? TextureFormat(kTexFormatRGBA32) : m_TextureFormat;
        scaled = {nullptr, m_GLWidth, m_GLHeight, scaledFormat,
                  ImageSizeOf(m_GLWidth, m_GLHeight, scaledFormat, m_MipMap)};
        padded = {nullptr, m_GLWidth, m_GLHeight, m_TextureFormat,
                  ImageSizeOf(m_GLWidth, m_GLHeight, m_TextureFormat, m_MipMap)};
        // Both fit: the GL sides are at most 16384, so one chain of 16-byte
        // pixels times the image count of stored data stays far below 2^63.
        const int64_t scaledBytes = int64_t(scaled.imageSize) * m_ImageCount;
        const int64_t paddedBytes = int64_t(padded.imageSize) * m_ImageCount;
        // Leaves before anything is allocated, so there is nothing to free.
        if (scaledBytes > std::numeric_limits<int32_t>::max() || paddedBytes > std::numeric_limits<int32_t>::max())
            return;
        // Levels no decoder or blit can fill (DXT, ETC and ATC, non-power-of-
        // two PVRTC, float pixels) stay zero rather than uninitialised.
        scaled.data = AllocateImageData(int(scaledBytes), scaledFormat);
        padded.data = AllocateImageData(int(paddedBytes), m_TextureFormat);
        std::memset(scaled.data, 0, size_t(scaledBytes));
        std::memset(padded.data, 0, size_t(paddedBytes));

        // The stored chain can be shorter than the GL chain, so source levels are clamped to it.
        const int dataMipCount = m_MipMap ? CalculateMipMapCount(m_Width, m_Height, 1) : 1;
        for (int image = 0; image < m_ImageCount; ++image)
        {
            for (int level = 0; level < mipCount; ++level)
            {
                const int width = LevelSide(m_GLWidth, level);
                const int height = LevelSide(m_GLHeight, level);
                ImageReference scaledLevel(
                    width, height, GetRowBytesFromWidthAndFormat(width, scaledFormat), scaledFormat,
                    scaled.data + size_t(image) * size_t(scaled.imageSize) +
                        size_t(CalculateMipMapOffset(m_GLWidth, m_GLHeight, scaledFormat, level)));
                // The result is not checked: a level that cannot be extracted keeps the zeros
                // written above.
                ExtractImageInternal(scaledLevel, true, image);

                UInt8* paddedLevel = padded.data + size_t(image) * size_t(padded.imageSize) +
                                     size_t(CalculateMipMapOffset(m_GLWidth, m_GLHeight, m_TextureFormat, level));
                if (compressed)
                {
                    // The same choice ExtractImageInternal makes, so both copies take a level from
                    // the same source. For 100 x 60 the last GL level, 1 x 1, asks for level 7 and
                    // gets 6, the last one stored.
                    const int sourceLevel =
                        std::min(dataMipCount - 1, GetMipLevelForSize(m_Width, m_Height, width, height));
                    const UInt8* source =
                        m_TexData + size_t(image) * size_t(m_CompleteImageSize) +
                        size_t(CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, sourceLevel));
                    BlitCopyCompressedImage(m_TextureFormat, source, LevelSide(m_Width, sourceLevel),
                                            LevelSide(m_Height, sourceLevel), paddedLevel, width, height, true);
                }
                else
                {
                    ImageReference destination(width, height, GetRowBytesFromWidthAndFormat(width, m_TextureFormat),
                                               m_TextureFormat, paddedLevel);
                    ExtractImageInternal(destination, false, image);
                }
            }
        }
    }

    GfxDevice& device = GetGfxDevice();
    const int colorSpace = GetActiveSRGBFlag() ? 1 : 0;
    const TextureDimension dimension = GetDimension();
    // The flag after the mip count is 1 for a first or forced upload and 0 for an update of an
    // uploaded texture. It reads m_TextureUploaded, which is therefore set only afterwards.
    device.UploadTexture2D(m_TexID, dimension, scaled.data, scaled.imageSize, scaled.width, scaled.height,
                           scaled.format, mipCount, forced || !m_TextureUploaded ? 1 : 0, GetMasterTextureLimit(),
                           m_LightmapFormat, colorSpace);
    m_TextureSettings.Apply(m_TexID, dimension, HasMipMap(), colorSpace != 0);
    m_TextureUploaded = true;

    if (!m_IsPowerOfTwo)
    {
        // Worked out before the next line sets the flag it depends on.
        const UInt32 flags = forced || !m_UnscaledTextureUploaded ? 1 : 0;
        m_UnscaledTextureUploaded = true;
        device.UploadTexture2D(m_UnscaledTexID, dimension, padded.data, padded.imageSize, padded.width, padded.height,
                               padded.format, mipCount, flags, GetMasterTextureLimit(), m_LightmapFormat, colorSpace);
        m_TextureSettings.Apply(m_UnscaledTexID, dimension, HasMipMap(), colorSpace != 0);
        // Freed only in this branch; for a power-of-two texture both pointers are m_TexData
        // itself.
        FreeImageData(scaled.data);
        FreeImageData(padded.data);
    }
    // From here on extraction and further uploads report missing pixels, and ReloadToGfxDevice
    // takes the route through the disk. The size and format stay valid.
    if (!m_IsReadable)
    {
        FreeImageData(m_TexData);
        m_TexData = nullptr;
        m_CompleteImageSize = 0;
    }
}

bool Texture2D::ExtractImage(ImageReference& destination, int imageIndex) const
{
    return ExtractImageInternal(destination, true, imageIndex);
}

// Picks the stored level nearest to the destination's size, decodes it if compressed and blits it.
// With scale it is stretched over the whole destination; without, it is copied at its own size and
// the remaining border is filled.
bool Texture2D::ExtractImageInternal(ImageReference& destination, bool scale, int imageIndex) const
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    // A side of 0 holds no pixel, while levels are at least 1 x 1.
    if (imageIndex < 0 || imageIndex >= m_ImageCount || m_Width == 0 || m_Height == 0)
        return false;
    const int dataMipCount = m_MipMap ? CalculateMipMapCount(m_Width, m_Height, 1) : 1;
    const int level = std::min(dataMipCount - 1,
                               GetMipLevelForSize(m_Width, m_Height, destination.GetWidth(), destination.GetHeight()));
    const int width = LevelSide(m_Width, level);
    const int height = LevelSide(m_Height, level);
    const UInt8* pixels = m_TexData + size_t(imageIndex) * size_t(m_CompleteImageSize) +
                          size_t(CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level));

    std::vector<UInt8> decompressed;
    ImageReference source;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        // Room for whole 4 x 4 blocks at 4 bytes a pixel: a 5 x 3 level takes 8 x 4 x 4 = 128
        // bytes.
        decompressed.resize(size_t((width + 3) & ~3) * size_t((height + 3) & ~3) * 4);
        // A format that cannot be decoded ends here, before the destination is written.
        if (!DecompressNativeTextureFormat(m_TextureFormat, width, height, pixels, width, height, decompressed.data()))
            return false;
        source = ImageReference(width, height, width * 4, kTexFormatRGBA32, decompressed.data());
    }
    else
        source = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_TextureFormat), m_TextureFormat,
                                const_cast<UInt8*>(pixels));

    if (scale)
        destination.BlitImage(source, BlitBilinearScale);
    else
    {
        destination.BlitImage(source, BlitCopy);
        // width and height are those of the copied level, such as 100 x 60 inside 128 x 64.
        PadImageBorder(destination, width, height);
    }
    return true;
}

// Gives a view into m_TexData, not a copy, so writes change the texture's pixels directly and
// reach the device only with the next upload. The view is valid until the block is freed by
// InitTexture, DestroyTexture or the upload of a texture that is not readable. Compressed formats
// are refused, and failures are not logged.
bool Texture2D::GetImageReference(ImageReference& out, int imageIndex, int mipLevel)
{
    if (m_TexData == nullptr || IsCompressedTextureFormat(m_TextureFormat) || m_Width == 0 || m_Height == 0)
        return false;
    const int levels = m_MipMap ? CalculateMipMapCount(m_Width, m_Height, 1) : 1;
    if (imageIndex < 0 || imageIndex >= m_ImageCount || mipLevel < 0 || mipLevel >= levels)
        return false;
    const int width = LevelSide(m_Width, mipLevel);
    const int height = LevelSide(m_Height, mipLevel);
    out = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_TextureFormat), m_TextureFormat,
                         m_TexData + size_t(imageIndex) * size_t(m_CompleteImageSize) +
                             size_t(CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel)));
    return true;
}

// Rewrites the smaller levels of each image in place from its first level. The device copy stays
// as it is until an upload.
void Texture2D::RebuildMipMap()
{
    if (m_TexData == nullptr || !m_MipMap || m_Width == 0 || m_Height == 0)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    for (int image = 0; image < m_ImageCount; ++image)
        CreateMipMap(m_TexData + size_t(image) * size_t(m_CompleteImageSize), m_Width, m_Height,
                     GetBytesFromTextureFormat(m_TextureFormat), m_TextureFormat);
}

// The levels are rebuilt first so that the upload carries them. For a compressed texture the
// rebuild logs an error, and the upload still sends the levels as stored.
void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTexture(false);
}

// For callers that have written the mip levels themselves, which a rebuild would overwrite.
void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTexture(false);
}

// A power-of-two texture is never uploaded under the second ID; its m_TexID already shows the
// pixels at their own size.
TextureID Texture2D::GetUnscaledTextureID() const
{
    return m_UnscaledTextureUploaded ? m_UnscaledTexID : m_TexID;
}

// Both device textures need the settings, or the unscaled one would go on sampling with the old
// ones.
void Texture2D::ApplySettings()
{
    const bool sRGB = GetActiveSRGBFlag();
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), sRGB);
    if (m_UnscaledTextureUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), HasMipMap(), sRGB);
    NotifyMipBiasChanged();
}

void Texture2D::ReloadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    // A readable texture keeps its pixels after an upload, so they can be sent again without the
    // disk.
    if (m_TexData != nullptr || m_IsReadable)
    {
        GfxDevice& device = GetGfxDevice();
        if (m_TextureUploaded)
            device.DeleteTexture(m_TexID);
        if (m_UnscaledTextureUploaded)
            device.DeleteTexture(m_UnscaledTexID);
        // Cleared along with the deletion, so that the flags stay true to the device even if
        // UploadTexture returns early.
        m_TextureUploaded = false;
        m_UnscaledTextureUploaded = false;
        UploadTexture(true);
        return;
    }
    // The pixels were freed after the upload: read the object again, which
    // uploads it, and keep the settings changed at run time.
    const TextureSettings settings = m_TextureSettings;
    if (PersistentManagerInterface* manager = GetPersistentManagerInterface())
        manager->ReloadFromDisk(this);
    // Reading the object replaced the settings with the stored ones and its upload applied those,
    // so the kept ones have to be sent again.
    m_TextureSettings = settings;
    ApplySettings();
}

// Compares the sides as powers of two and takes the larger step of the two axes. From 100 x 60 to
// 32 x 32 the width goes from 128 to 32, two steps, and the height from 64 to 32, one step, so the
// result is level 2, which is 25 x 15. A larger wanted size gives 0. The result is not limited to
// the levels that exist; callers clamp it.
int GetMipLevelForSize(int width, int height, int wantedWidth, int wantedHeight)
{
    const int dx = HighestBit(NextPowerOfTwo(UInt32(width))) - HighestBit(NextPowerOfTwo(UInt32(wantedWidth)));
    const int dy = HighestBit(NextPowerOfTwo(UInt32(height))) - HighestBit(NextPowerOfTwo(UInt32(wantedHeight)));
    return std::max(0, std::max(dx, dy));
}

// Returns a texture without pixels, which InitTexture can then supply. The default and the
// instantiate-or-code modes accept that silently in AfterLoad; other modes go on to UploadTexture,
// which logs the missing memory.
Texture2D* CreateTexture2DObject(AfterLoadMode mode, MemLabel label)
{
    Texture2D* texture =
        static_cast<Texture2D*>(ConstructObjectWithLabel<Texture2D>(label, kCreateObjectDefault, __FILE__, __LINE__));
    if (texture == nullptr)
        return nullptr;
    Object::AllocateInstanceIDLocked(texture);
    texture->Reset();
    texture->AfterLoad(mode);
    return texture;
}
