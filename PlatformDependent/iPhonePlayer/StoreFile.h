#pragma once

// A small file that the player keeps between runs and always writes whole
// (the preferences, the game service's kept records).
//
// A save writes a temporary file ("<path>.orvex-save-XXXXXX") in the same
// folder, flushes it to disk and renames it over the old file, so a crash
// leaves either the old or the new file. A save never writes more than
// maximumSize bytes, the most a load reads. A load reads the file whole and
// hands the bytes to the caller's decoder; a file that cannot be read (not a
// regular file, too large, a read error) or that the decoder refuses reads as
// empty and is logged once. It is first renamed to "<path>.damaged" (or
// "<path>.damaged-N"), so that the next save does not destroy it. Temporary
// files of saves cut off before their rename are deleted when the file is
// loaded, with one line naming them; other files beside it (a user's copy
// such as "<path>.backup") are left alone.
//
// Several processes may use one file (two players on one root): each load
// with its clean-up, and each save from its temporary file to the rename,
// holds an advisory lock (flock) on "<path>.lock", so that one never deletes
// the temporary file of another's save in progress. The lock is held only
// around these short file operations and dropped by the kernel when its
// process ends. A load or a save asked to (the load at the start, the final
// save at the exit) waits for it up to a bound, and says so once the wait
// passes a second (a process that was stopped while holding it would hold it
// for as long as it stays stopped); one asked to try once (a save during
// play) does not wait. A wait that gives up leaves one waiting thread per
// lock file behind, which later waits for that lock file use, until the lock
// is let go. A load that cannot take the lock (held elsewhere past the wait's
// bound or at its one try, the lock file is a link or not a regular file or
// cannot be made) reads the file without it, leaves any temporary file in
// place and renames nothing, also a file it cannot use; a save without the
// lock fails. Both are logged. The lock file stays; a lock taken on one that
// was deleted meanwhile (and maybe made again) is let go, and the file at the
// path is locked instead. Each save writes its own contents whole: the last
// save of the file wins.
//
// Nothing here waits for anything but that lock: files are opened without
// blocking (a FIFO in a file's place is refused, not waited on), and a
// folder that cannot be reached reads as a file that cannot be read.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class StoreFile
{
public:
    // name: how log lines call the file ("player preferences"); emptyState:
    // what a failed load leaves, for the log ("the preferences start empty").
    StoreFile(std::string path, std::string name, std::string emptyState, size_t maximumSize);

    // Answers false with a reason when it refuses the bytes.
    typedef std::function<bool(const std::vector<UInt8>& bytes, std::string& reason)> Decoder;
    enum LoadResult
    {
        kLoadMissing,
        kLoadDecoded,
        kLoadFailed,
    };
    // How a load or a save takes the lock while another process holds it.
    enum LockWait
    {
        // Waits up to the bound (SetLockWaitLimit): the load at the start and
        // the final save at the exit.
        kWaitForLock,
        // Tries once, for work during play, which must not hold the frame. A
        // load then reads the file without the lock, as a load that cannot
        // take it does. A save fails at once; one warning line says so for
        // each spell in which others hold it, however often they let it go
        // in between: a spell ends once no save of the file found the lock
        // held elsewhere for kHeldLockSpellGapSeconds. The caller keeps the
        // change for a later save.
        kTryLockOnce,
    };
    // Reads the file and hands its bytes to decode, with the lock held; wait
    // says how it takes a lock held elsewhere (every caller chooses). A
    // missing file calls nothing; a file that cannot be read or that decode
    // refuses is kept aside, logged (one error line) and answers kLoadFailed.
    LoadResult Load(const Decoder& decode, LockWait wait) const;
    // Replaces the file by bytes, creating its folder when missing; wait
    // says how it takes a lock held elsewhere (every caller chooses). False,
    // logged, when bytes are more than maximumSize (a load would refuse
    // them), the lock was not taken or any step failed; the old file is then
    // left as it was.
    bool Save(const std::vector<UInt8>& bytes, LockWait wait) const;

    const std::string& GetPath() const { return m_Path; }

    enum ReadResult
    {
        kReadOK,
        kReadMissing,
        kReadFailed,
    };
    // Reads the file at path whole, at most maximumSize bytes, without the
    // lock (for files the player only reads, as the data folder's); a reason
    // for a failure (not a regular file, too large, the system's error).
    static ReadResult ReadWholeFile(const std::string& path, size_t maximumSize, std::vector<UInt8>& bytes,
                                    std::string& reason);

    // How long a load or a waiting save waits for the lock while another
    // process holds it, in seconds, for every store file of the process.
    static constexpr double kDefaultLockWaitSeconds = 5.0;
    static void SetLockWaitLimit(double seconds);

    // How long after the last save that found the lock held elsewhere a
    // spell of it ends, in seconds (kTryLockOnce).
    static constexpr double kHeldLockSpellGapSeconds = 60.0;
    // Tests only: another spell gap (seconds) for every store file of the
    // process; 0 makes each save that finds the lock held say so.
    static void SetHeldLockSpellGapForTests(double seconds);

    // Tests only: every save calls hook with its temporary file's path after
    // writing it and before renaming it into place, with the lock held, so
    // that a test can hold the save there. Null (the default) calls nothing.
    typedef void (*RenameHook)(const std::string& temporaryPath);
    static void SetBeforeRenameHookForTests(RenameHook hook);

private:
    // ReadWholeFile, with the errno of a failed open (else 0).
    static ReadResult ReadFile(const std::string& path, size_t maximumSize, std::vector<UInt8>& bytes,
                               std::string& reason, int& openError);
    // Renames the file that could not be used to a free "<path>.damaged"
    // name and logs one error line: problem, where the file went (or why it
    // could not be kept: no name beside it can be looked at, or the first
    // thousand are taken), the empty state. Only with the lock held.
    void KeepAside(const std::string& problem) const;
    // Deletes the temporary files of saves that were cut off before their
    // rename, with one warning line naming them. Only with the lock held.
    void RemoveInterruptedSaves() const;
    // Notes that a save found the lock held elsewhere now; whether that
    // starts a spell of it (the first, or one after the gap).
    bool StartsHeldLockSpell() const;

    std::string m_Path;
    std::string m_Name;
    std::string m_EmptyState;
    size_t m_MaximumSize;
    // When a save that tried the lock once last found it held elsewhere, in
    // nanoseconds of the steady clock; kNeverHeldElsewhere before the first.
    static constexpr SInt64 kNeverHeldElsewhere = INT64_MIN;
    mutable std::atomic<SInt64> m_HeldElsewhereTime{kNeverHeldElsewhere};
};
