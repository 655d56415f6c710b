#pragma once

// A null device that reads every byte it is handed for an upload, so that a
// texture passing more bytes than it owns is caught by AddressSanitizer.

#include "Runtime/GfxDevice/GfxDeviceNull.h"

class TextureFuzzDevice : public GfxDeviceNull
{
public:
    void UploadTexture2D(TextureID, TextureDimension, const UInt8* data, int dataSize, int, int, int, int, UInt32, int,
                         int, int) override
    {
        Touch(data, dataSize);
    }
    void UploadTextureCube(TextureID, const UInt8* data, int dataSize, int, int, int, int) override
    {
        Touch(data, dataSize);
    }

    volatile unsigned sink = 0;

private:
    void Touch(const UInt8* data, int size)
    {
        unsigned sum = 0;
        for (int i = 0; data != nullptr && i < size; ++i)
            sum += data[i];
        sink = sum;
    }
};
