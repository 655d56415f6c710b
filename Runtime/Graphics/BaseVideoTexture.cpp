/*
 * Backs a continuously changing picture with a CPU frame buffer and a power-of-two device texture,
 * and steps all live instances through one process-wide list. InitVideoMemory sizes and creates
 * both; after new pixels are written to the buffer, UploadTextureData pads the edges and sends the
 * used rectangle to the device. The constructor and destructor maintain the list, and the static
 * passes walk it to call the virtual Update, Pause or Stop. Those calls may create or destroy
 * textures, so the list is compacted only when no pass is running.
 */
#include "Runtime/Graphics/BaseVideoTexture.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

namespace
{
// The clearing value: bytes FF 00 00 00 in memory.
constexpr std::uint32_t kClearPixel = 255;
// Pixel counts the buffer and the full-size block may reach (30 bits).
constexpr std::int64_t kPixelLimit = std::int64_t(1) << 30;
// Device sampling values: filter 1 is bilinear, wrap 1 is clamp.
constexpr int kBilinearFilter = 1;
constexpr int kClampWrap = 1;

// Every live video texture, in creation order. A texture destroyed while a
// pass walks the list leaves a null behind, swept when the pass ends.
std::vector<BaseVideoTexture*>& GetVideoTextures()
{
    // A function-local static is built at first use, so the list exists however early the first
    // texture is constructed.
    static std::vector<BaseVideoTexture*> textures;
    return textures;
}
// A counter, not a flag, because a callback may start another pass. An inner pass that compacted
// the list would shift entries under the outer pass's index.
int gPassDepth = 0;

template <class Action> void ForEachVideoTexture(Action action)
{
    std::vector<BaseVideoTexture*>& textures = GetVideoTextures();
    ++gPassDepth;
    // Textures made during the pass wait for the next one.
    const size_t count = textures.size();
    // Indices stay valid when a callback constructs a texture and push_back reallocates the
    // storage; iterators would not. Entries do not move during a pass, because the destructor only
    // nulls its slot.
    for (size_t i = 0; i < count; ++i)
    {
        if (textures[i] != nullptr)
            action(*textures[i]);
    }
    if (--gPassDepth == 0)
        textures.erase(std::remove(textures.begin(), textures.end(), nullptr), textures.end());
}
} // namespace

BaseVideoTexture::BaseVideoTexture(MemLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    GetVideoTextures().push_back(this);
}

BaseVideoTexture::~BaseVideoTexture()
{
    ReleaseVideoMemory();
    std::vector<BaseVideoTexture*>& textures = GetVideoTextures();
    std::vector<BaseVideoTexture*>::iterator found = std::find(textures.begin(), textures.end(), this);
    if (found != textures.end())
    {
        if (gPassDepth > 0)
            *found = nullptr;
        else
            textures.erase(found);
    }
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DeleteTexture(m_TexID);
}

int BaseVideoTexture::GetRuntimeMemorySize() const
{
    // Counts the device texture, not the CPU buffer. The product fits an int because
    // InitVideoMemory refuses larger blocks; before the first call it is 16 * 16 * 4 = 1024.
    return m_TextureWidth * m_TextureHeight * 4;
}

bool BaseVideoTexture::ExtractImage(ImageReference& destination, int) const
{
    if (m_ImageBuffer == nullptr)
        return false;
    // The row pitch is the stride, while the size is the picture's, so the spare column and row
    // stay out of the extracted image.
    const ImageReference source(m_VideoWidth, m_VideoHeight, m_Stride * 4, GetBufferTextureFormat(), m_ImageBuffer);
    destination.BlitImage(source, BlitCopy);
    return true;
}

TextureFormat BaseVideoTexture::GetBufferTextureFormat() const
{
    return kTexFormatARGB32;
}

int BaseVideoTexture::GetColorSpaceFlag() const
{
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
}

void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    // Must run before m_Stride changes: the start of the old allocation is found by stepping back
    // one old stride.
    ReleaseVideoMemory();
    if (width < 1 || height < 1)
    {
        ErrorStringObject(Format("Video texture cannot hold a picture of %d x %d pixels.", width, height),
                          GetInstanceID());
        return;
    }

    // Every size in 64 bits: the 32-bit products wrap for large pictures.
    const std::int64_t textureWidth = std::int64_t(std::bit_ceil(std::uint64_t(width)));
    const std::int64_t textureHeight = std::int64_t(std::bit_ceil(std::uint64_t(height)));
    // A 640 x 480 picture gets a 1024 x 512 texture, a stride of 641 and 481 rows. A width of 256
    // is already a power of two, so the stride stays 256 and there is no spare column.
    const std::int64_t stride = std::min<std::int64_t>(textureWidth, std::int64_t(width) + 1);
    const std::int64_t rows = std::min<std::int64_t>(textureHeight, std::int64_t(height) + 1);
    const std::int64_t pixels = stride * (rows + 1);
    // A product of two powers of two, so the largest block that passes has 2^28 pixels (16384 x
    // 16384, for example): 2^29 pixels would take 2^31 bytes, one more than INT_MAX.
    const std::int64_t blockPixels = textureWidth * textureHeight;
    // The buffer and the full-size block must stay below 30 bits of pixels,
    // and their byte counts must fit the device's int sizes.
    if (pixels >= kPixelLimit || blockPixels >= kPixelLimit || blockPixels * 4 > INT_MAX || pixels * 4 > INT_MAX)
    {
        // The size fields keep their former values here, but the buffer is already released, so
        // UploadTextureData and ExtractImage do nothing.
        ErrorString("integer overflow in multiplication");
        return;
    }

    m_VideoWidth = width;
    m_VideoHeight = height;
    m_TextureWidth = int(textureWidth);
    m_TextureHeight = int(textureHeight);
    m_Stride = int(stride);
    m_Rows = int(rows);

    // One row more than m_Rows is allocated, and the frame-buffer pointer starts after that
    // leading row. The fill below does not touch the leading row.
    void* allocation =
        AllocateWithLabel(size_t(pixels) * 4, 16, GetMemoryLabel(), kAllocateOptionNone, __FILE__, __LINE__);
    m_ImageBuffer = static_cast<std::uint32_t*>(allocation) + m_Stride;
    std::fill_n(m_ImageBuffer, size_t(stride * rows), kClearPixel);

    const int colorSpace = GetColorSpaceFlag();
    GfxDevice& device = GetGfxDevice();
    {
        // UploadTextureData later replaces just the stride x rows corner, so the whole texture
        // needs defined pixels now. The inner scope frees this temporary block, 2 MiB for 1024 x
        // 512, right after the upload.
        std::vector<std::uint32_t> block(size_t(blockPixels), kClearPixel);
        device.UploadTexture2D(m_TexID, kTexDim2D, reinterpret_cast<const UInt8*>(block.data()), int(blockPixels * 4),
                               m_TextureWidth, m_TextureHeight, GetBufferTextureFormat(), 1, 1, 0, 0, colorSpace);
    }
    m_UpdatedThisFrame = true;

    // Straight to the device: a video texture's sampling is fixed.
    device.SetTextureParams(m_TexID, kTexDim2D, kBilinearFilter, kClampWrap, 1, false, colorSpace != 0);

    // For 640 x 480 in 1024 x 512 the scale is 0.625 by 0.9375.
    SetUVScale(float(m_VideoWidth) / float(m_TextureWidth), float(m_VideoHeight) / float(m_TextureHeight));
    NotifyUVScaleChanged();
}

void BaseVideoTexture::UploadTextureData()
{
    if (m_ImageBuffer == nullptr)
        return;
    if (m_Rows > m_VideoHeight && m_Rows > 1)
        std::memcpy(m_ImageBuffer + size_t(m_VideoHeight) * size_t(m_Stride),
                    m_ImageBuffer + size_t(m_VideoHeight - 1) * size_t(m_Stride), size_t(m_Stride) * 4);
    if (m_Stride > m_VideoWidth && m_Stride > 1)
    {
        // Runs over the spare row too, so the corner pixel repeats the picture's last pixel. At
        // 640 x 480, column 639 is copied to column 640 in all 481 rows.
        for (int row = 0; row < m_Rows; ++row)
        {
            std::uint32_t* line = m_ImageBuffer + size_t(row) * size_t(m_Stride);
            line[m_VideoWidth] = line[m_VideoWidth - 1];
        }
    }
    GetGfxDevice().UploadTextureSubData2D(m_TexID, reinterpret_cast<const UInt8*>(m_ImageBuffer), m_Stride * m_Rows * 4,
                                          0, 0, 0, m_Stride, m_Rows, GetBufferTextureFormat());
    m_UpdatedThisFrame = true;
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    if (m_ImageBuffer == nullptr)
        return;
    // Hands back the pointer the allocator returned, one stride before the first picture row.
    FreeWithLabel(m_ImageBuffer - m_Stride, GetMemoryLabel());
    m_ImageBuffer = nullptr;
}

void BaseVideoTexture::UpdateVideoTextures()
{
    ForEachVideoTexture(
        [](BaseVideoTexture& texture)
        {
            // Cleared for stopped textures as well. A texture created during this pass is not
            // visited, so a mark set by its InitVideoMemory lasts until the next pass.
            texture.m_UpdatedThisFrame = false;
            if (texture.m_IsPlaying)
                texture.Update();
        });
}

void BaseVideoTexture::PauseVideoTextures()
{
    ForEachVideoTexture([](BaseVideoTexture& texture) { texture.Pause(); });
}

void BaseVideoTexture::StopVideoTextures()
{
    ForEachVideoTexture([](BaseVideoTexture& texture) { texture.Stop(); });
}

void BaseVideoTexture::InstallPlayerLoopSeams()
{
    // Update and stop belong to the player loop's table, pause to the engine's.
    GetPlayerLoopSeams().updateAllVideoTextures = &BaseVideoTexture::UpdateVideoTextures;
    GetPlayerLoopSeams().stopAllVideoTextures = &BaseVideoTexture::StopVideoTextures;
    GetEngineSeams().pauseAllVideoTextures = &BaseVideoTexture::PauseVideoTextures;
}
