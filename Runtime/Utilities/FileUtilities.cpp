/*
 * Resolves paths against one stored current directory and builds whole-file reads and writes,
 * folder creation, recursive deletion and in-use checks on POSIX calls, C streams and File.
 * Relative paths are made absolute at the time of the system call, so changing the current
 * directory changes what the same relative path names. The stored string is shared by all threads
 * without a lock. The read helpers open through OpenFileWithPermission and close the stream on
 * every way out, while WriteBytesToFile and the lock test go through File.
 */
#include "Runtime/Utilities/FileUtilities.h"

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#include <dirent.h>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A function-local static is built on first use, so static initialisers elsewhere can call in at
// any time.
std::string& CurrentDirectory()
{
    static std::string currentDirectory;
    return currentDirectory;
}

const char* ModeOfPermission(FilePermission permission)
{
    switch (permission)
    {
    case kReadPermission:
        return "rb";
    case kWritePermission:
        return "wb";
    case kReadWritePermission:
        return "r+b";
    case kAppendPermission:
        return "ab";
    }
    return nullptr;
}

bool IsDotOrDotDot(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// 0 on success, else the failing call's -1.
int DeleteRecursive(const std::string& path)
{
    struct stat status;
    // lstat looks at a link itself, so a link to a folder fails S_ISDIR and is unlinked, leaving
    // its target untouched.
    if (lstat(path.c_str(), &status) != 0)
        return -1;
    if (!S_ISDIR(status.st_mode))
        return unlink(path.c_str());

    DIR* folder = opendir(path.c_str());
    if (folder == nullptr)
        return -1;
    int result = 0;
    while (struct dirent* entry = readdir(folder))
    {
        if (IsDotOrDotDot(entry->d_name))
            continue;
        result = DeleteRecursive(PathJoin(path, entry->d_name));
        if (result != 0)
            break;
    }
    closedir(folder);
    if (result != 0)
        return result;
    // rmdir removes only an empty folder, so it has to follow the loop. What was deleted before a
    // failure stays deleted.
    return rmdir(path.c_str());
}

// The platform folder, created when missing; empty when there is none or it
// cannot be made. Company and product sub-folders have empty names here, so
// the folder itself is used.
std::string ExistingUserFolder(const std::string& folder)
{
    if (folder.empty())
        return std::string();
    return CreateDirectoryRecursive(folder) ? folder : std::string();
}
} // namespace

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string GetCurrentDirectory()
{
    return CurrentDirectory();
}

void SetCurrentDirectory(const std::string& path)
{
    CurrentDirectory() = path;
}

std::string PathToAbsolutePath(const std::string& path)
{
    if (IsAbsolutePath(path))
        return path;
    return PathJoin(CurrentDirectory(), path);
}

FILE* OpenFileWithPermission(const std::string& path, FilePermission permission)
{
    const char* mode = ModeOfPermission(permission);
    if (mode == nullptr)
        return nullptr;
    return fopen(PathToAbsolutePath(path).c_str(), mode);
}

size_t GetFileLength(const std::string& path)
{
    FILE* file = OpenFileWithPermission(path, kReadPermission);
    if (file == nullptr)
        return 0;
    // Stays -1 when the seek fails, and ftello also gives -1 on failure, so one test turns both
    // into 0. An empty file gives 0 as well.
    off_t length = -1;
    if (fseeko(file, 0, SEEK_END) == 0)
        length = ftello(file);
    fclose(file);
    return length > 0 ? static_cast<size_t>(length) : 0;
}

// When the open, the folder check or a seek fails, output keeps its old content; from the resize
// on, a failure empties it.
bool ReadStringFromFile(std::string& output, const std::string& path)
{
    FILE* file = OpenFileWithPermission(path, kReadPermission);
    if (file == nullptr)
        return false;
    // A folder opens for reading but reports a meaningless size.
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode))
    {
        fclose(file);
        return false;
    }
    off_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0)
        size = ftello(file);
    if (size < 0 || fseeko(file, 0, SEEK_SET) != 0)
    {
        fclose(file);
        return false;
    }
    // The size comes from the file, so a huge one can make resize throw; the catch closes the
    // stream and reports false instead.
    try
    {
        output.resize(static_cast<size_t>(size));
    }
    catch (const std::exception&)
    {
        fclose(file);
        output.clear();
        return false;
    }
    // An empty file skips fread, and the count of 0 then equals the size, so it succeeds with an
    // empty string.
    size_t count = size > 0 ? fread(&output[0], 1, static_cast<size_t>(size), file) : 0;
    fclose(file);
    if (count != static_cast<size_t>(size))
    {
        output.clear();
        return false;
    }
    return true;
}

bool ReadFromFile(const std::string& path, void* buffer, size_t length)
{
    // A file that is too short is refused before buffer is touched. The count is still compared
    // below, because the file is opened a second time and may have changed in between.
    if (GetFileLength(path) < length)
        return false;
    FILE* file = OpenFileWithPermission(path, kReadPermission);
    if (file == nullptr)
        return false;
    size_t count = fread(buffer, 1, length, file);
    fclose(file);
    return count == length;
}

bool WriteBytesToFile(const void* data, size_t length, const std::string& path)
{
    File file;
    if (!file.Open(path, kWritePermission, kNormalBehavior))
        return false;
    bool written = file.Write(data, length);
    file.Close();
    return written;
}

bool IsDirectoryCreated(const std::string& path)
{
    struct stat status;
    return stat(PathToAbsolutePath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsFileCreated(const std::string& path)
{
    struct stat status;
    return stat(PathToAbsolutePath(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool CreateDirectory(const std::string& path)
{
    if (IsFileCreated(path))
        return false;
    if (IsDirectoryCreated(path))
        return true;
    return mkdir(PathToAbsolutePath(path).c_str(), 0755) == 0;
}

// Climbs until a parent exists, then makes folders on the way back. For "/a/b/c" with only "/a"
// present, the parent "/a/b" is missing, so the call recurses on "/a/b", which is made directly,
// and then repeats itself on the full path, whose parent now exists.
bool CreateDirectoryRecursive(const std::string& path)
{
    if (IsDirectoryCreated(PathParentDirectory(path)))
    {
        if (IsDirectoryCreated(path))
            return true;
        if (IsFileCreated(path))
            return false;
        return CreateDirectory(path);
    }
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    if (!CreateDirectoryRecursive(path.substr(0, slash)))
        return false;
    return CreateDirectoryRecursive(path);
}

bool DeleteFileOrDirectory(const std::string& path)
{
    // An empty path would resolve to the current directory itself.
    if (path.empty())
        return false;
    return DeleteRecursive(PathToAbsolutePath(path)) == 0;
}

bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& paths)
{
    DIR* folder = opendir(PathToAbsolutePath(path).c_str());
    if (folder == nullptr)
        return false;
    while (struct dirent* entry = readdir(folder))
    {
        if (IsDotOrDotDot(entry->d_name))
            continue;
        if (IsIgnoredDirectoryEntry(entry->d_name, strlen(entry->d_name)))
            continue;
        paths.insert(PathJoin(path, entry->d_name));
    }
    closedir(folder);
    return true;
}

bool IsIgnoredDirectoryEntry(const char* name, size_t length)
{
    // The length test comes first because name[0] and name[length - 1] need at least one
    // character.
    if (length == 0 || name[0] == '.')
        return true;
    if (length == 3 && ToLowerChar(name[0]) == 'c' && ToLowerChar(name[1]) == 'v' && ToLowerChar(name[2]) == 's')
        return true;
    if (name[length - 1] == '~')
        return true;
    // For "data.TMP", length 8, end points at index 4 and the four characters match. Only length
    // bounds the name, so no terminator is needed.
    if (length >= 4)
    {
        const char* end = name + length - 4;
        if (end[0] == '.' && ToLowerChar(end[1]) == 't' && ToLowerChar(end[2]) == 'm' && ToLowerChar(end[3]) == 'p')
            return true;
    }
    return false;
}

// Searches folders depth first and stops at the first file in use. Entries that
// GetFolderContentsAtPath leaves out are not tested.
bool IsFileOrDirectoryInUse(const std::string& path)
{
    if (IsDirectoryCreated(path))
    {
        std::set<std::string> contents;
        GetFolderContentsAtPath(path, contents);
        for (const std::string& entry : contents)
        {
            if (IsFileOrDirectoryInUse(entry))
                return true;
        }
        return false;
    }
    if (IsFileCreated(path))
    {
        File file;
        if (!file.Open(path, kReadPermission, kNormalBehavior))
            return true;
        // An exclusive request also conflicts with shared holders, so a file that others have
        // locked only for reading counts as in use.
        if (!file.Lock(kFileLockExclusive, false))
            return true;
        file.Lock(kFileLockUnlock, false);
        return false;
    }
    return false;
}

std::string AppDataFolderPath()
{
    return GetDataFolderPath();
}

std::string AppRawFolderPath()
{
    return PathJoin(AppDataFolderPath(), "Raw");
}

// The folder is checked on each call, so one deleted while the program runs is made again by the
// next call.
std::string GetPersistentDataPath()
{
    return ExistingUserFolder(GetDocumentsDirectory());
}

std::string GetTemporaryCachePath()
{
    return ExistingUserFolder(GetCachesDirectory());
}
