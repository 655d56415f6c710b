/*
 * Works out where the application's folders lie. One mutex-guarded state holds the explicit
 * settings, which win, and the root resolved from them or from the environment. The user folders
 * hang below that root and are created on first query; the bundle and data paths are only
 * computed, not created.
 */
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
// The folders the phone always has; created the first time they are asked for.
enum UserFolder
{
    kFolderCaches,
    kFolderDocuments,
    kFolderLibrary,
    kUserFolderCount
};

const char* const kUserFolderNames[kUserFolderCount] = {"Caches", "Documents", "Library"};

struct FolderState
{
    Mutex mutex;
    std::string setRoot;      // from SetPlatformRoot; wins over the environment
    std::string bundlePath;   // from SetBundlePath; wins over the root
    std::string dataFolder;   // from SetDataFolderPath; wins over the bundle
    std::string resolvedRoot; // the root in use once resolved
    bool resolved = false;
    // Holds for the current root only; ResolvedRoot clears it when the root is resolved anew.
    bool created[kUserFolderCount] = {};
};

FolderState& GetFolderState()
{
    static FolderState state;
    return state;
}

// An unset variable and an empty one look the same to the callers.
std::string EnvironmentValue(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Pins a relative path to the working directory of this moment, so a later change of directory
// does not move it. An empty path stays empty, which the setters rely on to mean "not set".
std::string MakeAbsolute(const std::string& path)
{
    if (path.empty() || IsAbsolutePath(path))
        return path;
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof(buffer)) == nullptr)
        return path;
    return PathJoin(buffer, path);
}

std::string HomeFolder()
{
    std::string home = EnvironmentValue("HOME");
    if (!home.empty())
        return home;
    struct passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return std::string();
}

// The first usable source wins. ORVEX_ROOT may be relative: "data" in /work gives /work/data. A
// relative XDG_DATA_HOME is skipped, and a home of /home/u then gives /home/u/.local/share/orvex.
// Empty means no root was found.
std::string ResolveRootFromEnvironment()
{
    std::string root = EnvironmentValue("ORVEX_ROOT");
    if (!root.empty())
        return MakeAbsolute(root);
    std::string dataHome = EnvironmentValue("XDG_DATA_HOME");
    if (IsAbsolutePath(dataHome))
        return PathJoin(dataHome, "orvex");
    std::string home = HomeFolder();
    if (!home.empty())
        return PathJoin(home, ".local/share/orvex");
    return std::string();
}

// Caller holds the state's mutex.
const std::string& ResolvedRoot(FolderState& state)
{
    // The environment is read once and the result kept, even an empty one, until SetPlatformRoot
    // clears the flag.
    if (!state.resolved)
    {
        state.resolvedRoot = state.setRoot.empty() ? ResolveRootFromEnvironment() : state.setRoot;
        state.resolved = true;
        for (bool& created : state.created)
            created = false;
    }
    return state.resolvedRoot;
}

std::string UserFolderPath(UserFolder folder)
{
    FolderState& state = GetFolderState();
    MutexAutoLock lock(state.mutex);
    const std::string& root = ResolvedRoot(state);
    // Without a root, no folder is created relative to the working directory.
    if (root.empty())
        return std::string();
    std::string path = PathJoin(root, kUserFolderNames[folder]);
    // A failed creation is tried again on the next query; the path is
    // answered either way, as the phone answers its folder paths.
    if (!state.created[folder])
        state.created[folder] = CreateDirectoryRecursive(path);
    return path;
}
} // namespace

// An empty path hands the choice back to the environment. Resolving waits for the next query.
void SetPlatformRoot(const std::string& path)
{
    FolderState& state = GetFolderState();
    MutexAutoLock lock(state.mutex);
    state.setRoot = MakeAbsolute(path);
    state.resolved = false;
}

std::string GetPlatformRoot()
{
    FolderState& state = GetFolderState();
    MutexAutoLock lock(state.mutex);
    return ResolvedRoot(state);
}

std::string GetBundlePath()
{
    {
        FolderState& state = GetFolderState();
        MutexAutoLock lock(state.mutex);
        if (!state.bundlePath.empty())
            return state.bundlePath;
    }
    // The block above has released the mutex by now, because GetPlatformRoot locks it itself.
    std::string root = GetPlatformRoot();
    return root.empty() ? std::string() : PathJoin(root, "Bundle");
}

// An explicit data folder wins; otherwise it follows the bundle, so root /r gives /r/Bundle/Data.
std::string GetDataFolderPath()
{
    {
        FolderState& state = GetFolderState();
        MutexAutoLock lock(state.mutex);
        if (!state.dataFolder.empty())
            return state.dataFolder;
    }
    return PathJoin(GetBundlePath(), "Data");
}

// An empty path removes the override, so the bundle follows the root again.
void SetBundlePath(const std::string& path)
{
    FolderState& state = GetFolderState();
    MutexAutoLock lock(state.mutex);
    state.bundlePath = MakeAbsolute(path);
}

void SetDataFolderPath(const std::string& path)
{
    FolderState& state = GetFolderState();
    MutexAutoLock lock(state.mutex);
    state.dataFolder = MakeAbsolute(path);
}

std::string GetCachesDirectory()
{
    return UserFolderPath(kFolderCaches);
}

std::string GetDocumentsDirectory()
{
    return UserFolderPath(kFolderDocuments);
}

std::string GetLibraryDirectory()
{
    return UserFolderPath(kFolderLibrary);
}

// Returns 0 on success and -1 with errno set on failure, for instance when the path does not
// exist. Flags of 0 create the attribute or replace it, so repeating the call does no harm.
int ExcludeFromBackup(const std::string& path)
{
    const unsigned char value = 1;
    // Linux keeps unprivileged attributes in the "user." namespace.
    return setxattr(path.c_str(), "user.com.apple.MobileBackup", &value, sizeof(value), 0);
}
