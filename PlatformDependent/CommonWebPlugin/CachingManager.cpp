#include "PlatformDependent/CommonWebPlugin/CachingManager.h"

#include "PlatformDependent/CommonWebPlugin/CacheFolders.h"
#include "PlatformDependent/CommonWebPlugin/DownloadCache.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <climits>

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
    m_CurrentCache->SetMaximumBytes(maximumBytes);
    m_CurrentCache->SetPerPlayerURL(perPlayerURL);
    m_CurrentCache->Init(name, true);
    return true;
}

CachingManager& GetCachingManager()
{
    // Made once, even when several stream workers ask at the same time.
    static CachingManager* manager = []
    {
        CachingManager* made = OrvexNew<CachingManager>(kMemDefault);
        made->Initialize();
        return made;
    }();
    return *manager;
}
