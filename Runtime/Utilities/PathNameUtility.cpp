/*
 * Cuts, joins, compares and splits path text by its characters alone, leaving the input paths
 * unchanged. The cutting functions search from the end for the last '/' or '.', and the joining
 * ones rest on PathJoinWithSeparator: PathJoin fixes its separator to '/', and PathJoinChecked
 * screens a name before handing it to PathJoin. No state is shared, so the functions can be called
 * in any order.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include "Runtime/Utilities/Word.h"

std::string ToPlatformPath(const std::string& path)
{
    return path;
}

std::string PathWithoutExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && dot < slash)
        return path;
    // A component whose only '.' is its first character is cut to nothing: "dir/.cfg" gives
    // "dir/".
    return path.substr(0, dot);
}

std::string PathFileName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PathParentDirectory(const std::string& path)
{
    size_t slash = path.rfind('/');
    // "/file" gives an empty string too, so the result does not tell the root from a path without
    // a directory.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string PathToForwardSlashes(const std::string& path)
{
    std::string result = path;
    for (char& c : result)
    {
        if (c == '\\')
            c = '/';
    }
    return result;
}

bool PathStartsWithCaseInsensitive(const std::string& path, const std::string& prefix)
{
    if (prefix.empty())
        return true;
    if (path.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (ToLowerChar(path[i]) != ToLowerChar(prefix[i]))
            return false;
    }
    return path.size() == prefix.size() || path[prefix.size()] == '/';
}

std::string PathJoinWithSeparator(const std::string& a, const std::string& b, char separator)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    // Both strings are non-empty from here on, as back() and front() require.
    bool aEnds = a.back() == separator;
    bool bStarts = b.front() == separator;
    if (aEnds && bStarts)
        return a + b.substr(1);
    if (aEnds || bStarts)
        return a + b;
    std::string result;
    result.reserve(a.size() + 1 + b.size());
    result += a;
    result += separator;
    result += b;
    return result;
}

std::string PathJoin(const std::string& a, const std::string& b)
{
    return PathJoinWithSeparator(a, b, '/');
}

bool PathJoinChecked(const std::string& folder, const std::string& name, std::string& result)
{
    if (name.empty() || name.front() == '/')
        return false;
    size_t segmentStart = 0;
    // Runs one step past the last character so that the final segment, which no '/' closes, is
    // tested as well. In "a/.." the segment starting at 2 is tested at i = 4.
    for (size_t i = 0; i <= name.size(); ++i)
    {
        if (i == name.size() || name[i] == '/')
        {
            // The whole segment must equal "..", so a name such as "..a" passes.
            if (name.compare(segmentStart, i - segmentStart, "..") == 0)
                return false;
            segmentStart = i + 1;
            continue;
        }
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the 0x20 test;
        // the cast keeps non-ASCII names acceptable.
        const unsigned char byte = static_cast<unsigned char>(name[i]);
        if (byte == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    result = PathJoin(folder, name);
    return true;
}

std::string PathAddExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    return path + "." + extension;
}

std::vector<std::string> SplitString(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        // The end test comes first, so text[length] is not read and the text needs no terminator.
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}
