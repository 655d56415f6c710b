#pragma once

#include "Runtime/Serialize/PersistentManager.h"

#include <map>
#include <string>
#include <vector>

// The player's persistent manager: global file indices are given to paths.
// Paths that differ only in the case of ASCII letters name the same index;
// each index keeps its path exactly as it was first inserted. Indices are
// never reused or removed.
class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager(int options, int cachedBlocksPerFile);
    ~PathNamePersistentManager() override;

    // Only the reference's path name counts.
    int InsertFileIdentifier(const ExternalFileReference& reference, bool create) override;
    int InsertPathName(const std::string& path, bool create) override;
    // Empty for an index without a path.
    std::string GetPathName(int fileIndex) override;
    // The path name with every other field empty.
    ExternalFileReference GetFileIdentifier(int fileIndex) override;

private:
    // Lower-cased path -> index.
    std::map<std::string, int> m_PathToIndex;
    std::vector<std::string> m_IndexToPath;
};
