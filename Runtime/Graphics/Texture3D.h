#pragma once

#include "Runtime/Graphics/Texture2D.h"

// A volume: one image per slice, all three sides powers of two. Not entered
// in the class registry; both OpenGL ES devices refuse its upload.
class Texture3D : public Texture2D
{
    DECLARE_OBJECT_CLASS(Texture3D, Texture2D, 117, false)

public:
    Texture3D(MemLabel label, ObjectCreationMode mode);

    TextureDimension GetDimension() const override { return kTexDim3D; }
    // The device's volume upload, then the settings applied.
    void UploadTexture(bool forced) override;
    // imageCount is the depth; width, height and depth powers of two.
    bool InitTexture(int width, int height, TextureFormat format, int flags = 0, int imageCount = 1) override;
};
