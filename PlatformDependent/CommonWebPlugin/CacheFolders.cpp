/*
 * Forms the paths of the download cache, makes and prunes its folders, and reads and writes the
 * text file that lists what a folder holds. Paths start at the Library folder, and a failed step
 * shows as an empty string, which callers must test before they join anything to it. Streams work
 * in folders from GetCacheTempFolder, and CleanCacheTempFolder later removes the ones left behind.
 */
#include "PlatformDependent/CommonWebPlugin/CacheFolders.h"

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <filesystem>
#include <set>

const char kCacheInfoFileName[] = "__info";
const char kCacheLockFileName[] = "__lock";

std::string GetCacheRoot()
{
    const std::string library = GetLibraryDirectory();
    if (library.empty())
        return std::string();
    return PathJoin(library, "OrvexCache");
}

std::string GetCacheFolder(const std::string& relativePath, bool create)
{
    const std::string path = PathJoin(GetCacheRoot(), relativePath);
    if (!create)
        return path;
    if (path.empty() || !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

std::string GetCacheTempFolder()
{
    GUID guid;
    GenerateGUID(guid);
    return GetCacheFolder(PathJoin("Temp", GUIDToString(guid)), true);
}

void CleanCacheTempFolder()
{
    // Asked for without create, so that looking for leftovers does not itself make the folder.
    const std::string temp = GetCacheFolder("Temp", false);
    if (!IsDirectoryCreated(temp))
        return;
    std::set<std::string> entries;
    GetFolderContentsAtPath(temp, entries);
    for (const std::string& entry : entries)
    {
        // Both tests must hold to keep an entry: a lock file left behind that nobody uses does not
        // protect its folder.
        if (IsFileCreated(PathJoin(entry, kCacheLockFileName)) && IsFileOrDirectoryInUse(entry))
            continue;
        DeleteFileOrDirectory(entry);
    }
}

int WriteCachedFolderInfo(const std::string& folder, const std::vector<std::string>& names, SInt64 now)
{
    // The negative first line is what ReadCachedFolderInfo checks to accept the format. Names "a"
    // and "b" at time 100 give "-1", "100", "2", "a", "b", one per line: 3 + 4 + 2 + 2 + 2 = 13
    // bytes, the value returned.
    std::string text = "-1\n";
    text += IntToString(int(now));
    text += "\n";
    text += IntToString(int(names.size()));
    text += "\n";
    for (const std::string& name : names)
    {
        text += name;
        text += "\n";
    }
    if (!WriteBytesToFile(text.data(), text.size(), PathJoin(folder, kCacheInfoFileName)))
        return 0;
    return int(text.size());
}

bool ReadCachedFolderInfo(const std::string& folder, int& writeTime, std::vector<std::string>* names)
{
    std::string text;
    if (!ReadStringFromFile(text, PathJoin(folder, kCacheInfoFileName)))
        return false;
    const std::vector<std::string> lines = SplitString(text.data(), text.size(), '\n');
    if (lines.empty() || StringToInt(lines[0].c_str()) >= 0)
        return false;
    if (lines.size() < 2)
        return false;
    // Set before the count line is checked, so the caller's value may have changed even when the
    // answer is false.
    writeTime = StringToInt(lines[1].c_str());
    if (lines.size() < 3)
        return false;
    const int count = StringToInt(lines[2].c_str());
    // Without a list to fill, the count is not checked against the names present.
    if (names != nullptr)
    {
        // The count is checked against the lines present before the list is
        // sized by it.
        if (count < 0 || size_t(count) > lines.size() - 3)
            return false;
        names->assign(lines.begin() + 3, lines.begin() + 3 + count);
    }
    return true;
}

int GetFolderSize(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root(PathToAbsolutePath(path));
    // The status of the path itself is taken, so a root that is a link counts as no folder.
    if (path.empty() || !fs::is_directory(fs::symlink_status(root, error)))
        return 0;
    UInt64 total = 0;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error))
    {
        const fs::file_status status = it->symlink_status(error);
        if (!error && fs::is_regular_file(status))
        {
            const std::uintmax_t size = it->file_size(error);
            if (!error)
                total += size;
        }
        // Drops an error from a single entry, so an unreadable file is skipped; only a failed
        // increment ends the walk.
        error.clear();
    }
    return int(UInt32(total));
}
