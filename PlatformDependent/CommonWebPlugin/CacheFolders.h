#pragma once

// Folder layout and information files of the download cache ("OrvexCache"):
//
//   <root>                  the Library folder joined with "OrvexCache"
//   <root>/<cache name>     one cache ("Shared" by default) with its "__info"
//   <root>/<cache name>/<40 hex digits>
//                           one cached download: its files and "__info"
//   <root>/Temp/<32 hex digits>
//                           one download in progress; holds "__lock" while
//                           its stream exists
//
// When the platform gives no Library folder the root is empty and every
// folder is formed from its own relative name.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <string>
#include <vector>

// Name of the information file in a cache folder and in each cached download.
extern const char kCacheInfoFileName[];
// Marks a temporary folder as in use while its stream exists.
extern const char kCacheLockFileName[];

std::string GetCacheRoot();
// The root joined with the relative path (the root alone for an empty one).
// With create the folder is made with any missing parents; the result is
// empty when it cannot be made.
std::string GetCacheFolder(const std::string& relativePath, bool create);
// A fresh "Temp/<GUID>" folder, made; empty when it cannot be made.
std::string GetCacheTempFolder();
// Deletes every entry of the root's "Temp" folder except those holding a
// "__lock" file that is in use (locked by a live stream).
void CleanCacheTempFolder();

// Writes the folder information file ("-1", the write time, the number of
// names and the names, one per line) over folder/"__info". Answers the number
// of bytes written, 0 on failure.
int WriteCachedFolderInfo(const std::string& folder, const std::vector<std::string>& names, SInt64 now);
// Reads folder/"__info": false when it is missing or not of the form above
// (first line not negative, no time or count line, or, when names are
// wanted, fewer names than the count). Extra lines are ignored.
bool ReadCachedFolderInfo(const std::string& folder, int& writeTime, std::vector<std::string>* names);

// Total size in bytes of the regular files below a folder (links are not
// followed), truncated to 32 bits; 0 for anything that is not a folder.
int GetFolderSize(const std::string& path);
