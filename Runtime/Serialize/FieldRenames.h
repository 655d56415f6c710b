#pragma once

// Process-wide registries of the field and type names older data used for
// today's names. Lookup tables for readers that match fields by name; the
// binary layout matches nothing by name, so the engine itself never reads
// them. The registries keep the registering code's constant texts (nothing is
// copied): pass string literals or texts that live for the whole run.

#include <cstring>
#include <map>
#include <set>
#include <utility>

struct CompareCStrings
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
struct CompareCStringPairs
{
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
    {
        const int first = std::strcmp(a.first, b.first);
        if (first != 0)
            return first < 0;
        return std::strcmp(a.second, b.second) < 0;
    }
};

// (class name, new field name) -> old field names.
typedef std::map<std::pair<const char*, const char*>, std::set<const char*, CompareCStrings>, CompareCStringPairs>
    FieldRenameRegistry;
// Old type name -> new type names, in registration order per old name.
typedef std::multimap<const char*, const char*, CompareCStrings> TypeRenameRegistry;

// Main thread, during start-up.
void RegisterFieldRename(const char* className, const char* oldFieldName, const char* newFieldName);
void RegisterTypeRename(const char* oldTypeName, const char* newTypeName);
// The engine's own type renames; called when the persistent manager is made.
void RegisterBuiltinTypeRenames();

const FieldRenameRegistry& GetFieldRenameRegistry();
const TypeRenameRegistry& GetTypeRenameRegistry();
