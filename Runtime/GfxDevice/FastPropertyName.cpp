#include "Runtime/GfxDevice/FastPropertyName.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace
{
typedef std::map<std::string, int> PropertyNameMap;

// One lock over the map, the counter and the built-in lookup lists made with
// the map: the loading thread interns the keys of the materials it reads
// while the main thread interns and prints names.
std::mutex gPropertyNamesMutex;
std::unique_ptr<PropertyNameMap> gPropertyNames;
// Process-wide and never reset: ordinary IDs are not reused, not even after
// FreePropertyNames.
int gNextOrdinaryID = 0;
const char kNoName[] = "<noninit>";

// Caller holds gPropertyNamesMutex.
PropertyNameMap& GetPropertyNameMap()
{
    if (gPropertyNames == nullptr)
    {
        gPropertyNames = std::make_unique<PropertyNameMap>();
        InitializeBuiltinShaderParamNames();
    }
    return *gPropertyNames;
}

// The vector list (aliases included) first, then the matrix list (aliases
// included), then the texture list; the GL-state matrices are ordinary names.
int MakeID(const char* name)
{
    int builtin = 0;
    if (IsBuiltinVectorParamName(name, &builtin))
        return int(FastPropertyName::kBuiltinVectorBits | unsigned(builtin));
    if (IsBuiltinOtherMatrixParamName(name, &builtin))
        return int(FastPropertyName::kBuiltinMatrixBits | unsigned(builtin));
    if (IsBuiltinTexParamName(name, &builtin))
        return int(FastPropertyName::kBuiltinTexEnvBits | unsigned(builtin));
    return gNextOrdinaryID++;
}
} // namespace

void FastPropertyName::Init(const char* name)
{
    if (name == nullptr)
    {
        index = -1;
        return;
    }
    std::lock_guard<std::mutex> lock(gPropertyNamesMutex);
    PropertyNameMap& names = GetPropertyNameMap();
    PropertyNameMap::iterator found = names.find(name);
    if (found != names.end())
    {
        index = found->second;
        return;
    }
    index = MakeID(name);
    names.emplace(name, index);
}

const char* FastPropertyName::GetName() const
{
    return GetPropertyNameText(index);
}

const char* GetPropertyNameText(int id)
{
    if (id == -1)
        return kNoName;
    const unsigned kind = unsigned(id) & FastPropertyName::kBuiltinMask;
    const int builtin = int(unsigned(id) & FastPropertyName::kIndexMask);
    const char* text = nullptr;
    if (kind == FastPropertyName::kBuiltinTexEnvBits)
        text = GetBuiltinTexParamName(builtin);
    else if (kind == FastPropertyName::kBuiltinVectorBits)
        text = GetBuiltinVectorParamName(builtin);
    else if (kind == FastPropertyName::kBuiltinMatrixBits)
        text = GetBuiltinOtherMatrixParamName(builtin);
    else
    {
        // Map nodes are stable and never erased before FreePropertyNames, so
        // the text outlives the lock.
        std::lock_guard<std::mutex> lock(gPropertyNamesMutex);
        if (gPropertyNames != nullptr)
            for (const PropertyNameMap::value_type& entry : *gPropertyNames)
                if (entry.second == id)
                    return entry.first.c_str();
    }
    return text != nullptr ? text : kNoName;
}

void FreePropertyNames()
{
    std::lock_guard<std::mutex> lock(gPropertyNamesMutex);
    gPropertyNames.reset();
    CleanupBuiltinShaderParamNames();
}
