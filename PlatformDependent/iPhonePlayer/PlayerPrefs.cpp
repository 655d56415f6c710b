#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>

#include <fcntl.h>
#include <zlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char kMagic[4] = {'O', 'P', 'R', 'F'};
constexpr UInt32 kFormatVersion = 1;
// Magic, version, count.
constexpr size_t kHeaderSize = 12;
constexpr size_t kChecksumSize = 4;
// Type, key length, and the smallest value (4 bytes: a number or an empty
// text's length).
constexpr size_t kMinimumEntrySize = 1 + 4 + 4;

const char kPreferencesFolder[] = "Preferences";
const char kPreferencesFileName[] = "player.prefs";
// Beside the preferences file: "<path>.lock". Not a temporary file's name
// (the suffix is not six letters), so the clean-up never removes it.
const char kLockFileSuffix[] = ".lock";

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
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(UInt8(value >> shift));
}

void AppendText(std::vector<UInt8>& bytes, const std::string& text)
{
    AppendUInt32(bytes, UInt32(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// A bounds-checked cursor over untrusted bytes.
class ByteReader
{
public:
    ByteReader(const UInt8* data, size_t size) : m_Data(data), m_Size(size) {}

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

bool Fail(const char* reason, std::string& error, PlayerPrefs::ValueMap& values)
{
    error = reason;
    values.clear();
    return false;
}

// Writes every byte, retrying after interruptions and short writes.
bool WriteAll(int descriptor, const UInt8* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

enum ReadResult
{
    kReadOK,
    kReadMissing,
    kReadFailed,
};

// Reads the whole file, at most PlayerPrefs::kMaximumFileSize bytes; a reason
// for a failure.
ReadResult ReadWholeFile(const std::string& path, std::vector<UInt8>& bytes, std::string& reason)
{
    bytes.clear();
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        if (errno == ENOENT)
            return kReadMissing;
        reason = std::strerror(errno);
        return kReadFailed;
    }
    ReadResult result = kReadOK;
    struct stat status;
    if (fstat(descriptor, &status) != 0)
    {
        reason = std::strerror(errno);
        result = kReadFailed;
    }
    else if (!S_ISREG(status.st_mode))
    {
        reason = "it is not a regular file";
        result = kReadFailed;
    }
    // The size may change while reading: read in steps up to one byte past
    // the limit and stop at the end of the file.
    size_t total = 0;
    while (result == kReadOK)
    {
        if (total > PlayerPrefs::kMaximumFileSize)
        {
            reason = "it is too large";
            result = kReadFailed;
            break;
        }
        if (total == bytes.size())
            bytes.resize(std::min(total + 65536, PlayerPrefs::kMaximumFileSize + 1));
        const ssize_t count = read(descriptor, bytes.data() + total, bytes.size() - total);
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            reason = std::strerror(errno);
            result = kReadFailed;
        }
        else if (count == 0)
            break;
        else
            total += size_t(count);
    }
    close(descriptor);
    bytes.resize(result == kReadOK ? total : 0);
    return result;
}

std::atomic<PlayerPrefs*> gInstalledStore{nullptr};
std::atomic<PlayerPrefs::RenameHook> gBeforeRenameHook{nullptr};

// An exclusive advisory lock (flock) on the lock file beside a preferences
// file, held for its scope; the kernel also drops it when the process ends.
// Every process that reads or writes the file takes it around its file
// operations, which are short, so taking it waits for the other process.
class PreferencesFileLock
{
public:
    explicit PreferencesFileLock(const std::string& preferencesPath)
    {
        // Appending creates the file and never changes it.
        if (!m_File.Open(preferencesPath + kLockFileSuffix, kAppendPermission, kSilentReturnOnOpenFail))
        {
            m_Error = errno;
            return;
        }
        if (!m_File.Lock(kFileLockExclusive, true))
        {
            m_Error = errno;
            m_File.Close();
        }
    }
    // Closing the file (File's destructor) releases the lock.

    bool IsHeld() const { return m_File.IsOpen(); }
    // The errno of the failed step when the lock is not held.
    int GetError() const { return m_Error; }

private:
    File m_File;
    int m_Error = 0;
};

// Whether name is base followed by "." and the six letters or digits that
// mkostemp puts in place of "XXXXXX": a save's temporary file.
bool IsTemporaryFileName(const std::string& name, const std::string& base)
{
    if (name.size() != base.size() + 7 || name.compare(0, base.size(), base) != 0 || name[base.size()] != '.')
        return false;
    for (size_t index = base.size() + 1; index < name.size(); ++index)
    {
        const unsigned char character = static_cast<unsigned char>(name[index]);
        if (!std::isalnum(character))
            return false;
    }
    return true;
}

// A name beside path that no file has: "<path>.damaged", then
// "<path>.damaged-2", "<path>.damaged-3", ...
std::string FreeDamagedFileName(const std::string& path)
{
    std::string candidate = path + ".damaged";
    for (int number = 2; IsFileCreated(candidate) || IsDirectoryCreated(candidate); ++number)
        candidate = path + ".damaged-" + std::to_string(number);
    return candidate;
}
} // namespace

PlayerPrefs::PlayerPrefs() = default;

PlayerPrefs::PlayerPrefs(const std::string& path) : m_Path(path)
{
    Load();
}

PlayerPrefs::~PlayerPrefs() = default;

bool PlayerPrefs::SetInt(const std::string& key, SInt32 value)
{
    MutexAutoLock lock(m_Mutex);
    m_Values[key] = Value(value);
    m_Dirty = true;
    return true;
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    MutexAutoLock lock(m_Mutex);
    m_Values[key] = Value(value);
    m_Dirty = true;
    return true;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    MutexAutoLock lock(m_Mutex);
    m_Values[key] = Value(value);
    m_Dirty = true;
    return true;
}

SInt32 PlayerPrefs::GetInt(const std::string& key, SInt32 defaultValue) const
{
    MutexAutoLock lock(m_Mutex);
    ValueMap::const_iterator found = m_Values.find(key);
    if (found == m_Values.end())
        return defaultValue;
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
    if (m_Values.erase(key) != 0)
        m_Dirty = true;
}

void PlayerPrefs::DeleteAll()
{
    MutexAutoLock lock(m_Mutex);
    if (m_Values.empty())
        return;
    m_Values.clear();
    m_Dirty = true;
}

bool PlayerPrefs::Synchronize()
{
    MutexAutoLock lock(m_Mutex);
    if (m_Path.empty() || !m_Dirty)
        return true;
    if (!WriteFile(Encode(m_Values)))
        return false;
    m_Dirty = false;
    return true;
}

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
            AppendUInt32(bytes, UInt32(*integer));
        }
        else if (const float* number = std::get_if<float>(&entry.second))
        {
            bytes.push_back(kValueFloat);
            AppendText(bytes, entry.first);
            UInt32 bits = 0;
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
    AppendUInt32(bytes, Crc32(bytes.data(), bytes.size()));
    return bytes;
}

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
    ByteReader reader(data + sizeof(kMagic), size - sizeof(kMagic) - kChecksumSize);
    UInt32 version = 0;
    reader.ReadUInt32(version);
    if (version != kFormatVersion)
        return Fail("the file has an unknown format version", error, values);
    if (Crc32(data, size - kChecksumSize) != storedChecksum)
        return Fail("the file's checksum does not match its contents", error, values);

    UInt32 count = 0;
    reader.ReadUInt32(count);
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
        if (!values.emplace(std::move(key), std::move(value)).second)
            return Fail("a key appears twice", error, values);
    }
    if (reader.Remaining() != 0)
        return Fail("bytes follow the last entry", error, values);
    error.clear();
    return true;
}

void PlayerPrefs::Load()
{
    m_Values.clear();
    // Held until the read and a damaged file's renaming are done: no save of
    // another process runs meanwhile, so every temporary file left is one of
    // an interrupted save.
    const PreferencesFileLock lock(m_Path);
    if (lock.IsHeld())
        RemoveInterruptedSaves();
    else if (lock.GetError() != ENOENT)
        WarningString(Format("Could not lock the player preferences file '%s' (%s); temporary files of interrupted "
                             "saves are left in place.",
                             m_Path.c_str(), std::strerror(lock.GetError())));
    std::vector<UInt8> bytes;
    std::string reason;
    switch (ReadWholeFile(m_Path, bytes, reason))
    {
    case kReadMissing:
        return;
    case kReadFailed:
        ErrorString(Format("Could not read the player preferences file '%s' (%s); the preferences start empty.",
                           m_Path.c_str(), reason.c_str()));
        return;
    case kReadOK:
        break;
    }
    if (Decode(bytes.data(), bytes.size(), m_Values, reason))
        return;

    // The next save would replace the damaged file: keep it under another
    // name first, so whatever it still holds can be recovered.
    const std::string keptPath = FreeDamagedFileName(m_Path);
    if (rename(m_Path.c_str(), keptPath.c_str()) == 0)
        ErrorString(Format("The player preferences file '%s' is damaged (%s); it was kept as '%s' and the "
                           "preferences start empty.",
                           m_Path.c_str(), reason.c_str(), keptPath.c_str()));
    else
        ErrorString(Format("The player preferences file '%s' is damaged (%s) and could not be kept as '%s' (%s); "
                           "the preferences start empty.",
                           m_Path.c_str(), reason.c_str(), keptPath.c_str(), std::strerror(errno)));
}

void PlayerPrefs::RemoveInterruptedSaves() const
{
    const std::string folder = PathParentDirectory(m_Path);
    const std::string base = PathFileName(m_Path);
    DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr)
        return;
    std::vector<std::string> leftovers;
    while (const dirent* entry = readdir(directory))
    {
        if (IsTemporaryFileName(entry->d_name, base))
            leftovers.push_back(PathJoin(folder, entry->d_name));
    }
    closedir(directory);
    for (const std::string& leftover : leftovers)
        unlink(leftover.c_str());
}

bool PlayerPrefs::WriteFile(const std::vector<UInt8>& bytes) const
{
    const std::string folder = PathParentDirectory(m_Path);
    if (!folder.empty() && !CreateDirectoryRecursive(folder))
    {
        ErrorString(
            Format("Could not save the player preferences: the folder '%s' cannot be created.", folder.c_str()));
        return false;
    }

    // Held from the temporary file's making to its rename (or removal), so
    // that another process's load never takes it for a leftover.
    const PreferencesFileLock lock(m_Path);
    if (!lock.IsHeld())
    {
        ErrorString(Format("Could not save the player preferences to '%s': locking '%s%s' failed (%s).", m_Path.c_str(),
                           m_Path.c_str(), kLockFileSuffix, std::strerror(lock.GetError())));
        return false;
    }

    // A temporary file in the same folder, so that the rename stays on one
    // file system and replaces the old file in one step.
    std::string pattern = m_Path + ".XXXXXX";
    const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0)
    {
        ErrorString(Format("Could not save the player preferences to '%s': creating a temporary file failed (%s).",
                           m_Path.c_str(), std::strerror(errno)));
        return false;
    }
    const std::string temporaryPath = pattern;

    const char* failedStep = nullptr;
    int error = 0;
    if (!WriteAll(descriptor, bytes.data(), bytes.size()))
        failedStep = "writing";
    else if (fsync(descriptor) != 0)
        failedStep = "flushing";
    if (failedStep != nullptr)
        error = errno;
    if (close(descriptor) != 0 && failedStep == nullptr)
    {
        failedStep = "closing";
        error = errno;
    }
    if (failedStep == nullptr)
    {
        if (RenameHook hook = gBeforeRenameHook.load())
            hook(temporaryPath);
    }
    if (failedStep == nullptr && rename(temporaryPath.c_str(), m_Path.c_str()) != 0)
    {
        failedStep = "renaming";
        error = errno;
    }
    if (failedStep != nullptr)
    {
        unlink(temporaryPath.c_str());
        ErrorString(Format("Could not save the player preferences to '%s': %s the file failed (%s).", m_Path.c_str(),
                           failedStep, std::strerror(error)));
        return false;
    }

    // Make the rename itself durable.
    const int folderDescriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0)
    {
        fsync(folderDescriptor);
        close(folderDescriptor);
    }
    return true;
}

void PlayerPrefs::SetBeforeRenameHookForTests(RenameHook hook)
{
    gBeforeRenameHook.store(hook);
}

PlayerPrefs& GetPlayerPrefs()
{
    if (PlayerPrefs* installed = gInstalledStore.load())
        return *installed;
    static PlayerPrefs* defaultStore = []
    {
        const std::string library = GetLibraryDirectory();
        if (library.empty())
        {
            WarningString("The platform gives no Library folder: player preferences are kept in memory only and "
                          "are not saved.");
            return new PlayerPrefs();
        }
        return new PlayerPrefs(PathJoin(PathJoin(library, kPreferencesFolder), kPreferencesFileName));
    }();
    return *defaultStore;
}

PlayerPrefs* SetPlayerPrefs(PlayerPrefs* store)
{
    return gInstalledStore.exchange(store);
}

bool PlayerPrefsSetInt(const std::string& key, int value)
{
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

void PlayerPrefsSynchronize()
{
    GetPlayerPrefs().Synchronize();
}
