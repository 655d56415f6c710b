/*
 * Checks cube maps and volume textures through the calls a recording test device receives. Each
 * test builds a texture, uploads it directly or through AfterLoad, then reads the sizes, mip
 * counts and wrap settings noted in m_Device. Refusals are checked by counting log messages, so
 * each LogCapture sits in a scope that covers just the calls it judges. Descriptions that
 * InitTexture refuses for a cube are written out from a Texture2D and read back into a Cubemap.
 */
#include "Runtime/Graphics/CubemapTexture.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Tests/Graphics/TextureTestSupport.h"

#include <cstring>

namespace
{
using CubemapTest = TextureTest;

TEST_F(CubemapTest, InitTextureWantsSquarePowerOfTwoFaces)
{
    ObjectHandle<Cubemap> cube = ProduceForTest<Cubemap>();
    {
        LogCapture log;
        // Both sides are powers of two, so only the square check can refuse this size.
        EXPECT_FALSE(cube->InitTexture(64, 32, kTexFormatRGBA32, 0));
        EXPECT_EQ(log.Count("Cubemap faces must be square"), 1);
    }
    {
        LogCapture log;
        EXPECT_FALSE(cube->InitTexture(48, 48, kTexFormatRGBA32, 0));
        EXPECT_EQ(log.Count("Texture has non-power of two size"), 1);
    }
    // An empty cube is accepted: zero passes both the square and the power-of-two check.
    EXPECT_TRUE(cube->InitTexture(0, 0, kTexFormatRGBA32, 0));
    ASSERT_TRUE(cube->InitTexture(64, 64, kTexFormatRGBA32, 1));
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetCompleteImageSize(), CalculateImageMipMapSize(64, 64, kTexFormatRGBA32));
    EXPECT_EQ(cube->GetDimension(), kTexDimCUBE);
}

TEST_F(CubemapTest, UploadClampsWrapAndKeepsPixels)
{
    ObjectHandle<Cubemap> cube = ProduceForTest<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatRGBA32, 1));
    FillLevels(*cube);
    cube->UploadTexture(false);
    ASSERT_EQ(m_Device.cubeUploads.size(), 1u);
    EXPECT_EQ(m_Device.cubeUploads[0].faceDataSize, cube->GetCompleteImageSize());
    EXPECT_EQ(int(m_Device.cubeUploads[0].bytes.size()), 6 * cube->GetCompleteImageSize());
    // A full chain for a side of 16 is 16, 8, 4, 2, 1, hence five levels.
    EXPECT_EQ(m_Device.cubeUploads[0].mipCount, 5);
    EXPECT_EQ(cube->GetSettings().m_WrapMode, 1);
    ASSERT_FALSE(m_Device.params.empty());
    EXPECT_EQ(m_Device.params.back().wrap, 1);
    EXPECT_NE(cube->GetRawImageData(), nullptr);

    m_Device.Clear();
    GetGraphicsCaps().hasCubeMaps = false;
    cube->UploadTexture(true);
    EXPECT_TRUE(m_Device.cubeUploads.empty());
    EXPECT_TRUE(m_Device.params.empty());
}

// A cube map read from stored data that InitTexture would never make.
ObjectHandle<Cubemap> ReadStoredCube(int side, int images)
{
    ObjectHandle<Texture2D> source = ProduceForTest<Texture2D>();
    // Texture2D takes the image count as an argument, so it can hold counts other than a cube's
    // six.
    EXPECT_TRUE(source->InitTexture(side, side, kTexFormatRGBA32, 0, images));
    ObjectHandle<Cubemap> cube = ProduceForTest<Cubemap>();
    ReadObjectFromBytes(*cube, WriteObjectToBytes(*source));
    return cube;
}

TEST_F(CubemapTest, StoredCubesTheDeviceCannotTake)
{
    struct Case
    {
        int side, images;
        bool uploads;
    };
    // The log line appears in every row, but it does not decide the upload: seven images are
    // reported and still uploaded.
    const Case cases[] = {{16, 1, false}, {48, 6, false}, {16, 7, true}};
    for (const Case& c : cases)
    {
        ObjectHandle<Cubemap> cube = ReadStoredCube(c.side, c.images);
        // Drops earlier device calls, so the count below covers AfterLoad alone.
        m_Device.Clear();
        LogCapture log;
        cube->AfterLoad(kAfterLoadFromDisk);
        EXPECT_EQ(log.Count("GetGLWidth() != GetGLHeight() || m_ImageCount != 6"), 1) << c.side << " " << c.images;
        EXPECT_EQ(m_Device.cubeUploads.size(), c.uploads ? 1u : 0u);
    }
}

TEST_F(CubemapTest, Texture3DChecksAllThreeSidesAndTheDeviceGetsTheVolume)
{
    Texture3D* volume = static_cast<Texture3D*>(
        ConstructObjectWithLabel<Texture3D>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
    Object::AllocateInstanceID(volume);
    ObjectHandle<Texture3D> handle(volume);
    {
        LogCapture log;
        // Width and height are valid here; the depth of 3 alone causes the refusal.
        EXPECT_FALSE(volume->InitTexture(16, 16, kTexFormatRGBA32, 0, 3));
        EXPECT_EQ(log.Count("Texture has non-power of two size"), 1);
    }
    ASSERT_TRUE(volume->InitTexture(16, 16, kTexFormatRGBA32, 0, 4));
    volume->UploadTexture(true);
    ASSERT_EQ(m_Device.volumeUploads.size(), 1u);
    // For a volume this field carries the depth passed to InitTexture, not a byte count.
    EXPECT_EQ(m_Device.volumeUploads[0].faceDataSize, 4);
    EXPECT_EQ(m_Device.volumeUploads[0].flags, 1u);
    EXPECT_EQ(volume->GetDimension(), kTexDim3D);
}
} // namespace
