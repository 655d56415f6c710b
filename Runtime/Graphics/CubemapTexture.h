#pragma once

#include "Runtime/Graphics/Texture2D.h"

// Six square power-of-two faces of one size, stored as the six images of a
// Texture2D in face order. Never scaled or padded; keeps its pixels after the
// upload; always sampled with clamped wrapping.
class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap, Texture2D, kClassIDCubemap, false)

public:
    Cubemap(MemLabel label, ObjectCreationMode mode);

    TextureDimension GetDimension() const override { return kTexDimCUBE; }
    // Nothing without cube-map support. A stored size or face count the
    // device cannot take is logged; fewer than six faces or a size other
    // than the GL size uploads nothing (the device reads six faces of the GL
    // size). Then wrap mode 1 and the settings applied. The device's cube
    // upload takes no upload flag, so forced changes nothing.
    void UploadTexture(bool forced) override;
    // Square power-of-two faces only (0 x 0 allowed); always six images.
    bool InitTexture(int width, int height, TextureFormat format, int flags = 0, int imageCount = 6) override;

    static void RegisterClass();
};
