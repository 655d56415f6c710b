/*
 * Checks 2D textures from pixel allocation through storage, upload and reload, using a device that
 * records uploads and parameters. Tests fill a texture with a known pattern, trigger an upload or
 * a load step, then compare the recorded bytes, flags and log entries. Sizes that are not powers
 * of two get two uploads, a scaled and a padded chain, while power-of-two sizes get one. Loading
 * from a thread only queues a texture, and UploadPendingTextures later sends the queue, which is
 * shared by all textures. Two helpers support this: one detects whether that queue is open during
 * uploads, the other stands in for files on disk.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Support/WaitUntil.h"

#include <atomic>
#include <cstring>
#include <future>

namespace
{
using Texture2DTest = TextureTest;

TEST_F(Texture2DTest, InitTextureChecksSizeFormatAndOverflow)
{
    // One InitTexture call and its outcome. A null message means nothing may be logged, which
    // holds for successes and also for the silent overflow refusal.
    struct Case
    {
        int width, height, format, flags, images;
        bool ok;
        const char* message;
    };
    // The largest allowed side is 10000, so 10000 passes and 10001 fails. Zero sides are valid,
    // negative ones are not, and formats 0 and 25 lie just outside the valid range.
    const Case cases[] = {
        {10000, 1, 4, 0, 1, true, nullptr},
        {10001, 1, 4, 0, 1, false, "Texture has out of range widht / height"},
        {1, -1, 4, 0, 1, false, "Texture has out of range widht / height"},
        {-5, 1, 4, 0, 1, false, "Texture has out of range widht / height"},
        {0, 0, 4, 0, 1, true, nullptr},
        {4, 4, 0, 0, 1, false, "TextureFormat is invalid!"},
        {4, 4, 25, 0, 1, false, "TextureFormat is invalid!"},
        // 10000 x 10000 x 16 bytes x 3 images overflows 32 bits: no message.
        {10000, 10000, 6, 0, 3, false, nullptr},
    };
    for (const Case& c : cases)
    {
        // Starts from a texture that already has pixels, so a refused call can be seen to leave
        // them alone.
        ObjectHandle<Texture2D> texture = MakeFilledTexture(8, 8, kTexFormatRGBA32, false);
        const UInt8* before = texture->GetRawImageData();
        LogCapture log;
        EXPECT_EQ(texture->InitTexture(c.width, c.height, c.format, c.flags, c.images), c.ok) << c.width;
        if (c.message != nullptr)
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.message);
            EXPECT_EQ(log.Entries()[0].instanceID, texture->GetInstanceID());
        }
        else
            EXPECT_TRUE(log.Empty());
        if (!c.ok)
        {
            // The same pointer and the old width of 8 show that the arguments are checked before
            // the old pixels are freed.
            EXPECT_EQ(texture->GetRawImageData(), before);
            EXPECT_EQ(texture->GetDataWidth(), 8);
        }
    }
    ObjectHandle<Texture2D> empty = MakeTexture();
    ASSERT_TRUE(empty->InitTexture(0, 0, 4, 0, 1));
    EXPECT_EQ(empty->GetCompleteImageSize(), 0);
}

TEST_F(Texture2DTest, ASideOfZeroHoldsNoLevels)
{
    // Levels are at least 1 x 1, so a 256 x 0 chain would reach past its
    // 0 bytes of pixels.
    ObjectHandle<Texture2D> texture = MakeTexture();
    // Asks for a mip chain and six images. With the height raised to 1, the levels of one image
    // would want 256 + 128 + ... + 1 = 511 bytes, yet nothing is allocated.
    ASSERT_TRUE(texture->InitTexture(256, 0, kTexFormatAlpha8, 1, 6));
    EXPECT_EQ(texture->GetCompleteImageSize(), 0);
    ImageReference level;
    EXPECT_FALSE(texture->GetImageReference(level, 0, 0));
    Image destination(4, 4, kTexFormatRGBA32);
    EXPECT_FALSE(texture->ExtractImage(destination));
    // Neither call may touch pixel memory here; even the forced upload must send nothing to the
    // device.
    texture->RebuildMipMap();
    texture->UploadTexture(true);
    EXPECT_TRUE(m_Device.uploads.empty());
}

TEST_F(Texture2DTest, InitTextureOfNonPowerOfTwoSize)
{
    ObjectHandle<Texture2D> texture = MakeTexture();
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, 1, 1));
    // The device size is rounded up to the next powers of two, 100 to 128 and 60 to 64, and the
    // texel size follows it. The pixels in memory keep the 100 x 60 layout, as the image size
    // below shows.
    EXPECT_EQ(texture->GetGLWidth(), 128);
    EXPECT_EQ(texture->GetGLHeight(), 64);
    EXPECT_EQ(texture->GetTexelSize().x, 1.0F / 128.0F);
    EXPECT_EQ(texture->GetTexelSize().y, 1.0F / 64.0F);
    EXPECT_FALSE(texture->IsPowerOfTwo());
    EXPECT_EQ(texture->GetCompleteImageSize(), CalculateImageMipMapSize(100, 60, kTexFormatRGBA32));
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    // The pixel block starts on a 32-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(texture->GetRawImageData()) % 32, 0u);
}

TEST_F(Texture2DTest, WriteReadWriteGivesTheSameBytesAndTheTypeTreeNamesTheFields)
{
    ObjectHandle<Texture2D> texture = MakeFilledTexture(12, 6, kTexFormatRGB24, true);
    texture->SetName("brick");
    texture->GetSettings().m_FilterMode = 2;
    texture->GetSettings().m_MipBias = -0.5F;
    // Pixels of a non-readable texture are freed at upload, not by this setter, so the write below
    // still finds them.
    texture->SetIsReadable(false);
    const std::vector<unsigned char> first = WriteObjectToBytes(*texture);

    ObjectHandle<Texture2D> copy = MakeTexture();
    ReadObjectFromBytes(*copy, first);
    EXPECT_EQ(WriteObjectToBytes(*copy), first);
    // The device size is not among the stored fields, so reading must work it out again: 12 x 6
    // gives 16 x 8.
    EXPECT_EQ(copy->GetGLWidth(), 16);
    EXPECT_EQ(copy->GetGLHeight(), 8);
    EXPECT_EQ(std::memcmp(copy->GetRawImageData(), texture->GetRawImageData(), size_t(texture->GetCompleteImageSize())),
              0);

    TypeTree tree;
    GenerateTypeTree(*texture, tree);
    EXPECT_EQ(tree.m_Type, "Texture2D");
    struct Field
    {
        const char* name;
        const char* type;
        int flags;
    };
    // The fields in stored order. A change of order, type or flag here means that data written
    // earlier would be read differently.
    const Field fields[] = {
        {"m_Name", "string", 1},
        {"m_Width", "SInt32", 16},
        {"m_Height", "SInt32", 16},
        {"m_CompleteImageSize", "SInt32", 16},
        {"m_TextureFormat", "SInt32", 1},
        {"m_MipMap", "bool", 16},
        {"m_IsReadable", "bool", 0},
        {"m_ReadAllowed", "bool", 16},
        {"m_ImageCount", "SInt32", 16},
        {"m_TextureDimension", "SInt32", 1},
        {"m_TextureSettings", "GLTextureSettings", 0},
        {"m_LightmapFormat", "SInt32", 0},
        {"m_ColorSpace", "SInt32", 0},
        {"image data", "TypelessData", 1},
    };
    // Must stop the test on a mismatch, because the loop advances the child iterator once per
    // listed field without checking for the end.
    ASSERT_EQ(tree.m_Children.size(), std::size(fields));
    auto child = tree.m_Children.begin();
    for (const Field& field : fields)
    {
        EXPECT_EQ(child->m_Name, field.name);
        EXPECT_EQ(child->m_Type, field.type);
        // The alignment bit type trees add is not the field's own flag.
        EXPECT_EQ(child->m_MetaFlag & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag), field.flags) << field.name;
        ++child;
    }
    // Child 7 is m_ReadAllowed, the last of three one-byte bools; its alignment bit pads them to 4
    // bytes so that m_ImageCount starts on a 4-byte boundary.
    EXPECT_NE(std::next(tree.m_Children.begin(), 7)->m_MetaFlag & kAlignBytesFlag, 0);
    // Child 10 is m_TextureSettings, whose four 4-byte members are the 16 bytes skipped when the
    // damage test below works out its offsets.
    const TypeTree& settings = *std::next(tree.m_Children.begin(), 10);
    const char* settingNames[] = {"m_FilterMode", "m_Aniso", "m_MipBias", "m_WrapMode"};
    ASSERT_EQ(settings.m_Children.size(), 4u);
    auto setting = settings.m_Children.begin();
    for (const char* name : settingNames)
        EXPECT_EQ((setting++)->m_Name, name);
}

// The stored form with one field changed: what damaged files look like.
struct Damage
{
    const char* what;
    // The defaults describe the undamaged texture. A completeSize of -1 means that the true size
    // is kept.
    int width = 16, height = 8, format = 4, completeSize = -1, imageCount = 1;
    // Added to the stored length of the pixel block. A negative value also shortens the data; a
    // positive one leaves the data as it is.
    int byteDelta = 0;
};

TEST_F(Texture2DTest, DamagedStoredDataKeepsNoPixels)
{
    // The undamaged block holds 16 x 8 x 4 = 512 bytes. Each row breaks one thing: the block
    // length, a side, the format, the image count or the recorded size.
    const Damage cases[] = {
        {"short block", 16, 8, 4, -1, 1, -4},    {"long block", 16, 8, 4, -1, 1, 4},
        {"width 20000", 20000, 8, 4, -1, 1, 0},  {"height -1", 16, -1, 4, -1, 1, 0},
        {"format 25", 16, 8, 25, -1, 1, 0},      {"no images with bytes", 16, 8, 4, -1, 0, 0},
        {"size disagrees", 16, 8, 4, 100, 1, 0},
    };
    for (const Damage& damage : cases)
    {
        // Write a good texture, then patch the fields the reader trusts.
        ObjectHandle<Texture2D> source = MakeFilledTexture(16, 8, kTexFormatRGBA32, false);
        std::vector<unsigned char> bytes = WriteObjectToBytes(*source);
        // After "m_Name" (4-byte length + 0 bytes): width, height, size, format.
        const size_t base = 4;
        // Copies byte by byte because the buffer gives no promise of alignment for a 32-bit write.
        auto put = [&](size_t offset, SInt32 value) { std::memcpy(bytes.data() + offset, &value, 4); };
        const int goodSize = source->GetCompleteImageSize();
        put(base + 0, damage.width);
        put(base + 4, damage.height);
        put(base + 8, damage.completeSize >= 0 ? damage.completeSize : goodSize);
        put(base + 12, damage.format);
        // Offset 16 is skipped: it holds the three bools and their padding byte.
        put(base + 20, damage.imageCount);
        // The block's count sits after the settings and the two Texture ints.
        const size_t countOffset = base + 20 + 8 + 16 + 8;
        SInt32 count = 0;
        std::memcpy(&count, bytes.data() + countOffset, 4);
        // Guards the hand-computed offset. If the stored layout changes, the test stops here
        // instead of patching some other field.
        ASSERT_EQ(count, goodSize) << damage.what;
        put(countOffset, count + damage.byteDelta);
        // For -4 the count becomes 508 and the data loses 4 bytes, so the block itself reads well
        // and only disagrees with the size. For +4 the count claims 516 bytes where 512 exist.
        if (damage.byteDelta < 0)
            bytes.resize(bytes.size() + size_t(damage.byteDelta));

        ObjectHandle<Texture2D> texture = MakeTexture();
        LogCapture log;
        ReadObjectFromBytes(*texture, bytes);
        EXPECT_EQ(texture->GetRawImageData(), nullptr) << damage.what;
        EXPECT_EQ(texture->GetCompleteImageSize(), 0) << damage.what;
        // One error names the texture (a block longer than the data is also
        // reported by the reader itself).
        int named = 0;
        for (const LoggedEntry& entry : log.Entries())
            named += entry.instanceID == texture->GetInstanceID() ? 1 : 0;
        EXPECT_EQ(named, 1) << damage.what;

        // The object must stay usable after the failed read: loading logs the missing pixels, and
        // the mip calls below have to cope with a null pixel pointer.
        texture->AfterLoad(kAfterLoadFromDisk);
        EXPECT_TRUE(log.Contains("No Texture memory available to upload")) << damage.what;
        ImageReference level;
        EXPECT_FALSE(texture->GetImageReference(level, 0, 0));
        texture->RebuildMipMap();
    }
    // A 0 x 0 texture without bytes is valid.
    ObjectHandle<Texture2D> empty = MakeTexture();
    ASSERT_TRUE(empty->InitTexture(0, 0, 4, 0, 1));
    ObjectHandle<Texture2D> read = MakeTexture();
    LogCapture log;
    ReadObjectFromBytes(*read, WriteObjectToBytes(*empty));
    EXPECT_TRUE(log.Empty());
}

TEST_F(Texture2DTest, PowerOfTwoUploadsOnceFromItsOwnPixels)
{
    ObjectHandle<Texture2D> texture = MakeFilledTexture(256, 256, kTexFormatRGBA32, false);
    texture->UploadTexture(false);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    const TextureUploadRecord& upload = m_Device.uploads[0];
    EXPECT_EQ(upload.texture, texture->GetTextureID());
    EXPECT_EQ(upload.width, 256);
    EXPECT_EQ(upload.mipCount, 1);
    EXPECT_EQ(std::memcmp(upload.bytes.data(), texture->GetRawImageData(), upload.bytes.size()), 0);
    // With a power-of-two size there is no second device texture, so both getters return the same
    // ID, and parameters are set once.
    EXPECT_EQ(texture->GetUnscaledTextureID(), texture->GetTextureID());
    EXPECT_EQ(m_Device.params.size(), 1u);
}

TEST_F(Texture2DTest, NonPowerOfTwoUploadsScaledAndPaddedChains)
{
    ObjectHandle<Texture2D> texture = MakeFilledTexture(100, 60, kTexFormatRGBA32, true);
    texture->UploadTexture(false);
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    const TextureUploadRecord& scaled = m_Device.uploads[0];
    const TextureUploadRecord& padded = m_Device.uploads[1];
    EXPECT_EQ(scaled.texture, texture->GetTextureID());
    EXPECT_EQ(padded.texture, texture->GetUnscaledTextureIDField());
    for (const TextureUploadRecord* upload : {&scaled, &padded})
    {
        EXPECT_EQ(upload->width, 128);
        EXPECT_EQ(upload->height, 64);
        // A 128 x 64 chain has 8 levels, while the 100 x 60 data has only 7: 100, 50, 25, 12, 6, 3
        // and 1 wide.
        EXPECT_EQ(upload->mipCount, 8);
        EXPECT_EQ(int(upload->bytes.size()), CalculateImageMipMapSize(128, 64, kTexFormatRGBA32));
    }
    // Each level is filled with 16 x data level + 1; level j comes from data
    // level min(j, 6).
    for (int level = 0; level < 8; ++level)
    {
        // Level 7 has no data level of its own and reuses level 6, so both are filled with 16 x 6
        // + 1 = 97.
        const UInt8 expected = UInt8(16 * std::min(level, 6) + 1);
        for (const TextureUploadRecord* upload : {&scaled, &padded})
        {
            const std::vector<UInt8> bytes = LevelBytes(upload->bytes, 128, 64, kTexFormatRGBA32, level);
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), expected), std::ptrdiff_t(bytes.size())) << level;
        }
    }
    EXPECT_EQ(texture->GetUnscaledTextureID(), texture->GetUnscaledTextureIDField());
    EXPECT_EQ(m_Device.params.size(), 2u);
}

TEST_F(Texture2DTest, UploadFlagsAreOneTheFirstTimeAndWhenForced)
{
    ObjectHandle<Texture2D> texture = MakeFilledTexture(100, 60, kTexFormatRGBA32, false);
    texture->UploadTexture(false);
    texture->UploadTexture(false);
    texture->UploadTexture(true);
    ASSERT_EQ(m_Device.uploads.size(), 6u);
    // Each call uploads the scaled and then the padded texture, so the flags come in pairs: first
    // upload, repeat, forced.
    const UInt32 expected[] = {1, 1, 0, 0, 1, 1};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(m_Device.uploads[i].flags, expected[i]) << i;
}

TEST_F(Texture2DTest, NonReadableTextureFreesItsPixelsAtUpload)
{
    ObjectHandle<Texture2D> texture = MakeFilledTexture(100, 60, kTexFormatRGBA32, true);
    texture->SetIsReadable(false);
    texture->UploadTexture(false);
    // The device now holds the only copy. A later upload or ExtractImage can't succeed and must
    // log its own message instead of reading freed memory.
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_EQ(texture->GetCompleteImageSize(), 0);
    LogCapture log;
    texture->UploadTexture(false);
    EXPECT_EQ(log.Count("No Texture memory available to upload"), 1);
    Image destination(4, 4, kTexFormatRGBA32);
    EXPECT_FALSE(texture->ExtractImage(destination));
    EXPECT_EQ(log.Count("Texture is not accessible."), 1);
}

TEST_F(Texture2DTest, AfterLoadByMode)
{
    ObjectHandle<Texture2D> empty = MakeTexture();
    LogCapture log;
    // A texture without pixels is normal in these two modes, since code may fill it later, so
    // nothing is logged. Loading from disk without pixels does log.
    empty->AfterLoad(kAfterLoadDefault);
    empty->AfterLoad(kAfterLoadInstantiateOrCode);
    EXPECT_TRUE(m_Device.uploads.empty());
    EXPECT_TRUE(log.Empty());

    ObjectHandle<Texture2D> threaded = MakeFilledTexture(8, 8, kTexFormatRGBA32, false);
    threaded->AfterLoadThreaded();
    Texture2D::UploadPendingTextures();
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    // The queue has already uploaded this texture, so the threaded mode must not do it again,
    // while the plain disk mode below uploads every time.
    threaded->AfterLoad(kAfterLoadFromDiskThreaded);
    EXPECT_EQ(m_Device.uploads.size(), 1u);
    threaded->AfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(m_Device.uploads.size(), 2u);

    // Destroyed while queued: the batch no longer holds it.
    ObjectHandle<Texture2D> dropped = MakeFilledTexture(8, 8, kTexFormatRGBA32, false);
    dropped->AfterLoadThreaded();
    dropped.reset();
    Texture2D::UploadPendingTextures();
    EXPECT_EQ(m_Device.uploads.size(), 2u);
}

// During the batch's first upload another thread queues a texture; whether it
// gets in before the uploads end tells whether the queue was released. The
// upload waits for it at most waitSeconds: a released queue lets it in
// whenever its thread runs, a held one never does.
bool QueueReleasedDuringUploads(TextureRecordingDevice& device, std::vector<Texture2D*> batch, Texture2D& late,
                                double waitSeconds)
{
    // Doubles as the flag for "already started": it becomes valid with the first upload, so later
    // uploads don't start a second thread.
    std::future<void> appender;
    std::atomic<bool> appended{false};
    bool releasedDuringUploads = false;
    // Captures locals by reference, so it has to be removed from the device before this function
    // returns.
    device.onUpload = [&]
    {
        if (appender.valid())
            return;
        appender = std::async(std::launch::async,
                              [&]
                              {
                                  late.AfterLoadThreaded();
                                  appended = true;
                              });
        // Blocks inside the upload itself. If the uploader still holds the queue, the other thread
        // can't finish AfterLoadThreaded and the wait runs out, giving false.
        releasedDuringUploads = WaitUntil([&appended] { return appended.load(); }, waitSeconds);
    };
    for (Texture2D* texture : batch)
        texture->AfterLoadThreaded();
    Texture2D::UploadPendingTextures();
    // Needs at least one upload to have happened, as wait() on a future that was never started is
    // undefined. In the held case the other thread gets in only now, after the batch has ended,
    // and must finish before the next batch is sent.
    appender.wait();
    device.onUpload = nullptr;
    // The late texture is in the next batch.
    Texture2D::UploadPendingTextures();
    return releasedDuringUploads;
}

TEST_F(Texture2DTest, PendingBatchUpToHalfAMegabyteReleasesTheQueueFirst)
{
    // 512 x 256 x 4 = 524288 bytes.
    ObjectHandle<Texture2D> big = MakeFilledTexture(512, 256, kTexFormatRGBA32, false);
    // One more byte takes the batch to 524289, just over the limit, so the two calls test both
    // sides of the boundary.
    ObjectHandle<Texture2D> one = MakeFilledTexture(1, 1, kTexFormatAlpha8, false);
    ObjectHandle<Texture2D> late = MakeFilledTexture(2, 2, kTexFormatAlpha8, false);
    // Released: the upload waits for the other thread as long as it takes.
    EXPECT_TRUE(QueueReleasedDuringUploads(m_Device, {big.get()}, *late, kTestHangGuardSeconds));
    // The big texture and the late one. The second call below adds the one-byte texture, which
    // makes three.
    EXPECT_EQ(m_Device.uploads.size(), 2u);
    m_Device.Clear();
    // Held: no wait lets the other thread in; a short one keeps the test
    // quick.
    EXPECT_FALSE(QueueReleasedDuringUploads(m_Device, {big.get(), one.get()}, *late, 0.2));
    EXPECT_EQ(m_Device.uploads.size(), 3u);
}

// Reads a texture back from bytes written earlier, as its file would.
class BytesPersistentManager : public RecordingPersistentManager
{
public:
    // Overwrites the live object with its stored bytes and then runs the normal disk load, which
    // uploads the pixels. An object without stored bytes is left untouched and gives false.
    bool ReloadFromDisk(Object* object) override
    {
        auto found = stored.find(object->GetInstanceID());
        if (found == stored.end())
            return false;
        ReadObjectFromBytes(*object, found->second);
        object->AfterLoad(kAfterLoadFromDisk);
        ++reloads;
        return true;
    }
    std::map<InstanceID, std::vector<unsigned char>> stored;
    int reloads = 0;
};

TEST_F(Texture2DTest, ReloadToGfxDeviceByKind)
{
    BytesPersistentManager files;
    ObjectHandle<Texture2D> readable = MakeFilledTexture(16, 16, kTexFormatRGBA32, false);
    readable->UploadTexture(false);
    m_Device.Clear();
    // A readable texture still has its pixels, so it deletes the old device texture and uploads
    // again with flag 1, as on a first upload.
    readable->ReloadToGfxDevice();
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].flags, 1u);
    EXPECT_EQ(m_Device.deleted.size(), 1u);

    ObjectHandle<Texture2D> stored = MakeFilledTexture(16, 16, kTexFormatRGBA32, false);
    stored->SetIsReadable(false);
    files.stored[stored->GetInstanceID()] = WriteObjectToBytes(*stored);
    stored->UploadTexture(false);
    ASSERT_EQ(stored->GetRawImageData(), nullptr);
    // Changed after the bytes were written, so the reload reads the older settings. The checks
    // below require the value set at run time to win and to reach the device.
    stored->SetFilterMode(0);
    m_Device.Clear();
    stored->ReloadToGfxDevice();
    EXPECT_EQ(files.reloads, 1);
    EXPECT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(stored->GetSettings().m_FilterMode, 0);
    ASSERT_FALSE(m_Device.params.empty());
    EXPECT_EQ(m_Device.params.back().filter, 0);

    ObjectHandle<Texture2D> decoded = MakeFilledTexture(16, 16, kTexFormatRGBA32, false);
    decoded->SetIsReadable(false);
    // With its pixels freed and no way to read them again, this texture has no source left, so the
    // reload must send neither pixels nor parameters.
    decoded->SetIsUnreloadable(true);
    decoded->UploadTexture(false);
    m_Device.Clear();
    decoded->ReloadToGfxDevice();
    EXPECT_TRUE(m_Device.uploads.empty());
    EXPECT_TRUE(m_Device.params.empty());
}

TEST_F(Texture2DTest, RebuildMipMapOfCompressedPixelsLogsAndTheUploadFollows)
{
    ObjectHandle<Texture2D> texture = MakeFilledTexture(16, 16, kTexFormatDXT1, true);
    LogCapture log;
    texture->UpdateImageData();
    EXPECT_EQ(log.Count("Rebuilding mipmaps of compressed textures is not supported"), 1);
    // The refused rebuild does not stop the upload; the levels go out as they were.
    EXPECT_EQ(m_Device.uploads.size(), 1u);

    // Uncompressed: levels rebuilt from level 0.
    ObjectHandle<Texture2D> plain = MakeFilledTexture(4, 4, kTexFormatRGBA32, true);
    plain->RebuildMipMap();
    ImageReference level;
    ASSERT_TRUE(plain->GetImageReference(level, 0, 2));
    EXPECT_EQ(level.GetWidth(), 1);
    // Level 2 was filled with 16 x 2 + 1 = 33. Averaging level 0, which is all 1, replaces it with
    // 1.
    EXPECT_EQ(level.GetImageData()[0], 1);
}

TEST_F(Texture2DTest, MipLevelForSize)
{
    // Counts halvings until both sides fit, so the side that needs more decides: 512 to 128 takes
    // two although 64 already fits. In the last case 100 x 60 goes through 50 x 30 to 25 x 15,
    // which fits 32 x 16.
    EXPECT_EQ(GetMipLevelForSize(512, 64, 128, 64), 2);
    EXPECT_EQ(GetMipLevelForSize(64, 512, 64, 64), 3);
    EXPECT_EQ(GetMipLevelForSize(64, 64, 128, 128), 0);
    EXPECT_EQ(GetMipLevelForSize(100, 60, 32, 16), 2);
}

TEST_F(Texture2DTest, NonPowerOfTwoPVRTCUploadsZeroedLevels)
{
    ObjectHandle<Texture2D> texture = MakeFilledTexture(100, 60, kTexFormatPVRTC_RGBA4, true);
    texture->UploadTexture(false);
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    // The scaled chain is uploaded as RGBA32, while the padded chain keeps the compressed format.
    EXPECT_EQ(m_Device.uploads[0].format, kTexFormatRGBA32);
    EXPECT_EQ(m_Device.uploads[1].format, kTexFormatPVRTC_RGBA4);
    // The padded chain stays zero; scaled levels from data levels the decoder
    // refuses (not powers of two) stay zero too.
    const std::vector<UInt8>& padded = m_Device.uploads[1].bytes;
    EXPECT_EQ(std::count(padded.begin(), padded.end(), 0), std::ptrdiff_t(padded.size()));
    // Only level 0 is checked, because its source is 100 x 60; the smallest data level, 1 x 1,
    // does have power-of-two sides.
    const std::vector<UInt8> scaled = LevelBytes(m_Device.uploads[0].bytes, 128, 64, kTexFormatRGBA32, 0);
    EXPECT_EQ(std::count(scaled.begin(), scaled.end(), 0), std::ptrdiff_t(scaled.size()));
}

TEST_F(Texture2DTest, CreateTexture2DObjectGivesARunTimeTexture)
{
    Texture2D* texture = CreateTexture2DObject(kAfterLoadDefault, kMemTextureCache);
    ASSERT_NE(texture, nullptr);
    // Textures made at run time get negative instance IDs and can be looked up by them at once,
    // before they have pixels.
    EXPECT_LT(texture->GetInstanceID(), 0);
    EXPECT_EQ(Object::LookupInstanceID(texture->GetInstanceID()), texture);
    EXPECT_TRUE(m_Device.uploads.empty());
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatARGB32));
    EXPECT_EQ(texture->GetMemoryLabel(), kMemTextureCache);
    // The function returns a plain pointer and no ObjectHandle owns it, so the test has to destroy
    // the texture itself.
    DestroySingleObject(texture);
}
} // namespace
