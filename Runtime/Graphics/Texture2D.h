#pragma once

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

class ImageReference;

// A texture that holds its pixels in memory: m_ImageCount images of one
// format, each a full mip chain or one level, read from asset files or made
// at run time, and uploaded to the device. A texture whose sides are not
// powers of two is uploaded twice: bilinearly scaled up to the next powers of
// two (what rendering samples) and padded to them with its edge pixels
// repeated (the unscaled texture). A texture that is not readable frees its
// pixels at its first upload and is read from its file again to reload.
// Textures read on the loading thread wait in a queue that the main thread
// uploads in one batch (UploadPendingTextures). The base of Cubemap and
// Texture3D, which reuse the storage, serialization and upload preparation.
class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D, Texture, kClassIDTexture2D, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // No pixels; two texture IDs from the device's atomic counter (the
    // constructor may run on the loading thread).
    Texture2D(MemLabel label, ObjectCreationMode mode);
    // Leaves the pending-upload queue, deletes both device textures, frees the
    // pixels, returns the unscaled ID.
    ~Texture2D() override;

    // 0 (run time) and 4 (copy) without pixels: nothing; the loading-thread
    // bit on a texture already uploaded: nothing; otherwise UploadTexture.
    void AfterLoad(AfterLoadMode mode) override;
    // Loading thread: joins the pending-upload queue, then sleeps 1 ms.
    void AfterLoadThreaded() override;
    // Texture::Reset, then the settings back to their defaults.
    void Reset() override;
    int GetRuntimeMemorySize() const override { return int(sizeof(Texture2D)); }

    TextureDimension GetDimension() const override { return TextureDimension(m_TextureDimension); }
    // ExtractImageInternal with scaling.
    bool ExtractImage(ImageReference& destination, int imageIndex = 0) const override;
    // The unscaled ID once the padded upload happened, else the main ID.
    TextureID GetUnscaledTextureID() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    // The main ID and, once uploaded, the unscaled ID; then the users.
    void ApplySettings() override;
    // Unreloadable: nothing. Pixels or readable: delete and a forced upload.
    // Otherwise the object is read from its file again (keeping the run-time
    // settings) and its settings re-applied.
    void ReloadToGfxDevice() override;

    // Sends the pixels to the device (see the class comment). Upload flags 1
    // when forced or the first time; the master texture limit as levels to
    // skip.
    virtual void UploadTexture(bool forced);
    // flags bit 0: with mip maps. Width and height 0 to 10000 and a valid
    // format, else an error and false; a size that overflows 32 bits: false
    // silently. The texture is unchanged on failure; on success it holds new,
    // uninitialised pixels and nothing uploaded.
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags = 0, int imageCount = 1);
    // RebuildMipMap, then UploadTexture(false).
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();

    // A view of one level of one image; false without pixels (also for a
    // width or height of 0), for a compressed format, or for an image or
    // level out of range.
    bool GetImageReference(ImageReference& out, int imageIndex = 0, int mipLevel = 0);
    // Converts image imageIndex into destination: the data level nearest the
    // destination's size, decompressed when compressed, then scaled
    // bilinearly (scale) or copied with its border repeated.
    bool ExtractImageInternal(ImageReference& destination, bool scale, int imageIndex) const;
    // Levels 1 and up of every image from level 0; compressed pixels are
    // refused with an error.
    void RebuildMipMap();
    // Frees the pixels and deletes what is uploaded.
    void DestroyTexture();

    UInt8* GetRawImageData() { return m_TexData; }
    const UInt8* GetRawImageData() const { return m_TexData; }
    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    bool IsPowerOfTwo() const { return m_IsPowerOfTwo; }
    bool IsUploaded() const { return m_TextureUploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledTextureUploaded; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }
    TextureID GetUnscaledTextureIDField() const { return m_UnscaledTexID; }

    static void RegisterClass();
    // Main thread: uploads every queued texture. A batch of at most 512 KB
    // releases the queue before uploading; a larger one keeps it locked until
    // its uploads are done, so the loading thread waits.
    static void UploadPendingTextures();

protected:
    // The mip count the device gets: the full chain of the GL size with mip
    // maps, else 1.
    int GetGLMipCount() const;
    // Image data of size bytes under the texture's label, 32-byte aligned,
    // with one pixel of slack for uncompressed formats.
    UInt8* AllocateImageData(int byteCount, TextureFormat format) const;
    void FreeImageData(UInt8* data) const;
    // Whether the stored fields describe the block of byteCount bytes.
    bool IsStoredImageBlockValid(SInt32 byteCount) const;
    template <class TransferFunction> void TransferImageData(TransferFunction& transfer);
    void SetGLSizeFromDataSize();

    UInt8* m_TexData = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    TextureFormat m_TextureFormat = kTexFormatARGB32;
    int m_CompleteImageSize = 0;
    TextureID m_UnscaledTexID;
    int m_ImageCount = 0;
    int m_TextureDimension = kTexDimNone;
    int m_GLWidth = 0;
    int m_GLHeight = 0;
    bool m_MipMap = false;
    bool m_IsPowerOfTwo = true;
    bool m_TextureUploaded = false;
    bool m_UnscaledTextureUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_IsUnreloadable = false;
};

template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", kNotEditableMask);
    transfer.Transfer(m_Height, "m_Height", kNotEditableMask);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", kNotEditableMask);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", kHideInEditorMask);
    transfer.Transfer(m_MipMap, "m_MipMap", kNotEditableMask);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kNotEditableMask);
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", kNotEditableMask);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHideInEditorMask);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    // The reference-remapping walk has nothing to visit in the pixels.
    if (!transfer.IsRemapPPtrTransfer())
        TransferImageData(transfer);
}

// How many levels below level 0 a chain of (width, height) must go to reach
// (wantedWidth, wantedHeight), both sides taken at their next powers of two;
// never below 0.
int GetMipLevelForSize(int width, int height, int wantedWidth, int wantedHeight);

// The shell's factory for textures made from code: allocation with the
// label, construction, a run-time instance ID, Reset, then AfterLoad with the
// mode.
Texture2D* CreateTexture2DObject(AfterLoadMode mode, MemLabel label);
