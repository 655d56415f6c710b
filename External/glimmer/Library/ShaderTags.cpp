/*
 * Turns tag texts into integer IDs through one table made on first use, so that other code can
 * compare tags as numbers. The spelling entered first is the one GetTagName returns.
 */
#include "External/glimmer/Library/ShaderTags.h"

#include "Runtime/Utilities/Word.h"

#include <map>
#include <memory>
#include <string>

namespace
{
// Texts that differ only in case are the same key, so "Queue" and "QUEUE" share one ID.
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
};
typedef std::map<std::string, int, CaseInsensitiveLess> TagTable;

std::unique_ptr<TagTable> gTags;
} // namespace

int InternTag(const char* text)
{
    if (gTags == nullptr)
        gTags = std::make_unique<TagTable>();
    // Null is interned as the empty text and gets an ordinary ID.
    const std::string key(text != nullptr ? text : "");
    TagTable::iterator found = gTags->find(key);
    if (found != gTags->end())
        return found->second;
    const int id = int(gTags->size());
    gTags->emplace(key, id);
    return id;
}

// The table is sorted by text, so finding an ID walks the entries. The pointer is valid until
// FreeShaderTags.
const char* GetTagName(int id)
{
    if (gTags != nullptr)
        for (const TagTable::value_type& entry : *gTags)
            if (entry.second == id)
                return entry.first.c_str();
    return "<unknown tag>";
}

void FreeShaderTags()
{
    gTags.reset();
}
