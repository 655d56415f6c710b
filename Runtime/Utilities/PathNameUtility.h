#pragma once

// The engine's path-string functions. Paths are UTF-8 text with '/' as the
// separator; nothing here touches the file system.

#include <cstddef>
#include <string>
#include <vector>

// The path as the platform's file calls take it (unchanged on this platform).
std::string ToPlatformPath(const std::string& path);

// The path cut at its last '.', when that '.' lies in the last path component;
// otherwise the whole path ("dir/file.tar.gz" -> "dir/file.tar",
// "dir.old/file" unchanged).
std::string PathWithoutExtension(const std::string& path);
// The text after the last '/'; the whole text when there is none.
std::string PathFileName(const std::string& path);
// The text before the last '/'; empty when there is none.
std::string PathParentDirectory(const std::string& path);
// Every backslash turned into '/'.
std::string PathToForwardSlashes(const std::string& path);

// True when the path begins with the prefix, ignoring ASCII case, and the
// prefix ends at the path's end or just before a '/' ("Assets/X" starts with
// "assets"; "AssetsX" does not start with "Assets"). An empty prefix matches
// every path.
bool PathStartsWithCaseInsensitive(const std::string& path, const std::string& prefix);

// a and b with exactly one separator between them; an empty a gives b and an
// empty b gives a.
std::string PathJoinWithSeparator(const std::string& a, const std::string& b, char separator);
// PathJoinWithSeparator with '/'.
std::string PathJoin(const std::string& a, const std::string& b);
// Joins a name that comes from outside the engine (a downloaded listing, a
// script) under a trusted folder. Refuses, answering false and leaving result
// untouched, a name that could leave the folder or be read differently by the
// file system: an empty name, an absolute one, a ".." segment, a backslash or
// a control byte (below 0x20, or 0x7F). Otherwise result = PathJoin(folder,
// name) and the answer is true.
bool PathJoinChecked(const std::string& folder, const std::string& name, std::string& result);
// path + "." + extension; the path alone when the extension is empty.
std::string PathAddExtension(const std::string& path, const std::string& extension);

// The non-empty pieces of text[0, length) between separators, in order.
std::vector<std::string> SplitString(const char* text, size_t length, char separator);
