#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <string>

class DownloadCache;

// Owner of the current download cache. Made on first use (GetCachingManager)
// and kept to the end of the process.
class CachingManager
{
public:
    CachingManager();
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    // Replaces the current cache with the default one ("Shared", no size
    // limit, not per player URL) and deletes stale temporary folders.
    void Initialize();
    // Replaces the current cache (its scan is stopped first) with a new one
    // that starts its scan. Always true.
    bool SetCurrentCache(const std::string& name, SInt64 maximumBytes, bool perPlayerURL);
    // The current cache; joins its scan thread once the scan has finished.
    DownloadCache* GetCurrentCache() const;

private:
    DownloadCache* m_CurrentCache;
};

// The process-wide manager; the first call (from any thread) makes it and runs
// CachingManager::Initialize. At exit the current cache's scan is stopped and
// its thread joined.
CachingManager& GetCachingManager();
