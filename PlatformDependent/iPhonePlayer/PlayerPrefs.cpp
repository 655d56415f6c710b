/*
 * Keeps typed key-value preferences in memory and saves them as one checksummed binary file. A
 * file-backed store decodes its file on construction; setters and deletions then change only the
 * map, the running file size and the dirty flag, and nothing reaches the disk until Synchronize
 * encodes the whole map. The store's mutex guards all three. The free functions at the end forward
 * to the installed store, or else to a default one created on first use.
 */
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <atomic>
#include <cstring>
#include <utility>

#include <zlib.h>

namespace
{
const char kMagic[4] = {'O', 'P', 'R', 'F'};
// Decode accepts this version alone, so raising it makes existing files unreadable unless Decode
// also learns to read the old form.
constexpr UInt32 kFormatVersion = 1;
// Magic, version, count.
constexpr size_t kHeaderSize = 12;
constexpr size_t kChecksumSize = 4;
// Type, key length, and the smallest value (4 bytes: a number or an empty
// text's length).
constexpr size_t kMinimumEntrySize = 1 + 4 + 4;

const char kPreferencesFolder[] = "Preferences";
const char kPreferencesFileName[] = "player.prefs";

// These numbers are written to the file as the type byte of each entry, so changing one changes
// how existing files are read.
enum ValueType : UInt8
{
    kValueInt = 1,
    kValueFloat = 2,
    kValueString = 3,
};

// The CRC-32 of zlib and PNG, from zlib (its size_t form).
UInt32 Crc32(const UInt8* data, size_t size)
{
    return UInt32(crc32_z(0L, data, size));
}

void AppendUInt32(std::vector<UInt8>& bytes, UInt32 value)
{
    // Lowest byte first, whatever the host's byte order: 258 is written as 2, 1, 0, 0. ReadUInt32
    // relies on this order.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(UInt8(value >> shift));
}

void AppendText(std::vector<UInt8>& bytes, const std::string& text)
{
    // The length comes first and there is no terminator, so keys and texts may hold zero bytes.
    AppendUInt32(bytes, UInt32(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// A bounds-checked cursor over untrusted bytes.
class ByteReader
{
public:
    ByteReader(const UInt8* data, size_t size) : m_Data(data), m_Size(size) {}

    // Cannot wrap around, since each read checks this before it moves the position and the
    // position therefore stays within the size.
    size_t Remaining() const { return m_Size - m_Position; }
    bool ReadUInt8(UInt8& value)
    {
        if (Remaining() < 1)
            return false;
        value = m_Data[m_Position++];
        return true;
    }
    bool ReadUInt32(UInt32& value)
    {
        // On failure neither the value nor the position changes.
        if (Remaining() < 4)
            return false;
        value = 0;
        for (int index = 0; index < 4; ++index)
            value |= UInt32(m_Data[m_Position + size_t(index)]) << (8 * index);
        m_Position += 4;
        return true;
    }
    bool ReadText(std::string& text)
    {
        UInt32 length = 0;
        // The length is compared with what is left rather than added to the position, so a huge
        // length cannot overflow the sum. It is also checked before assign, so no memory is
        // requested for bytes that are not there.
        if (!ReadUInt32(length) || length > Remaining())
            return false;
        text.assign(reinterpret_cast<const char*>(m_Data + m_Position), length);
        m_Position += length;
        return true;
    }

private:
    const UInt8* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

// The bytes an entry takes in the file form.
size_t EntrySize(const std::string& key, const PlayerPrefs::Value& value)
{
    const std::string* text = std::get_if<std::string>(&value);
    // The minimum already covers a number's 4 bytes or a text's length field. With key "abc", an
    // integer takes 9 + 3 = 12 bytes and the text "hi" takes 9 + 3 + 2 = 14.
    return kMinimumEntrySize + key.size() + (text != nullptr ? text->size() : 0);
}

// The size of the file form of values.
size_t FileSize(const PlayerPrefs::ValueMap& values)
{
    // An empty map still takes 16 bytes, the header and the checksum. The total must agree with
    // what Encode writes, or the limit in Store would be tested against a wrong size.
    size_t size = kHeaderSize + kChecksumSize;
    for (const auto& entry : values)
        size += EntrySize(entry.first, entry.second);
    return size;
}

// Empties the map so that entries decoded before the error are not left behind, and returns false
// so that Decode can report and leave in one statement.
bool Fail(const char* reason, std::string& error, PlayerPrefs::ValueMap& values)
{
    error = reason;
    values.clear();
    return false;
}

// Not owned: whoever installs a store must keep it alive while it is installed. Null means the
// default store is used.
std::atomic<PlayerPrefs*> gInstalledStore{nullptr};
// The file behind a file-backed store.
std::unique_ptr<StoreFile> PreferencesFile(const std::string& path)
{
    return std::make_unique<StoreFile>(path, "player preferences", "the preferences start empty",
                                       PlayerPrefs::kMaximumFileSize);
}
} // namespace

// The memory-only store: with no path and no file, Synchronize has nothing to write and answers
// true.
PlayerPrefs::PlayerPrefs() : m_FileSize(FileSize(m_Values))
{
}

PlayerPrefs::PlayerPrefs(const std::string& path) : m_Path(path), m_File(PreferencesFile(path))
{
    Load();
}

// Does not call Synchronize, so changes still marked dirty are not written here.
PlayerPrefs::~PlayerPrefs() = default;

bool PlayerPrefs::SetInt(const std::string& key, SInt32 value)
{
    return Store(key, Value(value));
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    return Store(key, Value(value));
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    return Store(key, Value(value));
}

// The common path of the three setters. It keeps the file size current by taking out the old entry
// and adding the new one, without walking the map: under key "abc", replacing "hi" with "hello"
// takes out 14 and adds 17.
bool PlayerPrefs::Store(const std::string& key, Value value)
{
    MutexAutoLock lock(m_Mutex);
    ValueMap::iterator found = m_Values.find(key);
    const size_t replaced = found != m_Values.end() ? EntrySize(key, found->second) : 0;
    const size_t fileSize = m_FileSize - replaced + EntrySize(key, value);
    // Tested before the map is touched, so a refused value leaves the old one, the size and the
    // dirty flag as they were.
    if (fileSize > kMaximumFileSize)
    {
        ErrorString(Format("Could not store a player preference: the preferences would take %zu bytes, more than the "
                           "%zu their file may hold.",
                           fileSize, kMaximumFileSize));
        return false;
    }
    // Assigning replaces the type along with the value, so a key that held an integer may hold a
    // text afterwards.
    if (found != m_Values.end())
        found->second = std::move(value);
    else
        m_Values.emplace(key, std::move(value));
    m_FileSize = fileSize;
    m_Dirty = true;
    return true;
}

SInt32 PlayerPrefs::GetInt(const std::string& key, SInt32 defaultValue) const
{
    MutexAutoLock lock(m_Mutex);
    ValueMap::const_iterator found = m_Values.find(key);
    if (found == m_Values.end())
        return defaultValue;
    // Values are not converted between types: a key stored as a float or a text answers the
    // default here. The other two getters follow the same rule.
    const SInt32* value = std::get_if<SInt32>(&found->second);
    return value != nullptr ? *value : defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) const
{
    MutexAutoLock lock(m_Mutex);
    ValueMap::const_iterator found = m_Values.find(key);
    if (found == m_Values.end())
        return defaultValue;
    const float* value = std::get_if<float>(&found->second);
    return value != nullptr ? *value : defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) const
{
    MutexAutoLock lock(m_Mutex);
    ValueMap::const_iterator found = m_Values.find(key);
    if (found == m_Values.end())
        return defaultValue;
    const std::string* value = std::get_if<std::string>(&found->second);
    return value != nullptr ? *value : defaultValue;
}

bool PlayerPrefs::HasKey(const std::string& key) const
{
    MutexAutoLock lock(m_Mutex);
    return m_Values.find(key) != m_Values.end();
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    MutexAutoLock lock(m_Mutex);
    ValueMap::iterator found = m_Values.find(key);
    // A missing key leaves the dirty flag alone, so deleting nothing does not cause a save.
    if (found == m_Values.end())
        return;
    m_FileSize -= EntrySize(key, found->second);
    m_Values.erase(found);
    m_Dirty = true;
}

void PlayerPrefs::DeleteAll()
{
    MutexAutoLock lock(m_Mutex);
    if (m_Values.empty())
        return;
    m_Values.clear();
    m_FileSize = FileSize(m_Values);
    m_Dirty = true;
}

bool PlayerPrefs::Synchronize(StoreFile::LockWait wait)
{
    MutexAutoLock lock(m_Mutex);
    // A clean store answers true without touching the file, which makes repeated calls cheap.
    if (m_File == nullptr || m_Path.empty() || !m_Dirty)
        return true;
    // The mutex stays held during the save, so no setter can change the map between encoding it
    // and clearing the flag; other users of the store wait meanwhile. A failed save leaves the
    // flag set, so a later call tries again.
    if (!m_File->Save(Encode(m_Values), wait))
        return false;
    m_Dirty = false;
    return true;
}

// Writes magic, version, count, the entries, then the checksum; each entry is a type byte, the key
// and the value. A single integer under key "a" takes 12 + 1 + 5 + 4 + 4 = 26 bytes, the same as
// FileSize computes.
std::vector<UInt8> PlayerPrefs::Encode(const ValueMap& values)
{
    std::vector<UInt8> bytes(kMagic, kMagic + sizeof(kMagic));
    AppendUInt32(bytes, kFormatVersion);
    AppendUInt32(bytes, UInt32(values.size()));
    for (const auto& entry : values)
    {
        if (const SInt32* integer = std::get_if<SInt32>(&entry.second))
        {
            bytes.push_back(kValueInt);
            AppendText(bytes, entry.first);
            // Negative numbers go through unsigned: -1 is written as four 255 bytes, and Decode
            // casts it back.
            AppendUInt32(bytes, UInt32(*integer));
        }
        else if (const float* number = std::get_if<float>(&entry.second))
        {
            bytes.push_back(kValueFloat);
            AppendText(bytes, entry.first);
            UInt32 bits = 0;
            // Copies the bit pattern instead of converting, so the float comes back exactly as it
            // was stored.
            std::memcpy(&bits, number, sizeof(bits));
            AppendUInt32(bytes, bits);
        }
        else
        {
            bytes.push_back(kValueString);
            AppendText(bytes, entry.first);
            AppendText(bytes, std::get<std::string>(entry.second));
        }
    }
    // The checksum is worked out before its own bytes are appended, so it covers everything ahead
    // of it, magic included.
    AppendUInt32(bytes, Crc32(bytes.data(), bytes.size()));
    return bytes;
}

// Accepts a file only as a whole: any error empties the map and puts the reason in error, while
// success clears error. The size test comes first because the reads of the magic, version, count
// and checksum depend on it.
bool PlayerPrefs::Decode(const UInt8* data, size_t size, ValueMap& values, std::string& error)
{
    values.clear();
    if (size < kHeaderSize + kChecksumSize)
        return Fail("the file is shorter than its header", error, values);
    if (std::memcmp(data, kMagic, sizeof(kMagic)) != 0)
        return Fail("the file does not start with the preferences magic", error, values);

    ByteReader checksumReader(data + size - kChecksumSize, kChecksumSize);
    UInt32 storedChecksum = 0;
    checksumReader.ReadUInt32(storedChecksum);
    // Spans the bytes between the magic and the checksum, so no entry can run into the checksum.
    ByteReader reader(data + sizeof(kMagic), size - sizeof(kMagic) - kChecksumSize);
    UInt32 version = 0;
    reader.ReadUInt32(version);
    // Tested ahead of the checksum, so a file with another version is reported as that rather than
    // as damaged.
    if (version != kFormatVersion)
        return Fail("the file has an unknown format version", error, values);
    if (Crc32(data, size - kChecksumSize) != storedChecksum)
        return Fail("the file's checksum does not match its contents", error, values);

    UInt32 count = 0;
    reader.ReadUInt32(count);
    // Bounds the loop by the bytes present: an entry takes at least 9, so 20 remaining bytes allow
    // a count of 2 at most.
    if (count > reader.Remaining() / kMinimumEntrySize)
        return Fail("the entry count exceeds the file's size", error, values);

    for (UInt32 index = 0; index < count; ++index)
    {
        UInt8 type = 0;
        std::string key;
        if (!reader.ReadUInt8(type) || !reader.ReadText(key))
            return Fail("an entry's key runs past the end of the file", error, values);
        Value value;
        UInt32 bits = 0;
        std::string text;
        switch (type)
        {
        case kValueInt:
            if (!reader.ReadUInt32(bits))
                return Fail("an entry's value runs past the end of the file", error, values);
            value = Value(SInt32(bits));
            break;
        case kValueFloat:
        {
            if (!reader.ReadUInt32(bits))
                return Fail("an entry's value runs past the end of the file", error, values);
            float number = 0.0F;
            std::memcpy(&number, &bits, sizeof(number));
            value = Value(number);
            break;
        }
        case kValueString:
            if (!reader.ReadText(text))
                return Fail("an entry's value runs past the end of the file", error, values);
            value = Value(std::move(text));
            break;
        default:
            return Fail("an entry has an unknown value type", error, values);
        }
        // emplace does not overwrite, so a second entry with the same key is detected here instead
        // of silently replacing the first.
        if (!values.emplace(std::move(key), std::move(value)).second)
            return Fail("a key appears twice", error, values);
    }
    // A count lower than the number of entries written shows up here as leftover bytes.
    if (reader.Remaining() != 0)
        return Fail("bytes follow the last entry", error, values);
    error.clear();
    return true;
}

void PlayerPrefs::Load()
{
    m_Values.clear();
    // Read once, at the start: another player's save in progress is waited
    // for, so that its temporary file is not taken for a leftover.
    m_File->Load([this](const std::vector<UInt8>& bytes, std::string& reason)
                 { return Decode(bytes.data(), bytes.size(), m_Values, reason); },
                 StoreFile::kWaitForLock);
    // Recounted from the map, because decoding bypasses Store. A rejected file leaves the map
    // empty and the size at 16.
    m_FileSize = FileSize(m_Values);
}

void PlayerPrefs::SetBeforeRenameHookForTests(RenameHook hook)
{
    StoreFile::SetBeforeRenameHookForTests(hook);
}

PlayerPrefs& GetPlayerPrefs()
{
    // Looked up at every call, so installing or removing a store takes effect at once. While one
    // is installed the default is not created, and its file is not read.
    if (PlayerPrefs* installed = gInstalledStore.load())
        return *installed;
    // Runs once, even when several threads arrive together. The path is fixed at that moment, so a
    // platform root set later does not move the store. The object is not deleted, so code running
    // at process exit can still use it.
    static PlayerPrefs* defaultStore = []
    {
        const std::string library = GetLibraryDirectory();
        if (library.empty())
        {
            WarningString("The platform gives no Library folder: player preferences are kept in memory only and "
                          "are not saved.");
            return new PlayerPrefs();
        }
        return new PlayerPrefs(PathJoin(GetPlayerPrefsFolder(), kPreferencesFileName));
    }();
    return *defaultStore;
}

std::string GetPlayerPrefsFolder()
{
    // Asking for the Library folder may create it; the Preferences folder inside it is only named
    // here.
    const std::string library = GetLibraryDirectory();
    return library.empty() ? std::string() : PathJoin(library, kPreferencesFolder);
}

PlayerPrefs* SetPlayerPrefs(PlayerPrefs* store)
{
    // Returns the store installed before, or null, so a caller can put it back afterwards. Neither
    // store is deleted.
    return gInstalledStore.exchange(store);
}

bool PlayerPrefsSetInt(const std::string& key, int value)
{
    // Like the functions below, it finds the store anew for each call, so callers should not
    // assume two calls reach the same one if a store is installed between them. The result is
    // false when the value would exceed the size limit.
    return GetPlayerPrefs().SetInt(key, value);
}

bool PlayerPrefsSetFloat(const std::string& key, float value)
{
    return GetPlayerPrefs().SetFloat(key, value);
}

bool PlayerPrefsSetString(const std::string& key, const std::string& value)
{
    return GetPlayerPrefs().SetString(key, value);
}

int PlayerPrefsGetInt(const std::string& key, int defaultValue)
{
    return GetPlayerPrefs().GetInt(key, defaultValue);
}

float PlayerPrefsGetFloat(const std::string& key, float defaultValue)
{
    return GetPlayerPrefs().GetFloat(key, defaultValue);
}

std::string PlayerPrefsGetString(const std::string& key, const std::string& defaultValue)
{
    return GetPlayerPrefs().GetString(key, defaultValue);
}

bool PlayerPrefsHasKey(const std::string& key)
{
    return GetPlayerPrefs().HasKey(key);
}

void PlayerPrefsDeleteKey(const std::string& key)
{
    GetPlayerPrefs().DeleteKey(key);
}

void PlayerPrefsDeleteAll()
{
    GetPlayerPrefs().DeleteAll();
}

void PlayerPrefsSynchronize(StoreFile::LockWait wait)
{
    // The result is dropped, so a caller that must know whether the save succeeded has to call
    // Synchronize on the store itself.
    GetPlayerPrefs().Synchronize(wait);
}
