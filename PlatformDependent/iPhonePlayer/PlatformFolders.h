#pragma once

// The application's folders as the phone hands them to an installed app.
//
// On this host they all live under one root folder:
//   <root>/Bundle     the application bundle; its "Data" folder holds the player data
//   <root>/Caches     files the system may purge at any time
//   <root>/Documents  the player's own files (screenshots, persistent data)
//   <root>/Library    application support files (the download cache)
//
// The root is, first match wins:
//   1. the folder given to SetPlatformRoot (the player's "--root DIR" option),
//   2. the environment variable ORVEX_ROOT,
//   3. "$XDG_DATA_HOME/orvex" (only when XDG_DATA_HOME is an absolute path),
//   4. "$HOME/.local/share/orvex".
// A relative root is made absolute against the process's working directory
// when it is taken. When none of these gives a folder every query below
// answers the empty string.
//
// Caches, Documents and Library exist on the phone, so they are created on
// first use; the bundle is never created. All functions are thread-safe.

#include <string>

// Sets the root; an empty path forgets the set root, so the next query
// resolves it again from the environment.
void SetPlatformRoot(const std::string& path);
// The root in use, resolved on first use; empty when none can be found.
std::string GetPlatformRoot();

// The application bundle: the folder the shell set, else <root>/Bundle (empty
// without a root).
std::string GetBundlePath();
// The player's data folder: the folder the shell set, else the bundle's
// "Data".
std::string GetDataFolderPath();
// Set by the shell at start-up from where it found the player data; empty
// forgets the set folder.
void SetBundlePath(const std::string& path);
void SetDataFolderPath(const std::string& path);
// <root>/Caches, created when missing; empty without a root.
std::string GetCachesDirectory();
// <root>/Documents, created when missing; empty without a root.
std::string GetDocumentsDirectory();
// <root>/Library, created when missing; empty without a root.
std::string GetLibraryDirectory();

// Marks a file or folder so that device backups skip it: sets the extended
// attribute "user.com.apple.MobileBackup" to the single byte 1. Returns
// setxattr's result: 0, or -1 with errno set (no such path, a file system
// without user attributes).
int ExcludeFromBackup(const std::string& path);
