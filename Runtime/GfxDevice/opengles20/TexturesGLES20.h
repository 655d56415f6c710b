#pragma once

// Texture upload of the OpenGL ES 2.0 device: the table that maps each
// TextureFormat to a GL upload, the choice of the format a level actually
// goes to GL in (formats the context lacks are converted, compressed ones
// decompressed in software, with a console warning once per upload), and the
// 2D, sub-rectangle and cube uploads behind the device's slots 85 to 87.
// The 2D and sub-rectangle uploads serve the OpenGL ES 1.1 device as well.

#include "Runtime/Graphics/TextureSettings.h"

#include <cstdint>

class GfxDevice;
class GfxDeviceGLES20;

// The format a level of format goes to GL in: format itself when the table
// has a GL format for it and the capabilities mark it supported, else its
// fallback. compressedUpload: the answer is compressed; decompress: a
// compressed format is decoded in software (the warning of its family is
// printed).
// Sends the sampling parameters of the texture bound to target: anisotropy
// (where the device has it), wrap mode, and the filters, which fall back to
// bilinear for a trilinear texture without mip levels. Both OpenGL ES
// devices use it.
void ApplyTextureSamplingGLES(uint32_t target, int filter, int wrap, int anisoLevel, bool hasMipMap);

TextureFormat ChooseUploadFormat(TextureFormat format, bool& compressedUpload, bool& decompress);
// The table's internal format, GL format and type; internal 0 or less: none.
int GetGLTextureFormat(TextureFormat format, uint32_t& glFormat, uint32_t& glType);
// The compressed internal format (0 or less: none) and the byte size of a
// level of width x height.
int GetGLCompressedFormat(TextureFormat format, int width, int height, int& imageSize);

// The colour a work buffer gets when its level can be neither decoded nor
// converted: opaque mid grey (R, G, B, A bytes).
extern const uint8_t kUndecodableTextureColor[4];

void UploadTexture2DGLES20(GfxDevice& device, TextureID texture, TextureDimension dimension, const uint8_t* data,
                           int width, int height, TextureFormat format, int mipCount, int skipMipLevels);
void UploadTextureSubData2DGLES20(GfxDevice& device, TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                  int width, int height, TextureFormat format);
void UploadTextureCubeGLES20(GfxDeviceGLES20& device, TextureID texture, const uint8_t* data, int faceDataSize,
                             int size, TextureFormat format, int mipCount);
