#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "PlatformDependent/iPhonePlayer/StoreFile.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/WaitUntil.h"
#include "Tests/Utilities/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

namespace
{
std::vector<UInt8> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<UInt8>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Puts the right checksum behind damaged bytes, so they reach the checks
// behind it.
void Reseal(std::vector<UInt8>& bytes)
{
    const UInt32 crc = UInt32(crc32_z(0L, bytes.data(), bytes.size() - 4));
    for (int index = 0; index < 4; ++index)
        bytes[bytes.size() - 4 + size_t(index)] = UInt8(crc >> (8 * index));
}

void PutUInt32(std::vector<UInt8>& bytes, size_t offset, UInt32 value)
{
    for (int index = 0; index < 4; ++index)
        bytes[offset + size_t(index)] = UInt8(value >> (8 * index));
}

PlayerPrefs::ValueMap SampleValues()
{
    PlayerPrefs::ValueMap values;
    values["OrvexGraphicsQuality"] = PlayerPrefs::Value(SInt32(4));
    values["negative"] = PlayerPrefs::Value(SInt32(-2147483647 - 1));
    values["volume"] = PlayerPrefs::Value(0.75F);
    values["name"] = PlayerPrefs::Value(std::string("Zo\xC3\xAB\0x", 5));
    values[""] = PlayerPrefs::Value(std::string());
    return values;
}

TEST(PlayerPrefsTest, ReadsAreStrictAboutTheStoredType)
{
    PlayerPrefs store;
    EXPECT_TRUE(store.SetFloat("f", 1.5F));
    EXPECT_TRUE(store.SetInt("i", 3));
    EXPECT_TRUE(store.SetString("s", "7"));

    EXPECT_EQ(store.GetInt("f", 7), 7);
    EXPECT_EQ(store.GetFloat("i", 0.5F), 0.5F);
    EXPECT_EQ(store.GetInt("s", 9), 9);
    EXPECT_EQ(store.GetString("i", "none"), "none");
    EXPECT_EQ(store.GetFloat("f", 0.0F), 1.5F);
    EXPECT_EQ(store.GetInt("i", 0), 3);
    EXPECT_EQ(store.GetString("s", ""), "7");
    EXPECT_EQ(store.GetInt("missing", -4), -4);

    // A set replaces the value whatever its type.
    store.SetString("i", "text");
    EXPECT_EQ(store.GetInt("i", 0), 0);
    EXPECT_EQ(store.GetString("i", ""), "text");
}

TEST(PlayerPrefsTest, HasKeyAndDeleteKey)
{
    PlayerPrefs store;
    store.SetInt("a", 1);
    EXPECT_TRUE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("A"));
    store.DeleteKey("a");
    store.DeleteKey("never there");
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("a", 5), 5);
    // A memory-only store has nothing to write.
    EXPECT_TRUE(store.Synchronize(StoreFile::kTryLockOnce));
    EXPECT_EQ(store.GetPath(), "");
}

TEST(PlayerPrefsTest, TheProcessWideCallsUseTheInstalledStore)
{
    PlayerPrefs store;
    PlayerPrefs* previous = SetPlayerPrefs(&store);
    EXPECT_TRUE(PlayerPrefsSetInt("k", 12));
    EXPECT_TRUE(PlayerPrefsSetFloat("f", 2.5F));
    EXPECT_TRUE(PlayerPrefsSetString("s", "x"));
    EXPECT_EQ(&GetPlayerPrefs(), &store);
    EXPECT_EQ(store.GetInt("k", 0), 12);
    EXPECT_EQ(PlayerPrefsGetInt("k"), 12);
    EXPECT_EQ(PlayerPrefsGetFloat("f"), 2.5F);
    EXPECT_EQ(PlayerPrefsGetString("s"), "x");
    EXPECT_EQ(PlayerPrefsGetInt("missing", 3), 3);
    EXPECT_TRUE(PlayerPrefsHasKey("k"));
    PlayerPrefsDeleteKey("k");
    EXPECT_FALSE(PlayerPrefsHasKey("k"));
    PlayerPrefsSynchronize(StoreFile::kTryLockOnce);
    EXPECT_EQ(SetPlayerPrefs(previous), &store);
}

TEST(PlayerPrefsTest, EncodeDecodeRoundTrip)
{
    const PlayerPrefs::ValueMap values = SampleValues();
    const std::vector<UInt8> bytes = PlayerPrefs::Encode(values);
    PlayerPrefs::ValueMap decoded;
    std::string error;
    ASSERT_TRUE(PlayerPrefs::Decode(bytes.data(), bytes.size(), decoded, error)) << error;
    EXPECT_EQ(decoded, values);
    EXPECT_EQ(PlayerPrefs::Encode(decoded), bytes);
    ASSERT_EQ(std::memcmp(bytes.data(), "OPRF", 4), 0);
}

// A file of one int entry, "level" = 7, byte for byte; its checksum is the
// CRC-32 that zlib and PNG compute (0x21F894F7 over the 26 bytes before it).
TEST(PlayerPrefsTest, AKnownFileReadsAndIsWrittenByteForByte)
{
    const std::vector<UInt8> file = {'O', 'P', 'R', 'F', 1,   0,   0,   0, 1, 0, 0, 0,    1,    5,    0,
                                     0,   0,   'l', 'e', 'v', 'e', 'l', 7, 0, 0, 0, 0xF7, 0x94, 0xF8, 0x21};
    PlayerPrefs::ValueMap decoded;
    std::string error;
    ASSERT_TRUE(PlayerPrefs::Decode(file.data(), file.size(), decoded, error)) << error;
    EXPECT_EQ(decoded, (PlayerPrefs::ValueMap{{"level", PlayerPrefs::Value(SInt32(7))}}));
    EXPECT_EQ(PlayerPrefs::Encode(decoded), file);
}

struct DamageCase
{
    const char* what;
    void (*damage)(std::vector<UInt8>& bytes);
    const char* reason;
};

const DamageCase kDamage[] = {
    {"magic", [](std::vector<UInt8>& bytes) { bytes[0] = 'X'; }, "magic"},
    {"version",
     [](std::vector<UInt8>& bytes)
     {
         PutUInt32(bytes, 4, 2);
         Reseal(bytes);
     },
     "version"},
    {"flipped byte", [](std::vector<UInt8>& bytes) { bytes[20] ^= 0x01; }, "checksum"},
    {"huge count",
     [](std::vector<UInt8>& bytes)
     {
         PutUInt32(bytes, 8, 0x7FFFFFFF);
         Reseal(bytes);
     },
     "entry count"},
    {"key length past the end",
     [](std::vector<UInt8>& bytes)
     {
         // The first entry's key length.
         PutUInt32(bytes, 13, 0xFFFFFFF0u);
         Reseal(bytes);
     },
     "past the end"},
    {"unknown type",
     [](std::vector<UInt8>& bytes)
     {
         bytes[12] = 9;
         Reseal(bytes);
     },
     "unknown value type"},
    {"trailing bytes",
     [](std::vector<UInt8>& bytes)
     {
         bytes.insert(bytes.end() - 4, 3, UInt8(0));
         Reseal(bytes);
     },
     "follow the last entry"},
    {"duplicate key",
     [](std::vector<UInt8>& bytes)
     {
         // Two entries with the same key "a".
         PlayerPrefs::ValueMap one;
         one["a"] = PlayerPrefs::Value(SInt32(1));
         std::vector<UInt8> single = PlayerPrefs::Encode(one);
         std::vector<UInt8> entry(single.begin() + 12, single.end() - 4);
         bytes = std::vector<UInt8>(single.begin(), single.begin() + 12);
         PutUInt32(bytes, 8, 2);
         bytes.insert(bytes.end(), entry.begin(), entry.end());
         bytes.insert(bytes.end(), entry.begin(), entry.end());
         bytes.insert(bytes.end(), 4, UInt8(0));
         Reseal(bytes);
     },
     "twice"},
};

TEST(PlayerPrefsTest, DamagedDataIsRejectedNamingTheFailedCheck)
{
    const std::vector<UInt8> good = PlayerPrefs::Encode(SampleValues());
    for (const DamageCase& entry : kDamage)
    {
        SCOPED_TRACE(entry.what);
        std::vector<UInt8> bytes = good;
        entry.damage(bytes);
        PlayerPrefs::ValueMap decoded;
        decoded["stale"] = PlayerPrefs::Value(SInt32(1));
        std::string error;
        EXPECT_FALSE(PlayerPrefs::Decode(bytes.data(), bytes.size(), decoded, error));
        EXPECT_NE(error.find(entry.reason), std::string::npos) << error;
        EXPECT_TRUE(decoded.empty());
    }
}

TEST(PlayerPrefsTest, EveryTruncationIsRejected)
{
    const std::vector<UInt8> good = PlayerPrefs::Encode(SampleValues());
    for (size_t size = 0; size < good.size(); ++size)
    {
        PlayerPrefs::ValueMap decoded;
        std::string error;
        EXPECT_FALSE(PlayerPrefs::Decode(good.data(), size, decoded, error)) << size;
        EXPECT_FALSE(error.empty());
    }
}

// Restores the default bound of the lock wait.
struct PreferencesLockWaitLimit
{
    explicit PreferencesLockWaitLimit(double seconds) { StoreFile::SetLockWaitLimit(seconds); }
    ~PreferencesLockWaitLimit() { StoreFile::SetLockWaitLimit(StoreFile::kDefaultLockWaitSeconds); }
};

class PlayerPrefsFileTest : public TemporaryFolderTest
{
protected:
    std::string PrefsPath() const { return Path("Preferences/player.prefs"); }

    // Sorted.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Path("Preferences")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(PlayerPrefsFileTest, SynchronizeWritesAFileThatReadsBack)
{
    {
        PlayerPrefs store(PrefsPath());
        for (const auto& entry : SampleValues())
        {
            if (const SInt32* value = std::get_if<SInt32>(&entry.second))
                store.SetInt(entry.first, *value);
            else if (const float* number = std::get_if<float>(&entry.second))
                store.SetFloat(entry.first, *number);
            else
                store.SetString(entry.first, std::get<std::string>(entry.second));
        }
        // Nothing reaches the disk before Synchronize.
        EXPECT_FALSE(std::filesystem::exists(PrefsPath()));
        ASSERT_TRUE(store.Synchronize(StoreFile::kTryLockOnce));
    }
    // The folder was made; only the file and its lock file are left in it
    // (no temporary file).
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"player.prefs", "player.prefs.lock"}));
    EXPECT_EQ(ReadBytes(PrefsPath()), PlayerPrefs::Encode(SampleValues()));

    PlayerPrefs reread(PrefsPath());
    EXPECT_EQ(reread.GetInt("OrvexGraphicsQuality", 0), 4);
    EXPECT_EQ(reread.GetInt("negative", 0), -2147483647 - 1);
    EXPECT_EQ(reread.GetFloat("volume", 0.0F), 0.75F);
    EXPECT_EQ(reread.GetString("name", ""), std::string("Zo\xC3\xAB\0x", 5));
    EXPECT_TRUE(reread.HasKey(""));

    // A later save replaces the file as a whole.
    reread.DeleteKey("volume");
    reread.SetInt("OrvexGraphicsQuality", 1);
    ASSERT_TRUE(reread.Synchronize(StoreFile::kTryLockOnce));
    PlayerPrefs third(PrefsPath());
    EXPECT_FALSE(third.HasKey("volume"));
    EXPECT_EQ(third.GetInt("OrvexGraphicsQuality", 0), 1);
    EXPECT_EQ(FolderEntries().size(), 2u);
}

TEST_F(PlayerPrefsFileTest, AFailedSaveKeepsTheOldFileAndTheChangesPending)
{
    LogCapture log;
    PlayerPrefs store(PrefsPath());
    // A folder made where the file belongs after the store was read makes
    // the final rename fail.
    std::filesystem::create_directories(Path("Preferences/player.prefs/inside"));

    store.SetInt("a", 1);
    EXPECT_FALSE(store.Synchronize(StoreFile::kTryLockOnce));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("renaming the file failed"), std::string::npos) << log.Messages()[0];
    // The temporary file is gone.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"player.prefs", "player.prefs.lock"}));

    std::filesystem::remove_all(Path("Preferences/player.prefs"));
    EXPECT_TRUE(store.Synchronize(StoreFile::kTryLockOnce));
    EXPECT_EQ(PlayerPrefs(PrefsPath()).GetInt("a", 0), 1);
}

TEST_F(PlayerPrefsFileTest, ADamagedFileReadsAsEmptyAndIsKeptBesideTheNewOne)
{
    std::filesystem::create_directories(Path("Preferences"));
    std::vector<UInt8> bytes = PlayerPrefs::Encode(SampleValues());
    bytes[bytes.size() / 2] ^= 0xFF;
    WriteBytes(PrefsPath(), bytes);

    LogCapture log;
    PlayerPrefs store(PrefsPath());
    EXPECT_FALSE(store.HasKey("OrvexGraphicsQuality"));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("is damaged (the file's checksum does not match its contents)"), std::string::npos)
        << log.Messages()[0];
    // The log names where the damaged file went; its bytes are all there.
    const std::string kept = PrefsPath() + ".damaged";
    EXPECT_NE(log.Messages()[0].find("kept as '" + kept + "'"), std::string::npos) << log.Messages()[0];
    EXPECT_EQ(ReadBytes(kept), bytes);

    // The next save writes a new file and leaves the damaged one alone.
    store.SetInt("fresh", 2);
    EXPECT_TRUE(store.Synchronize(StoreFile::kTryLockOnce));
    EXPECT_EQ(PlayerPrefs(PrefsPath()).GetInt("fresh", 0), 2);
    EXPECT_EQ(ReadBytes(kept), bytes);

    // A second damaged file does not replace the first one kept.
    WriteBytes(PrefsPath(), {'O', 'P', 'R', 'F'});
    PlayerPrefs again(PrefsPath());
    EXPECT_EQ(ReadBytes(kept), bytes);
    EXPECT_EQ(ReadBytes(PrefsPath() + ".damaged-2"), (std::vector<UInt8>{'O', 'P', 'R', 'F'}));
}

// The store never grows past the file size its reader accepts: a change that
// would is refused and leaves the store as it was, so that the file saved
// reads back whole.
TEST_F(PlayerPrefsFileTest, AChangePastTheFileSizeLimitIsRefused)
{
    // Header and checksum (16 bytes), then type, key length and "big", and
    // the text's length: the text that fills the file exactly.
    const size_t fillingSize = PlayerPrefs::kMaximumFileSize - 16 - 1 - 4 - 3 - 4;
    {
        PlayerPrefs store(PrefsPath());
        ASSERT_TRUE(store.SetString("big", std::string(fillingSize, 'b')));
        ASSERT_TRUE(store.Synchronize(StoreFile::kTryLockOnce));
    }
    PlayerPrefs store(PrefsPath());
    ASSERT_EQ(store.GetString("big", "").size(), fillingSize);

    LogCapture log;
    EXPECT_FALSE(store.SetInt("more", 1));
    EXPECT_FALSE(store.SetString("big", std::string(fillingSize + 1, 'c')));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "Could not store a player preference: the preferences would take 16777229 bytes, "
                                  "more than the 16777216 their file may hold.",
                                  "Could not store a player preference: the preferences would take 16777217 bytes, "
                                  "more than the 16777216 their file may hold."}));
    EXPECT_FALSE(store.HasKey("more"));
    EXPECT_EQ(store.GetString("big", ""), std::string(fillingSize, 'b'));

    // A smaller value in its place, or a deleted key, makes room again.
    EXPECT_TRUE(store.SetString("big", "small"));
    EXPECT_TRUE(store.SetInt("more", 1));
    store.DeleteKey("big");
    // Beside "more" (13 bytes), a key two letters longer than "big".
    const size_t otherSize = fillingSize - 13 - 2;
    EXPECT_TRUE(store.SetString("other", std::string(otherSize, 'o')));
    EXPECT_FALSE(store.SetFloat("one more", 1.0F));
    ASSERT_TRUE(store.Synchronize(StoreFile::kTryLockOnce));
    PlayerPrefs reread(PrefsPath());
    EXPECT_EQ(reread.GetInt("more", 0), 1);
    EXPECT_EQ(reread.GetString("other", "").size(), otherSize);
    EXPECT_EQ(std::filesystem::file_size(PrefsPath()), PlayerPrefs::kMaximumFileSize);
    reread.DeleteAll();
    EXPECT_TRUE(reread.SetString("big", std::string(fillingSize, 'b')));
}

TEST_F(PlayerPrefsFileTest, LeftoversOfInterruptedSavesAreRemovedWhenTheStoreIsRead)
{
    std::filesystem::create_directories(Path("Preferences"));
    WriteBytes(PrefsPath(), PlayerPrefs::Encode(SampleValues()));
    // Temporary files of saves cut off before their rename, and files of
    // other names that only look alike: a user's copies, and names as older
    // players gave their temporary files, which a user's file may have too.
    for (const char* name : {"player.prefs.orvex-save-a1B2c3", "player.prefs.orvex-save-ZZZZZZ"})
        WriteBytes(Path(std::string("Preferences/") + name), {1, 2, 3});
    const std::vector<std::string> others = {"player.prefs.damaged",
                                             "player.prefs.abc",
                                             "player.prefs.abcdefg",
                                             "player.prefs.ab-cde",
                                             "other.prefs.a1B2c3",
                                             "player.prefs.a1B2c3",
                                             "player.prefs.backup",
                                             "player.prefs.copy01",
                                             "player.prefs.saved1",
                                             "player.prefs.bak",
                                             "player.prefs.orvex-save-a1B2c",
                                             "player.prefs.orvex-save-a1B2c3d",
                                             "other.prefs.orvex-save-a1B2c3"};
    for (const std::string& name : others)
        WriteBytes(Path("Preferences/" + name), {4});

    LogCapture log;
    PlayerPrefs store(PrefsPath());
    EXPECT_EQ(store.GetInt("OrvexGraphicsQuality", 0), 4);
    const std::string removed = "'" + PrefsPath() + ".orvex-save-ZZZZZZ', '" + PrefsPath() + ".orvex-save-a1B2c3'";
    const std::string line =
        "Temporary files of interrupted saves of the player preferences file '" + PrefsPath() + "' were removed: ";
    EXPECT_EQ(log.Messages(), std::vector<std::string>{line + removed + "."});
    const std::vector<std::string> entries = FolderEntries();
    std::vector<std::string> expected = others;
    expected.push_back("player.prefs");
    expected.push_back("player.prefs.lock");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
}

TEST(PlayerPrefsTest, DeleteAllRemovesTheEnginesOwnKeysToo)
{
    PlayerPrefs store;
    PlayerPrefs* previous = SetPlayerPrefs(&store);
    const char* const engineKeys[] = {"OrvexGraphicsQuality", "Screenmanager Resolution Width",
                                      "Screenmanager Resolution Height", "Screenmanager Is Fullscreen mode"};
    for (const char* key : engineKeys)
        PlayerPrefsSetInt(key, 1);
    PlayerPrefsSetString("score", "12");
    PlayerPrefsDeleteAll();
    for (const char* key : engineKeys)
        EXPECT_FALSE(PlayerPrefsHasKey(key)) << key;
    EXPECT_FALSE(PlayerPrefsHasKey("score"));
    SetPlayerPrefs(previous);
}

TEST_F(PlayerPrefsFileTest, AMissingFileIsAnEmptyStoreWithoutALogLine)
{
    LogCapture log;
    PlayerPrefs store(PrefsPath());
    EXPECT_FALSE(store.HasKey("anything"));
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_TRUE(store.Synchronize(StoreFile::kTryLockOnce));
    EXPECT_FALSE(std::filesystem::exists(PrefsPath()));
}

// A child process running body and ending with its result as exit code (23
// when the leak checker reports); killed and reaped if the test ends first.
class ChildProcess
{
public:
    explicit ChildProcess(const std::function<int()>& body)
    {
        std::fflush(nullptr);
        m_Pid = fork();
        if (m_Pid == 0)
            ExitAfterLeakCheck(body());
    }
    ~ChildProcess()
    {
        if (m_Pid > 0 && !m_Exited)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t GetPid() const { return m_Pid; }
    // Reaps the child when it has ended.
    bool HasExited()
    {
        int status = 0;
        if (!m_Exited && m_Pid > 0 && waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            Reap(status);
        return m_Exited;
    }
    // The exit code; -1 when the child was killed by a signal.
    int WaitForExitCode()
    {
        int status = 0;
        if (!m_Exited && m_Pid > 0 && waitpid(m_Pid, &status, 0) == m_Pid)
            Reap(status);
        return m_ExitCode;
    }

private:
    void Reap(int status)
    {
        m_Exited = true;
        m_ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t m_Pid = -1;
    bool m_Exited = false;
    int m_ExitCode = -1;
};

// A loader reports on this pipe when it starts waiting for the lock (its
// one warning line).
int gLoadWaitingPipe[2] = {-1, -1};

void ReportLockWait(std::string& message, std::string&, std::string&, int, std::string&, int&, int, int)
{
    const char byte = 'w';
    if (message.find("is held by another process: waiting") != std::string::npos &&
        write(gLoadWaitingPipe[1], &byte, 1) != 1)
        _exit(91);
}

// The save of the process under test waits at its rename: it reports on one
// pipe and waits for a byte on the other.
int gSaveHeldPipe[2] = {-1, -1};
int gSaveGoPipe[2] = {-1, -1};

void HoldSaveBeforeRename(const std::string&)
{
    char byte = 'h';
    if (write(gSaveHeldPipe[1], &byte, 1) != 1 || read(gSaveGoPipe[0], &byte, 1) < 0)
        _exit(90);
}

// Two players on one root: one saves, held between writing its temporary
// file and renaming it; the other starts meanwhile. The load waits for the
// save instead of deleting its temporary file, then reads what it saved.
TEST_F(PlayerPrefsFileTest, ALoadWaitsForAnotherProcesssSaveInsteadOfRemovingItsTemporaryFile)
{
    {
        PlayerPrefs first(PrefsPath());
        first.SetInt("round", 1);
        ASSERT_TRUE(first.Synchronize(StoreFile::kTryLockOnce));
    }
    ASSERT_EQ(pipe(gSaveHeldPipe), 0);
    ASSERT_EQ(pipe(gSaveGoPipe), 0);
    ChildProcess saver(
        [this]
        {
            close(gSaveHeldPipe[0]);
            close(gSaveGoPipe[1]);
            PlayerPrefs::SetBeforeRenameHookForTests(&HoldSaveBeforeRename);
            PlayerPrefs store(PrefsPath());
            store.SetInt("round", 2);
            return store.Synchronize(StoreFile::kTryLockOnce) ? 0 : 1;
        });
    close(gSaveHeldPipe[1]);
    close(gSaveGoPipe[0]);
    // A read ends with the byte, or at once when the saver ended without it.
    char byte = 0;
    const bool held = read(gSaveHeldPipe[0], &byte, 1) == 1;
    close(gSaveHeldPipe[0]);
    if (!held)
        close(gSaveGoPipe[1]);
    ASSERT_TRUE(held) << "the saver ended with " << saver.WaitForExitCode();
    ASSERT_EQ(FolderEntries().size(), 3u) << "the saver's temporary file is there";

    ASSERT_EQ(pipe2(gLoadWaitingPipe, O_NONBLOCK | O_CLOEXEC), 0);
    ChildProcess loader(
        [this]
        {
            // Waits for as long as the save is held.
            StoreFile::SetLockWaitLimit(kTestHangGuardSeconds);
            SetLogPreprocessCallback(&ReportLockWait);
            PlayerPrefs store(PrefsPath());
            return store.GetInt("round", 0);
        });
    close(gLoadWaitingPipe[1]);
    // The loader can only end early when it did not wait for the lock.
    EXPECT_TRUE(WaitUntil([&loader, &byte] { return read(gLoadWaitingPipe[0], &byte, 1) == 1 || loader.HasExited(); }));
    close(gLoadWaitingPipe[0]);
    EXPECT_FALSE(loader.HasExited()) << "the loader did not wait for the save";

    byte = 'g';
    EXPECT_EQ(write(gSaveGoPipe[1], &byte, 1), 1);
    close(gSaveGoPipe[1]);
    EXPECT_EQ(saver.WaitForExitCode(), 0);
    EXPECT_EQ(loader.WaitForExitCode(), 2);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"player.prefs", "player.prefs.lock"}));
    EXPECT_EQ(PlayerPrefs(PrefsPath()).GetInt("round", 0), 2);
}

// Two players on one root, each reading the store and saving it over and
// over at its own pace: every save succeeds, every read finds the file whole,
// nothing is logged and no temporary file is left.
TEST_F(PlayerPrefsFileTest, TwoProcessesReadingAndSavingOneFileLoseNoSave)
{
    const int kRounds = 100;
    {
        PlayerPrefs first(PrefsPath());
        first.SetInt("origin", 1);
        ASSERT_TRUE(first.Synchronize(StoreFile::kTryLockOnce));
    }
    const auto player = [this](const char* key)
    {
        LogCapture log;
        for (int round = 0; round < kRounds; ++round)
        {
            PlayerPrefs store(PrefsPath());
            if (store.GetInt("origin", 0) != 1)
                return 2;
            store.SetInt(key, round);
            // As at the exit, waiting for the other's lock.
            if (!store.Synchronize(StoreFile::kWaitForLock))
                return 1;
        }
        return log.Messages().empty() ? 0 : 3;
    };
    ChildProcess first([&player] { return player("first"); });
    ChildProcess second([&player] { return player("second"); });
    // 1: a save failed; 2: a read missed the file; 3: something was logged.
    EXPECT_EQ(first.WaitForExitCode(), 0);
    EXPECT_EQ(second.WaitForExitCode(), 0);

    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"player.prefs", "player.prefs.lock"}));
    LogCapture log;
    PlayerPrefs store(PrefsPath());
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(store.GetInt("origin", 0), 1);
    // The last save wrote its own last round.
    EXPECT_EQ(std::max(store.GetInt("first", 0), store.GetInt("second", 0)), kRounds - 1);
}

// Another process holds the store's lock. A save during play does not wait
// for it: it fails, says so once, and the changes stay for a later save,
// which writes them; the exit's save, and a store read meanwhile, wait for
// the lock.
TEST_F(PlayerPrefsFileTest, ASaveDuringPlayKeepsTheChangesWhileAnotherProcessHoldsTheLock)
{
    PlayerPrefs store(PrefsPath());
    store.SetInt("a", 1);
    ASSERT_TRUE(store.Synchronize(StoreFile::kTryLockOnce));
    const std::string lockPath = PrefsPath() + ".lock";
    const int holder = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    LogCapture log;
    {
        // Small, so that a save that waits ends soon too.
        const PreferencesLockWaitLimit shortWait(0.05);
        store.SetInt("a", 2);
        EXPECT_FALSE(store.Synchronize(StoreFile::kTryLockOnce));
        // The engine's own call during play (a pause).
        PlayerPrefs* installed = SetPlayerPrefs(&store);
        PlayerPrefsSetInt("b", 3);
        PlayerPrefsSynchronize(StoreFile::kTryLockOnce);
        SetPlayerPrefs(installed);
        const std::string held = "The lock '" + lockPath +
                                 "' of the player preferences file is held by another process: the changes are kept "
                                 "in memory for the next save.";
        EXPECT_EQ(log.Messages(), std::vector<std::string>{held});
        EXPECT_EQ(store.GetInt("a", 0), 2);
        EXPECT_EQ(PlayerPrefs(PrefsPath()).GetInt("a", 0), 1);
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{
                      held,
                      "The lock '" + lockPath +
                          "' of the player preferences file is held by another process: waiting for it up to 0.05 s.",
                      "Could not lock the player preferences file '" + PrefsPath() +
                          "' (another process held the lock for 0.05 s); temporary files of interrupted saves are "
                          "left in place."}));
    }

    // The exit's save waits until the holder lets go.
    const PreferencesLockWaitLimit longWait(kTestHangGuardSeconds);
    TestLog::ClearLog();
    bool saved = false;
    std::thread exitSave([&saved, &store] { saved = store.Synchronize(StoreFile::kWaitForLock); });
    EXPECT_TRUE(WaitUntil([&log] { return !log.Empty(); }));
    close(holder);
    exitSave.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"The lock '" + lockPath +
                                                       "' of the player preferences file is held by another process: "
                                                       "waiting for it up to 60 s."});
    PlayerPrefs reread(PrefsPath());
    EXPECT_EQ(reread.GetInt("a", 0), 2);
    EXPECT_EQ(reread.GetInt("b", 0), 3);
}

TEST_F(PlayerPrefsFileTest, TheDefaultStoreLivesInTheLibraryFolder)
{
    SetPlatformRoot(m_Folder);
    PlayerPrefs* installed = SetPlayerPrefs(nullptr);
    EXPECT_EQ(GetPlayerPrefs().GetPath(), Path("Library/Preferences/player.prefs"));
    SetPlayerPrefs(installed);
    SetPlatformRoot("");
}
} // namespace
