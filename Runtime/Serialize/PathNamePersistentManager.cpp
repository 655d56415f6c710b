/*
 * Gives each path a global file index and translates both ways, searching by the lower-cased path
 * and returning the first spelling.
 */
#include "Runtime/Serialize/PathNamePersistentManager.h"

#include "Runtime/Utilities/Word.h"

PathNamePersistentManager::PathNamePersistentManager(int options, int cachedBlocksPerFile)
    : PersistentManager(options, cachedBlocksPerFile)
{
}

PathNamePersistentManager::~PathNamePersistentManager() = default;

int PathNamePersistentManager::InsertFileIdentifier(const ExternalFileReference& reference, bool create)
{
    return InsertPathName(reference.pathName, create);
}

int PathNamePersistentManager::InsertPathName(const std::string& path, bool create)
{
    // Held from the search to the insertion, so that two threads cannot give one path two indices.
    Lock();
    const std::string key = ToLower(path);
    std::map<std::string, int>::const_iterator found = m_PathToIndex.find(key);
    // Stays -1 for an unknown path that is not to be created.
    int fileIndex = -1;
    if (found != m_PathToIndex.end())
        fileIndex = found->second;
    else if (create)
    {
        // The new index is the length of the path list; the slot added below keeps the base
        // class's arrays in step with it.
        fileIndex = int(m_IndexToPath.size());
        m_PathToIndex.emplace(key, fileIndex);
        m_IndexToPath.push_back(path);
        AddFileSlot();
    }
    Unlock();
    return fileIndex;
}

std::string PathNamePersistentManager::GetPathName(int fileIndex)
{
    Lock();
    std::string path;
    if (fileIndex >= 0 && std::size_t(fileIndex) < m_IndexToPath.size())
        path = m_IndexToPath[std::size_t(fileIndex)];
    Unlock();
    return path;
}

ExternalFileReference PathNamePersistentManager::GetFileIdentifier(int fileIndex)
{
    ExternalFileReference reference;
    reference.pathName = GetPathName(fileIndex);
    return reference;
}
