/*
 * Keeps each description under the name of the file it makes and expands it when Get or another
 * description's copy asks. Expand hands the parser a lookup that leads back through Find into the
 * same map, so copies expand depth first and each result stays in its entry.
 */
#include "tools/DataBuilder/DescriptionSet.h"

#include "tools/DataBuilder/DataError.h"

#include <utility>

bool DescriptionSet::AddFile(const std::string& path)
{
    return Add(path, std::nullopt);
}

bool DescriptionSet::AddText(const std::string& path, std::string text)
{
    return Add(path, std::move(text));
}

bool DescriptionSet::Add(const std::string& path, std::optional<std::string> text)
{
    Entry entry;
    entry.path = path;
    entry.text = std::move(text);
    // emplace leaves an existing entry untouched, so the first description of a name wins.
    return m_Entries.emplace(DescribedFileName(path), std::move(entry)).second;
}

const FileDescription& DescriptionSet::Get(const std::string& path)
{
    const auto found = m_Entries.find(DescribedFileName(path));
    // Two paths can share one key; comparing the path keeps a refused duplicate from being
    // answered with the other's description.
    if (found == m_Entries.end() || found->second.path != path)
        throw DataError("", "the description is not one of the build.");
    return Expand(found->second);
}

DescriptionLookup DescriptionSet::Lookup()
{
    // The lookup holds this, so the set must outlive it.
    return [this](const std::string& fileName, const std::string& where) { return Find(fileName, where); };
}

const FileDescription& DescriptionSet::Expand(Entry& entry)
{
    if (entry.expanded != nullptr)
        return *entry.expanded;
    // Set before parsing, because the parser can re-enter Find: if a copies from b and b from a,
    // the second request for a meets this mark.
    entry.expanding = true;
    try
    {
        FileDescription description = entry.text.has_value() ? ParseFileDescription(*entry.text, entry.path, Lookup())
                                                             : ReadFileDescription(entry.path, Lookup());
        entry.expanded = std::make_unique<FileDescription>(std::move(description));
    }
    catch (...)
    {
        // Without this reset, a later request would report a circular copy instead of the real
        // fault.
        entry.expanding = false;
        throw;
    }
    entry.expanding = false;
    return *entry.expanded;
}

const FileDescription* DescriptionSet::Find(const std::string& fileName, const std::string& where)
{
    const auto found = m_Entries.find(fileName);
    if (found == m_Entries.end())
        return nullptr;
    Entry& entry = found->second;
    if (entry.expanding)
        throw DataError(where, "the copy of '" + fileName + "' leads back to a description that copies from it.");
    try
    {
        return &Expand(entry);
    }
    catch (const DataError& error)
    {
        // The fault lies in the other description: name it.
        throw DataError(where,
                        "the description of '" + fileName + "' (" + entry.path + ") has a fault: " + error.what());
    }
}
