/*
 * Supplies what the font tests share: a null graphics device that also copies texture uploads, a
 * log recorder, and a fixture that builds fonts and cleans them up. The log callback is a plain
 * function, so its entries go to one file-wide list that every FontLog reads and clears; two alive
 * at once would disturb each other. SetUp puts the recording device in place, helpers register
 * their objects through Keep, and TearDown destroys those before the previous device returns.
 */
#include "Tests/Filters/Misc/FontTestSupport.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
std::vector<FontLogEntry> gEntries;

void RecordEntry(std::string& message, std::string&, std::string&, int, std::string& file, int& line, int mode,
                 int instanceID)
{
    gEntries.push_back(FontLogEntry{message, file, line, mode, instanceID});
}
} // namespace

void UploadRecordingDevice::UploadTexture2D(TextureID texture, TextureDimension dimension, const UInt8* data,
                                            int dataSize, int width, int height, int format, int mipCount,
                                            UInt32 uploadFlags, int skipMipLevels, int usage, int colorSpace)
{
    GfxDeviceNull::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
                                   skipMipLevels, usage, colorSpace);
    FullUpload upload{texture, width, height, format, {}};
    // A null image is recorded with empty pixels, so its size and format can still be checked.
    if (data != nullptr)
        upload.pixels.assign(data, data + dataSize);
    fullUploads.push_back(std::move(upload));
}

void UploadRecordingDevice::UploadTextureSubData2D(TextureID texture, const UInt8* data, int dataSize, int mipLevel,
                                                   int x, int y, int width, int height, int format)
{
    GfxDeviceNull::UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format);
    SubUpload upload{texture, x, y, width, height, format, {}};
    // The bytes are copied because the record outlives the call; data must point at dataSize
    // readable bytes.
    upload.pixels.assign(data, data + dataSize);
    subUploads.push_back(std::move(upload));
}

FontLog::FontLog()
{
    gEntries.clear();
    SetLogPreprocessCallback(&RecordEntry);
}

FontLog::~FontLog()
{
    SetLogPreprocessCallback(nullptr);
    gEntries.clear();
}

const std::vector<FontLogEntry>& FontLog::Entries() const
{
    return gEntries;
}

int FontLog::Count(const std::string& message) const
{
    int count = 0;
    for (const FontLogEntry& entry : gEntries)
        count += entry.message == message ? 1 : 0;
    return count;
}

void FontLog::Clear()
{
    gEntries.clear();
}

void FontTest::SetUp()
{
    InitializeObjectModelForTests();
    m_Previous = SetGfxDevice(&m_Device);
    m_Device.SetCallLog(&m_Calls);
}

void FontTest::TearDown()
{
    // The newest object goes first, and the recording device is still installed while objects are
    // destroyed.
    for (auto it = m_Kept.rbegin(); it != m_Kept.rend(); ++it)
        DestroySingleObject(Object::LookupInstanceID(*it));
    m_Device.SetCallLog(nullptr);
    SetGfxDevice(m_Previous);
}

Object* FontTest::Keep(Object* object)
{
    // Null passes through unregistered, so TearDown gets IDs of real objects only.
    if (object != nullptr)
        m_Kept.push_back(object->GetInstanceID());
    return object;
}

Font& FontTest::MakeFont()
{
    Font* font = static_cast<Font*>(Keep(Object::Produce(kClassIDFont, 0, kMemBaseObject, kCreateObjectDefault)));
    font->Reset();
    return *font;
}

Font& FontTest::MakeTableFont(const std::vector<CharacterInfo>& records, int fontSize)
{
    Font& font = MakeFont();
    font.SetGridFont(false);
    font.SetFontSize(fontSize);
    font.GetCharacterRects().assign(records.begin(), records.end());
    // AfterLoad comes last so that it sees the records, the size and the grid setting.
    font.AfterLoad(kAfterLoadFromDisk);
    return font;
}

CharacterInfo MakeGlyph(UInt32 index, Rectf vert, Rectf uv, float width, int size, int style)
{
    // The flipped flag and the last-used frame keep their defaults; a test that depends on them
    // sets them itself.
    CharacterInfo info;
    info.index = index;
    info.vert = vert;
    info.uv = uv;
    info.width = width;
    info.size = size;
    info.style = style;
    return info;
}
