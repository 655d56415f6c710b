/*
 * Owns the one current download cache and replaces it as a whole whenever its name or limits
 * change. GetCachingManager builds the manager on first use, and an exit handler later stops the
 * background scan. A pointer from GetCurrentCache is valid only until the next SetCurrentCache or
 * Initialize, which delete the cache behind it.
 */
#include "PlatformDependent/CommonWebPlugin/CachingManager.h"

#include "PlatformDependent/CommonWebPlugin/CacheFolders.h"
#include "PlatformDependent/CommonWebPlugin/DownloadCache.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <climits>
#include <cstdlib>

CachingManager::CachingManager() : m_CurrentCache(nullptr)
{
}

CachingManager::~CachingManager()
{
    OrvexDelete(m_CurrentCache, kMemDefault);
}

void CachingManager::Initialize()
{
    OrvexDelete(m_CurrentCache, kMemDefault);
    m_CurrentCache = nullptr;
    SetCurrentCache("Shared", LLONG_MAX, false);
    CleanCacheTempFolder();
}

bool CachingManager::SetCurrentCache(const std::string& name, SInt64 maximumBytes, bool perPlayerURL)
{
    OrvexDelete(m_CurrentCache, kMemDefault);
    m_CurrentCache = OrvexNew<DownloadCache>(kMemDefault);
    // The limit and the URL mode are in place before Init sets the cache going.
    m_CurrentCache->SetMaximumBytes(maximumBytes);
    m_CurrentCache->SetPerPlayerURL(perPlayerURL);
    m_CurrentCache->Init(name, true);
    return true;
}

DownloadCache* CachingManager::GetCurrentCache() const
{
    if (m_CurrentCache != nullptr)
        m_CurrentCache->JoinFinishedScan();
    return m_CurrentCache;
}

namespace
{
// The manager lives to the end of the process; only its scan thread must not
// outlive main.
CachingManager* gManager = nullptr;

void StopScanAtExit()
{
    // GetCurrentCache already joins a finished scan; StopScan is for one still running.
    if (gManager != nullptr && gManager->GetCurrentCache() != nullptr)
        gManager->GetCurrentCache()->StopScan();
}
} // namespace

CachingManager& GetCachingManager()
{
    // Made once, even when several stream workers ask at the same time.
    static CachingManager* manager = []
    {
        CachingManager* made = OrvexNew<CachingManager>(kMemDefault);
        made->Initialize();
        // Set before the handler is registered, so StopScanAtExit finds the manager.
        gManager = made;
        std::atexit(&StopScanAtExit);
        return made;
    }();
    return *manager;
}
