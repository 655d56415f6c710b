#pragma once

// The descriptions built together into one data folder, found by the name of
// the file each makes ("gameplay.assets" for ".../gameplay.assets.json"), so
// that a prefab copy in one reads the hierarchy it copies from another. Each
// description is read and expanded once, on first use; a chain of copies
// that leads back to a description in expansion is refused.

#include "tools/DataBuilder/DataDescription.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class DescriptionSet
{
public:
    // Adds the description at path, read from the file on first use. False
    // when a description added before makes a file of the same name.
    bool AddFile(const std::string& path);
    // The same for a description given as text; path names it.
    bool AddText(const std::string& path, std::string text);

    // The expanded description of a path added before; throws DataError on a
    // fault of it (or of a description it copies from, named in the message).
    const FileDescription& Get(const std::string& path);

    // The lookup a description of the set reads its copies through.
    DescriptionLookup Lookup();

private:
    struct Entry
    {
        std::string path;
        // Empty: read from path.
        std::optional<std::string> text;
        std::unique_ptr<FileDescription> expanded;
        bool expanding = false;
    };

    bool Add(const std::string& path, std::optional<std::string> text);
    const FileDescription& Expand(Entry& entry);
    // The description making fileName, expanded, or null; where asks.
    const FileDescription* Find(const std::string& fileName, const std::string& where);

    // By the name of the file each makes.
    std::map<std::string, Entry> m_Entries;
};
