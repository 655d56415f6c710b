#pragma once

// The player preferences store: small named values (ints, floats and texts
// under text keys) kept between runs. One key holds one value of one type; a
// read of another type gives the caller's default. Writes change the store at
// once and reach the disk at Synchronize (the engine synchronises on pause and
// at clean-up).
//
// The process-wide store lives in "<Library>/Preferences/player.prefs". The
// file is written whole to a temporary file in the same folder, flushed to
// disk and renamed over the old one, so a crash leaves either the old or the
// new file. A file that fails any check reads as an empty store; it is first
// renamed to "<path>.damaged" (or "<path>.damaged-N"), so the next save does
// not destroy it (both logged). Temporary files of saves cut off before their
// rename are deleted when the store is read.
//
// Several processes may use one file (two players on one root): each read
// with its clean-up, and each save from its temporary file to the rename,
// holds an advisory lock (flock) on "<path>.lock" (StoreFile), so that one
// never deletes the temporary file of another's save in progress. Each save
// still writes its own store whole: the last save of the file wins. The read
// at the start and the save at the exit wait for a lock held elsewhere, up
// to StoreFile's bound; a save during play (a pause) does not wait: the
// changes stay pending for the next save (said once for each spell in which
// another process holds the lock, StoreFile::kTryLockOnce).
//
// File layout, little-endian:
//   "OPRF", UInt32 version (1), UInt32 entry count,
//   per entry: UInt8 type (1 int, 2 float, 3 text), UInt32 key length, key
//   bytes, then SInt32 | float | UInt32 length and text bytes,
//   UInt32 CRC-32 of every byte before it.

#include "PlatformDependent/iPhonePlayer/StoreFile.h"
#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Threads/Mutex.h"

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class PlayerPrefs
{
public:
    typedef std::variant<SInt32, float, std::string> Value;
    typedef std::map<std::string, Value> ValueMap;

    // A store kept in memory only (Synchronize writes nothing).
    PlayerPrefs();
    // A store backed by the file at path, read now: a missing file is an
    // empty store; a damaged one is logged and read as empty.
    explicit PlayerPrefs(const std::string& path);
    ~PlayerPrefs();
    PlayerPrefs(const PlayerPrefs&) = delete;
    PlayerPrefs& operator=(const PlayerPrefs&) = delete;

    // Each replaces whatever the key held. False, logged, with the store
    // unchanged, when the store's file form would grow past
    // kMaximumFileSize (a file its reader refuses).
    bool SetInt(const std::string& key, SInt32 value);
    bool SetFloat(const std::string& key, float value);
    bool SetString(const std::string& key, const std::string& value);
    // The stored value when the key holds one of that type, else the default.
    SInt32 GetInt(const std::string& key, SInt32 defaultValue) const;
    float GetFloat(const std::string& key, float defaultValue) const;
    std::string GetString(const std::string& key, const std::string& defaultValue) const;
    // Whether the key holds a value of any type.
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    // Removes every key, the engine's own ("OrvexGraphicsQuality", the screen
    // manager's) as well.
    void DeleteAll();

    // Writes the store to its file when it changed since the last write. True
    // when the file is up to date (always for a memory-only store); false,
    // logged, when writing failed (the changes stay pending). wait says how
    // a lock held by another process is met: a save during play fails at once
    // (kTryLockOnce), the exit's final save waits for it (kWaitForLock).
    bool Synchronize(StoreFile::LockWait wait);

    // Empty for a memory-only store.
    const std::string& GetPath() const { return m_Path; }

    // The file form of values.
    static std::vector<UInt8> Encode(const ValueMap& values);
    // Reads the file form. On failure answers false with values empty and
    // error naming the check that failed.
    static bool Decode(const UInt8* data, size_t size, ValueMap& values, std::string& error);

    // Files above this size are not read (a preferences file is small), and
    // no change takes the store past it.
    static constexpr size_t kMaximumFileSize = 16 * 1024 * 1024;

    // Tests only: a save calls hook with its temporary file's path after
    // writing it and before renaming it into place, with the lock held, so
    // that a test can hold the save there. Null (the default) calls nothing.
    // The hook is StoreFile's: it sees the saves of every store file.
    typedef void (*RenameHook)(const std::string& temporaryPath);
    static void SetBeforeRenameHookForTests(RenameHook hook);

private:
    bool Store(const std::string& key, Value value);
    void Load();

    mutable Mutex m_Mutex;
    ValueMap m_Values;
    // The size of m_Values' file form.
    size_t m_FileSize = 0;
    std::string m_Path;
    // The file behind m_Path; null for a memory-only store.
    std::unique_ptr<StoreFile> m_File;
    bool m_Dirty = false;
};

// The process-wide store: file-backed under the platform's Library folder, or
// memory-only (logged) when the platform gives no Library folder. Made on
// first use.
PlayerPrefs& GetPlayerPrefs();
// The folder of the process-wide store's file, "<Library>/Preferences";
// empty when the platform gives no Library folder. Other files the player
// keeps for its user live beside the preferences.
std::string GetPlayerPrefsFolder();
// Makes store the process-wide one (tests: a memory-only store); null goes
// back to the default store. Returns the store installed before (null: the
// default one was in use). Not owned.
PlayerPrefs* SetPlayerPrefs(PlayerPrefs* store);

// The process-wide store's operations.
bool PlayerPrefsSetInt(const std::string& key, int value);
bool PlayerPrefsSetFloat(const std::string& key, float value);
bool PlayerPrefsSetString(const std::string& key, const std::string& value);
int PlayerPrefsGetInt(const std::string& key, int defaultValue = 0);
float PlayerPrefsGetFloat(const std::string& key, float defaultValue = 0.0F);
std::string PlayerPrefsGetString(const std::string& key, const std::string& defaultValue = std::string());
bool PlayerPrefsHasKey(const std::string& key);
void PlayerPrefsDeleteKey(const std::string& key);
void PlayerPrefsDeleteAll();
// Writes the store to disk (PlayerPrefs::Synchronize).
void PlayerPrefsSynchronize(StoreFile::LockWait wait);
