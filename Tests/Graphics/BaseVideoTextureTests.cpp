/*
 * Drives the common base of video textures with a subclass that counts its calls and lets the test
 * write the pixels. InitVideoMemory makes a pixel buffer and a larger power-of-two device texture,
 * UploadTextureData sends the buffer on, and a static pass updates those textures that are
 * playing. The recording device keeps the uploads, so sizes and bytes can be compared exactly. The
 * rest covers sizes that overflow, a texture destroyed in the middle of a pass, copying the
 * picture into an image, and the seams through which the player pauses, updates and stops all
 * video textures.
 */
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/BaseVideoTexture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Tests/Graphics/TextureTestSupport.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// A video texture whose frames the test writes itself.
class TestVideoTexture : public BaseVideoTexture
{
public:
    TestVideoTexture(MemLabel label, ObjectCreationMode mode) : BaseVideoTexture(label, mode) {}

    void Update() override
    {
        // Nothing is uploaded here, so a texture's updated mark stays as the pass left it unless
        // the hook changes it.
        ++updates;
        if (onUpdate)
            onUpdate();
    }
    void Pause() override
    {
        // Counts first and then calls the base, which changes the play state; without that call
        // IsPlaying would stay true. Stop works the same way.
        ++pauses;
        BaseVideoTexture::Pause();
    }
    void Stop() override
    {
        ++stops;
        BaseVideoTexture::Stop();
    }

    int updates = 0;
    int pauses = 0;
    int stops = 0;
    // Runs inside Update, so that a test can act while the pass is still walking the textures.
    std::function<void()> onUpdate;
};

ObjectHandle<TestVideoTexture> MakeVideoTexture()
{
    // The handle owns the object: resetting it destroys the texture and with it the device
    // texture.
    return ObjectHandle<TestVideoTexture>(static_cast<TestVideoTexture*>(
        ConstructObjectWithLabel<TestVideoTexture>(kMemTexture, kCreateObjectDefault, __FILE__, __LINE__)));
}

// Bytes of the 32-bit pixel value in memory order.
std::vector<UInt8> Repeated(std::uint32_t pixel, size_t count)
{
    // Copying the whole value keeps the machine's byte order, so on a little-endian machine 255
    // becomes FF 00 00 00.
    std::vector<UInt8> bytes(count * 4);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(bytes.data() + i * 4, &pixel, 4);
    return bytes;
}

class BaseVideoTextureTest : public TextureTest
{
};
} // namespace

TEST_F(BaseVideoTextureTest, InitVideoMemoryOf640x480SizesBufferAndDeviceTexture)
{
    ObjectHandle<TestVideoTexture> texture = MakeVideoTexture();
    // Before any video memory exists the texture reports a size of 16.
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetTextureWidth(), 16);
    EXPECT_EQ(texture->GetClassID(), kClassIDTexture);
    EXPECT_FALSE(texture->IsPlaying());

    // 640 and 480 round up to 1024 and 512. As that leaves room, the buffer gets one more column
    // and row, 641 by 481, for copies of the picture's edge. The UV scale picks the picture out of
    // the device texture: 640 / 1024 = 0.625 and 480 / 512 = 0.9375.
    texture->InitVideoMemory(640, 480);
    EXPECT_EQ(texture->GetTextureWidth(), 1024);
    EXPECT_EQ(texture->GetTextureHeight(), 512);
    EXPECT_EQ(texture->GetStride(), 641);
    EXPECT_EQ(texture->GetRows(), 481);
    EXPECT_EQ(texture->GetDataWidth(), 640);
    EXPECT_EQ(texture->GetGLHeight(), 480);
    EXPECT_EQ(texture->GetRuntimeMemorySize(), 1024 * 512 * 4);
    EXPECT_FLOAT_EQ(texture->GetUVScale().x, 0.625F);
    EXPECT_FLOAT_EQ(texture->GetUVScale().y, 0.9375F);
    EXPECT_TRUE(texture->IsUpdatedThisFrame());

    // One allocation, 16-byte aligned, a spare row before the picture.
    const UInt8* start = reinterpret_cast<const UInt8*>(texture->GetImageBuffer() - 641);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % 16, 0U);
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemTexture);
    ASSERT_NE(allocator, nullptr);
    // 481 rows and the spare one make 482, so 641 x 482 x 4 = 1235848 bytes; the allocator may
    // hand out a larger block.
    EXPECT_GE(allocator->GetBlockSize(start), size_t(641 * 482 * 4));
    const std::vector<UInt8> cleared = Repeated(255, size_t(641) * 481);
    EXPECT_EQ(std::memcmp(texture->GetImageBuffer(), cleared.data(), cleared.size()), 0);
    EXPECT_EQ(cleared[0], 0xFF);
    EXPECT_EQ(cleared[1], 0x00);

    // The first upload covers the whole power-of-two size, not just the buffer, so the area
    // outside the picture is cleared as well.
    ASSERT_EQ(m_Device.uploads.size(), 1U);
    const TextureUploadRecord& upload = m_Device.uploads[0];
    EXPECT_EQ(upload.texture, texture->GetTextureID());
    EXPECT_EQ(upload.dimension, int(kTexDim2D));
    EXPECT_EQ(upload.width, 1024);
    EXPECT_EQ(upload.height, 512);
    EXPECT_EQ(upload.format, int(kTexFormatARGB32));
    EXPECT_EQ(upload.mipCount, 1);
    EXPECT_EQ(upload.flags, 1U);
    EXPECT_EQ(upload.skipMipLevels, 0);
    EXPECT_EQ(upload.usage, 0);
    EXPECT_EQ(upload.colorSpace, 0);
    EXPECT_EQ(upload.bytes, Repeated(255, size_t(1024) * 512));

    ASSERT_EQ(m_Device.params.size(), 1U);
    const TextureParamsRecord& params = m_Device.params[0];
    EXPECT_EQ(params.texture, texture->GetTextureID());
    EXPECT_EQ(params.dimension, int(kTexDim2D));
    EXPECT_EQ(params.filter, 1);
    EXPECT_EQ(params.wrap, 1);
    EXPECT_EQ(params.aniso, 1);
    EXPECT_FALSE(params.hasMipMap);
    EXPECT_FALSE(params.sRGB);

    // Read before the reset, since the object is gone afterwards.
    const TextureID id = texture->GetTextureID();
    texture.reset();
    EXPECT_EQ(m_Device.deleted, std::vector<TextureID>{id});
}

TEST_F(BaseVideoTextureTest, UploadCopiesEdgesOnlyWhereThePowerOfTwoSizeLeavesRoom)
{
    struct Case
    {
        int width;
        int height;
        int stride;
        int rows;
    };
    // 512 x 256 is a power of two both ways and gets no edge. For 3 x 2 only the width has room
    // (4), for 4 x 3 only the height, and 5 x 5 within 8 x 8 gets both.
    for (const Case& test : {Case{512, 256, 512, 256}, Case{3, 2, 4, 2}, Case{4, 3, 4, 4}, Case{5, 5, 6, 6}})
    {
        SCOPED_TRACE(std::to_string(test.width) + " x " + std::to_string(test.height));
        // Drops the records of the previous case, so that the count of one below belongs to this
        // texture.
        m_Device.Clear();
        ObjectHandle<TestVideoTexture> texture = MakeVideoTexture();
        texture->InitVideoMemory(test.width, test.height);
        ASSERT_EQ(texture->GetStride(), test.stride);
        ASSERT_EQ(texture->GetRows(), test.rows);
        // Every picture pixel distinct.
        std::uint32_t* buffer = texture->GetImageBuffer();
        for (int y = 0; y < test.height; ++y)
            for (int x = 0; x < test.width; ++x)
                buffer[y * test.stride + x] = 0x01000000U * std::uint32_t(y + 1) + std::uint32_t(x + 1);
        texture->UploadTextureData();

        // Later frames go out as partial uploads of stride by rows, apart from the full upload
        // made at initialization.
        ASSERT_EQ(m_Device.subUploads.size(), 1U);
        const TextureUploadRecord& upload = m_Device.subUploads[0];
        EXPECT_EQ(upload.width, test.stride);
        EXPECT_EQ(upload.height, test.rows);
        EXPECT_EQ(upload.mipCount, 0);
        EXPECT_EQ(upload.skipMipLevels, 0);
        EXPECT_EQ(upload.usage, 0);
        EXPECT_EQ(upload.format, int(kTexFormatARGB32));
        ASSERT_EQ(upload.bytes.size(), size_t(test.stride) * size_t(test.rows) * 4);
        // Clamping the source position repeats the last column and row. For 3 x 2 the extra pixel
        // at x = 3, y = 1 takes x = 2 and so equals 0x02000003.
        std::vector<std::uint32_t> expected(size_t(test.stride) * size_t(test.rows), 255);
        for (int y = 0; y < test.rows; ++y)
            for (int x = 0; x < test.stride; ++x)
            {
                const int sourceX = std::min(x, test.width - 1);
                const int sourceY = std::min(y, test.height - 1);
                expected[size_t(y * test.stride + x)] =
                    0x01000000U * std::uint32_t(sourceY + 1) + std::uint32_t(sourceX + 1);
            }
        EXPECT_EQ(std::memcmp(upload.bytes.data(), expected.data(), upload.bytes.size()), 0);
        EXPECT_TRUE(texture->IsUpdatedThisFrame());
    }
}

TEST_F(BaseVideoTextureTest, OverflowingSizesLogAndAllocateNothing)
{
    struct Case
    {
        int width;
        int height;
    };
    // n = stride x (rows + 1) above 30 bits; the full-size block above 30
    // bits while n passes (n = 16386 x 16387); a 2^31-byte block; widths at
    // the top of the int range.
    for (const Case& test : {Case{32768, 32768}, Case{16385, 16385}, Case{16384, 32768}, Case{0x7FFFFFFF, 1}})
    {
        SCOPED_TRACE(std::to_string(test.width) + " x " + std::to_string(test.height));
        m_Device.Clear();
        ObjectHandle<TestVideoTexture> texture = MakeVideoTexture();
        // Made anew for each case, so a message logged by an earlier size cannot satisfy the
        // check.
        LogCapture log;
        texture->InitVideoMemory(test.width, test.height);
        EXPECT_TRUE(log.Contains("integer overflow in multiplication"));
        EXPECT_EQ(texture->GetImageBuffer(), nullptr);
        EXPECT_TRUE(m_Device.uploads.empty());
        EXPECT_TRUE(m_Device.params.empty());
        // After a failed initialization the buffer is null, and both calls must return without
        // touching it.
        texture->UploadTextureData();
        EXPECT_TRUE(m_Device.subUploads.empty());
        Image image(4, 4, kTexFormatARGB32);
        EXPECT_FALSE(texture->ExtractImage(image));
    }
}

TEST_F(BaseVideoTextureTest, UpdatePassClearsMarksUpdatesPlayingAndSkipsDestroyed)
{
    ObjectHandle<TestVideoTexture> playing = MakeVideoTexture();
    ObjectHandle<TestVideoTexture> paused = MakeVideoTexture();
    ObjectHandle<TestVideoTexture> victim = MakeVideoTexture();
    playing->InitVideoMemory(4, 4);
    paused->InitVideoMemory(4, 4);
    playing->Play();
    // The victim plays too, so the pass would be due to update it had it not been destroyed.
    victim->Play();
    // The first texture destroys the third during the pass.
    playing->onUpdate = [&victim] { victim.reset(); };

    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(playing->updates, 1);
    EXPECT_EQ(paused->updates, 0);
    // Initialization had marked these textures as updated; the pass clears the mark even where it
    // does not call Update.
    EXPECT_FALSE(paused->IsUpdatedThisFrame());
    EXPECT_FALSE(playing->IsUpdatedThisFrame());
    EXPECT_EQ(victim, nullptr);

    playing->onUpdate = nullptr;
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(playing->updates, 2);
    // A destroyed texture must also leave the set that the pass walks, or the next pass would
    // reach a dead object.
    playing.reset();
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(paused->updates, 0);
}

TEST_F(BaseVideoTextureTest, ExtractImageGivesThePictureOnceABufferExists)
{
    ObjectHandle<TestVideoTexture> texture = MakeVideoTexture();
    Image image(3, 2, kTexFormatARGB32);
    EXPECT_FALSE(texture->ExtractImage(image));

    texture->InitVideoMemory(3, 2);
    std::uint32_t* buffer = texture->GetImageBuffer();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            buffer[y * texture->GetStride() + x] = std::uint32_t(0x11223300 + y * 16 + x);
    ASSERT_TRUE(texture->ExtractImage(image));
    // The buffer has a stride of 4 pixels for a width of 3, so rows are compared one by one over
    // 12 bytes, leaving out the edge column.
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(image.GetRowPtr(y), buffer + y * texture->GetStride(), 12), 0) << "row " << y;
}

TEST_F(BaseVideoTextureTest, LevelLoadPausesAndQuitStopsThroughThePlayerSeams)
{
    // Start-up (the test's object model) filled the seams.
    ObjectHandle<TestVideoTexture> first = MakeVideoTexture();
    ObjectHandle<TestVideoTexture> second = MakeVideoTexture();
    // Both play, so one call through the seam has to reach more than one texture.
    first->Play();
    second->Play();
    ASSERT_NE(GetEngineSeams().pauseAllVideoTextures, nullptr);
    GetEngineSeams().pauseAllVideoTextures();
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_EQ(second->pauses, 1);

    // Only the first is started again: the update must pass over the paused second, while the stop
    // must still reach it.
    first->Play();
    ASSERT_NE(GetPlayerLoopSeams().updateAllVideoTextures, nullptr);
    GetPlayerLoopSeams().updateAllVideoTextures();
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(second->updates, 0);
    ASSERT_NE(GetPlayerLoopSeams().stopAllVideoTextures, nullptr);
    GetPlayerLoopSeams().stopAllVideoTextures();
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_EQ(first->stops, 1);
    EXPECT_EQ(second->stops, 1);
}
