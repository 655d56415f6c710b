// Reads arbitrary bytes as a texture's stored object data into a fresh
// Texture2D or Cubemap, then runs what reads its pixels: AfterLoad (uploads to
// a device that reads every byte handed over), ExtractImage, every level's
// GetImageReference and RebuildMipMap. A crash or out-of-bounds access is a
// fault; damaged data must leave a texture without pixels.
//
// The first byte picks the form: 0 feeds the rest as the object's bytes; 1 to
// 5 overlay the rest, from a position chosen by the next two bytes, onto a
// sample texture (RGBA non-power-of-two chain, DXT1, PVRTC, RGB565 cube, two
// alpha images) so that the damage lands inside a well-formed object.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Tests/Graphics/Fuzz/TextureFuzzDevice.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
struct Sample
{
    ClassID classID;
    int width, height;
    TextureFormat format;
    int flags, images;
};
const Sample kSamples[] = {
    {kClassIDTexture2D, 0, 0, 0, 0, 0},
    {kClassIDTexture2D, 20, 12, kTexFormatRGBA32, 1, 1},
    {kClassIDTexture2D, 16, 8, kTexFormatDXT1, 1, 1},
    {kClassIDTexture2D, 12, 6, kTexFormatPVRTC_RGBA4, 1, 1},
    {kClassIDCubemap, 8, 8, kTexFormatRGB565, 1, 6},
    {kClassIDTexture2D, 5, 3, kTexFormatAlpha8, 0, 2},
};

Texture2D* NewTexture(ClassID classID)
{
    return static_cast<Texture2D*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

std::vector<UInt8> WriteTexture(Texture2D& texture)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0);
    texture.VirtualRedirectTransfer(transfer);
    transfer.CompleteWriting();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

std::vector<UInt8> MakeSample(const Sample& sample)
{
    Texture2D* texture = NewTexture(sample.classID);
    Texture2D* plain = NewTexture(kClassIDTexture2D);
    // The plain class holds any description; its bytes are read into either.
    plain->InitTexture(sample.width, sample.height, sample.format, sample.flags, sample.images);
    for (int i = 0; i < plain->GetCompleteImageSize() * plain->GetImageCount(); ++i)
        plain->GetRawImageData()[i] = UInt8(i * 7);
    std::vector<UInt8> bytes = WriteTexture(*plain);
    DestroySingleObject(plain);
    DestroySingleObject(texture);
    return bytes;
}

void ReadTexture(ClassID classID, const UInt8* data, std::size_t size)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(const_cast<UInt8*>(data), const_cast<UInt8*>(data) + size);
    MemoryCacheReader source(view);
    Texture2D* texture = NewTexture(classID);
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, size, 0);
    texture->VirtualRedirectTransfer(transfer);
    transfer.EndRead();
    texture->CheckConsistency();
    texture->AfterLoad(kAfterLoadFromDisk);
    Image destination(9, 5, kTexFormatRGBA32);
    for (int image = 0; image < texture->GetImageCount() && image < 8; ++image)
        texture->ExtractImage(destination, image);
    ImageReference level;
    // Formats 6 and 9 answer with an empty reference (no image layout).
    for (int image = 0; image < texture->GetImageCount() && image < 8; ++image)
        for (int mip = 0; mip < 16 && texture->GetImageReference(level, image, mip); ++mip)
            if (level.IsValid())
                std::memset(level.GetImageData(), 0x5A, size_t(level.GetRowBytes()) * size_t(level.GetHeight()));
    texture->RebuildMipMap();
    texture->UploadTexture(true);
    DestroySingleObject(texture);
}

constexpr int kSampleCount = int(sizeof(kSamples) / sizeof(kSamples[0]));
std::vector<UInt8> gSamples[kSampleCount];
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    static TextureFuzzDevice device;
    SetGfxDevice(&device);
    GetGraphicsCaps().hasCubeMaps = true;
    for (int kind = 1; kind < kSampleCount; ++kind)
        gSamples[kind] = MakeSample(kSamples[kind]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int kind = data[0] % kSampleCount;
    // Odd second bytes read raw input as a cube map.
    const ClassID rawClass = size > 1 && (data[1] & 1) != 0 ? kClassIDCubemap : kClassIDTexture2D;
    if (kind == 0 || size < 3)
    {
        ReadTexture(rawClass, data + 1, size - 1);
        return 0;
    }
    std::vector<UInt8> bytes = gSamples[kind];
    const std::size_t position = (std::size_t(data[1]) | std::size_t(data[2]) << 8) % bytes.size();
    for (std::size_t i = 3; i < size; ++i)
    {
        const std::size_t target = position + i - 3;
        if (target < bytes.size())
            bytes[target] = data[i];
        else
            bytes.push_back(data[i]);
    }
    ReadTexture(kSamples[kind].classID, bytes.data(), bytes.size());
    return 0;
}
