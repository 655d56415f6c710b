#include "Runtime/GfxDevice/FastPropertyName.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <map>
#include <memory>
#include <string>

namespace
{
typedef std::map<std::string, int> PropertyNameMap;

std::unique_ptr<PropertyNameMap> gPropertyNames;
int gNextOrdinaryID = 0;

PropertyNameMap& GetPropertyNameMap()
{
    if (gPropertyNames == nullptr)
    {
        gPropertyNames = std::make_unique<PropertyNameMap>();
        InitializeBuiltinShaderParamNames();
    }
    return *gPropertyNames;
}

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

void FreePropertyNames()
{
    gPropertyNames.reset();
    CleanupBuiltinShaderParamNames();
}
