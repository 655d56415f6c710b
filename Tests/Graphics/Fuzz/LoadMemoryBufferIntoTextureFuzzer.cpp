// Arbitrary bytes through LoadMemoryBufferIntoTexture into a texture that
// already has pixels (its size, format and mip flag from the first byte;
// sometimes marked non-readable): JPEG, then PNG, then the error picture, then
// the upload and a reload. A crash or out-of-bounds access is a fault; the call
// must answer true.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Tests/Graphics/Fuzz/TextureFuzzDevice.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    static TextureFuzzDevice device;
    SetGfxDevice(&device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const UInt8 options = data[0];
    ++data;
    --size;
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
    texture->InitTexture(3 + (options & 3), 2, (options & 4) != 0 ? kTexFormatRGB24 : kTexFormatARGB32,
                         (options >> 3) & 1, 1);
    if (!LoadMemoryBufferIntoTexture(*texture, data, size, false, (options & 16) != 0))
        __builtin_trap();
    texture->ReloadToGfxDevice();
    DestroySingleObject(texture);
    return 0;
}
