#pragma once

#include "Runtime/Graphics/Texture.h"

#include <cstdint>

// The abstract base of textures whose pixels a source outside the engine
// produces continuously. Keeps one CPU frame buffer of 32-bit pixels a little
// larger than the picture (a spare column and row, when the power-of-two size
// leaves room, repeat the picture's edge so bilinear sampling at the border of
// the used part does not bleed), a device texture of the next power-of-two
// size whose used part the UV scale describes, a play state, and the
// process-wide list of live video textures that the player loop updates once
// per frame. Subclasses say how a frame arrives (Update) and which pixel
// layout the buffer holds (GetBufferTextureFormat). Main thread only; a
// subclass that receives frames on another thread guards the buffer itself.
class BaseVideoTexture : public Texture
{
    DECLARE_OBJECT_CLASS(BaseVideoTexture, Texture, kClassIDTexture, true)

public:
    // 16 x 16 nominal, no buffer, stopped; joins the list.
    BaseVideoTexture(MemLabel label, ObjectCreationMode mode);
    // Frees the buffer, leaves the list, deletes the device texture.
    ~BaseVideoTexture() override;

    // Texture width x texture height x 4.
    int GetRuntimeMemorySize() const override;

    TextureDimension GetDimension() const override { return kTexDim2D; }
    // false without a buffer; else the picture (video size) converted into
    // destination.
    bool ExtractImage(ImageReference& destination, int imageIndex = 0) const override;
    int GetDataWidth() const override { return m_VideoWidth; }
    int GetDataHeight() const override { return m_VideoHeight; }
    bool HasMipMap() const override { return false; }
    // The pixels come back with the next frame.
    void ReloadToGfxDevice() override {}

    // Fetches a new frame when one is ready and uploads it.
    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }
    // The texture format of the buffer's pixels: ARGB32 here.
    virtual TextureFormat GetBufferTextureFormat() const;

    // Sets up the buffer (filled with the 32-bit value 255) and the device
    // texture for a picture of width x height, releasing any buffer held
    // before. Sizes whose pixel or byte counts do not fit the device's 32-bit
    // sizes are refused with "integer overflow in multiplication" and leave
    // no buffer.
    void InitVideoMemory(int width, int height);
    // Copies the last row and column into the spare ones, then uploads the
    // stride x rows rectangle. Nothing without a buffer.
    void UploadTextureData();
    // Frees the buffer (from the start of the allocation, one row before the
    // frame-buffer pointer); the pointer becomes null.
    void ReleaseVideoMemory();

    // The picture's first row; null without a buffer. stride pixels per row.
    std::uint32_t* GetImageBuffer() const { return m_ImageBuffer; }
    int GetStride() const { return m_Stride; }
    int GetRows() const { return m_Rows; }
    int GetTextureWidth() const { return m_TextureWidth; }
    int GetTextureHeight() const { return m_TextureHeight; }
    bool IsUpdatedThisFrame() const { return m_UpdatedThisFrame; }

    // Player loop, once per frame: each texture of the list in order clears
    // its updated mark, then updates when playing. A texture destroyed during
    // the pass (by another's Update) is skipped.
    static void UpdateVideoTextures();
    // A new level replaces the scene: every texture pauses.
    static void PauseVideoTextures();
    // The application quits: every texture stops.
    static void StopVideoTextures();
    // Fills the player loop's video-texture steps with the three above.
    static void InstallPlayerLoopSeams();

private:
    // m_ColorSpace while the active colour space is linear, else 0.
    int GetColorSpaceFlag() const;

    int m_VideoWidth = 16;
    int m_VideoHeight = 16;
    int m_TextureWidth = 16;
    int m_TextureHeight = 16;
    int m_Stride = 0;
    int m_Rows = 0;
    std::uint32_t* m_ImageBuffer = nullptr;
    bool m_IsPlaying = false;
    bool m_UpdatedThisFrame = false;
};
