#pragma once

// Whole-file operations, folders and the application's folders.
//
// Relative paths are resolved against one process-wide current directory
// (empty at start: then they are relative to the process's working
// directory); engine start-up sets it once to the data folder. Failures are
// reported by the results (false, 0, null); the functions that open through
// File log as File does.

#include "Runtime/Utilities/File.h"

#include <cstddef>
#include <cstdio>
#include <set>
#include <string>

// Not empty and starting with '/'.
bool IsAbsolutePath(const std::string& path);
std::string GetCurrentDirectory();
// Set once at start; read without a lock afterwards.
void SetCurrentDirectory(const std::string& path);
// An absolute path unchanged, else PathJoin(GetCurrentDirectory(), path).
std::string PathToAbsolutePath(const std::string& path);

// The C library stream of the path opened with the permission's mode, or
// null. Nothing is logged.
FILE* OpenFileWithPermission(const std::string& path, FilePermission permission);

// Size in bytes; 0 when the file cannot be opened.
size_t GetFileLength(const std::string& path);
// The whole file into output; false (and an empty output on a short read)
// when the file cannot be opened or read, or is a folder.
bool ReadStringFromFile(std::string& output, const std::string& path);
// True only when the file holds at least length bytes and the first length
// bytes were read into buffer.
bool ReadFromFile(const std::string& path, void* buffer, size_t length);
// Creates or truncates the file and writes the bytes.
bool WriteBytesToFile(const void* data, size_t length, const std::string& path);

// Whether the path (links followed) is a folder / a regular file.
bool IsDirectoryCreated(const std::string& path);
bool IsFileCreated(const std::string& path);
// Makes one folder (bits 0755) whose parent must exist. True when the folder
// exists afterwards; false when a file has the name.
bool CreateDirectory(const std::string& path);
// Makes the folder and any missing parents; false when a file is in the way.
bool CreateDirectoryRecursive(const std::string& path);
// Deletes a file, or a folder with everything in it. Links are removed, never
// followed. The first failure stops the walk; true when all went. An empty
// path names nothing (it never stands for the current directory) and gives
// false.
bool DeleteFileOrDirectory(const std::string& path);

// Inserts PathJoin(path, name) for every entry of the folder except ".",
// ".." and ignored entries (IsIgnoredDirectoryEntry); path is used as given.
// False when the folder cannot be opened.
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& paths);
// Entries of version control, editors and temporary files: empty names,
// names starting with '.', "cvs" in any case, names ending with '~' and
// names ending with ".tmp" in any case.
bool IsIgnoredDirectoryEntry(const char* name, size_t length);
// A file is in use when it cannot be opened for reading (that failure is
// logged) or another holder keeps an advisory lock on it; a folder when any
// file below it is. Anything else is not in use.
bool IsFileOrDirectoryInUse(const std::string& path);

// The player's data folder (the bundle's "Data" unless the shell set another),
// and its "Raw" folder.
std::string AppDataFolderPath();
std::string AppRawFolderPath();
// The user's Documents / Caches folder, created with its parents when
// missing; empty when the platform gives no folder or it cannot be created.
std::string GetPersistentDataPath();
std::string GetTemporaryCachePath();
