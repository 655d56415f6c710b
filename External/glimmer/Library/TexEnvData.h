#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

namespace Glimmer
{
// What the device needs to set up one texture unit (TexEnv::PrepareData fills
// it, ApplyTexEnvData hands it to the device). Byte layout: 0 texture ID, 4
// property ID, 8 mip bias, 12 dimension (bits 0-3) and texgen mode (bits
// 4-7), 13 bit 0 the identity-matrix flag, 16 the texture matrix (the two
// bytes between are zero).
struct TexEnvData
{
    TextureID textureID;
    int nameID;
    float mipBias;
    UInt8 dimensionAndTexGen;
    UInt8 flags;
    Matrix4x4f matrix;

    TextureDimension GetDimension() const { return TextureDimension(dimensionAndTexGen & 0x0F); }
    int GetTexGen() const { return dimensionAndTexGen >> 4; }
    bool IsIdentity() const { return (flags & 1) != 0; }
};
static_assert(sizeof(TexEnvData) == 80, "TexEnvData is 16 bytes of header and a 64-byte matrix");
} // namespace Glimmer

// Binds data's texture to unit and sets it up on the device that executes the
// commands: SetTexture, then for units 0 to 7 SetTextureTransform, then
// SetTextureBias.
void ApplyTexEnvData(int unit, const Glimmer::TexEnvData& data);
