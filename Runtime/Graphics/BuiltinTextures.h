#pragma once

// The textures the engine makes for itself: white, black, red, gray, bump,
// the lightmap stand-ins, the grayscale ramp, the random-rotation and light
// attenuation lookups, the circle falloff and a default texture per texture
// dimension. Made once, on the main thread, at the first render setup
// (InitializeBuiltinTextures), as hidden objects (hide flags 13: neither
// saved nor shown) through the ordinary texture classes, and bound to the
// device's built-in texture environments so that shaders find them by name
// and read their texel sizes from the built-in vectors. They live until the
// process ends.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Math/Vector3.h"

class Cubemap;
class Texture2D;
class Texture3D;

// Per-pixel fill functions. pixel points at the pixel's first byte; rows run
// from y = 0 up, columns from x = 0, slices (3D) outermost. A cube face's
// fill gets the direction (unit length) through the texel's centre.
typedef void (*BuiltinTexture2DFill)(Texture2D* texture, UInt8* pixel, int x, int y, int width, int height);
typedef void (*BuiltinTexture3DFill)(Texture3D* texture, UInt8* pixel, int x, int y, int z, int width, int height,
                                     int depth);
typedef void (*BuiltinCubemapFill)(Cubemap* texture, UInt8* pixel, const Vector3f& direction);

// A hidden texture of the size and format, filled pixel by pixel and
// uploaded: with mip maps the chain is rebuilt from level 0 first. Null when
// the texture cannot be made (size or format refused).
Texture2D* CreateBuiltinTexture2D(int width, int height, TextureFormat format, BuiltinTexture2DFill fill, bool mipMaps);
// depth slices of width × height.
Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, TextureFormat format, BuiltinTexture3DFill fill);
// Six faces of size × size, filled in face order (+x, -x, +y, -y, +z, -z).
Cubemap* CreateBuiltinCubemap(int size, TextureFormat format, BuiltinCubemapFill fill);

// Makes every built-in texture on its first call and binds them; later calls
// do nothing. The default cube map needs cube-map support, the default 3D
// texture and the dither mask 3D textures; the attenuation texture is 16-bit
// where the capabilities take format 9, else 8-bit alpha. Main thread only.
void InitializeBuiltinTextures();

// Null until InitializeBuiltinTextures ran.
Texture2D* GetWhiteTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetCircleFalloffTexture();
// 0 until InitializeBuiltinTextures ran.
TextureID GetBlackTextureID();
// The default texture of a dimension: 2 and 5 the default 2D texture, 4 the
// default cube map, 3 the default 3D texture, each only when it was made; 0
// for every other dimension.
TextureID GetDefaultTextureID(int dimension);
// Texture environments without a texture take these defaults when they
// prepare a texture unit (the shader library's default-texture slot).
void InstallBuiltinTextureSeams();

// Destroys the built-in textures and lets the next InitializeBuiltinTextures
// make them again. Tests only: the engine keeps them for the process.
void ResetBuiltinTexturesForTests();
