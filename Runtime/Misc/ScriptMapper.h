#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <map>
#include <string>
#include <vector>

class Shader;
namespace Glimmer
{
class IntShader;
}

// Shaders and their names. The object-to-name map is what is stored; the
// name index (case-sensitive byte order, equal names in ascending instance
// ID) is rebuilt from it whenever it is read.
class NameToObjectMap
{
public:
    DECLARE_SERIALIZE(NameToObjectMap)

    typedef std::map<PPtr<Shader>, std::string> ObjectToName;
    typedef std::multimap<std::string, PPtr<Shader>> NameToObject;

    // The shaders stored under name, in index order.
    std::vector<PPtr<Shader>> FindByName(const std::string& name) const;
    // Removes every entry of the shader; true when the name index got
    // smaller.
    bool Remove(InstanceID shader);

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameToObject& GetNameToObject() const { return m_NameToObject; }

private:
    void RebuildNameToObject();

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

// What finding a shader by name for the shader parser needs of the shader
// library, which installs it when it starts. Until then no shader is parsed
// through the lookup and no parsed shader is handed out.
class ShaderParserInterface
{
public:
    virtual ~ShaderParserInterface();

    // The parser's current shader name: one process-wide text that every
    // parse overwrites.
    virtual std::string GetCurrentShaderName() = 0;
    virtual void SetCurrentShaderName(const std::string& name) = 0;
    // Whether the shader (class 48) has not been parsed since it was loaded.
    virtual bool NeedsParsing(Object* shader) = 0;
    // Parses the shader from its script text and runs its post-parse set-up.
    virtual void ParseShader(Object* shader) = 0;
    // The shader's runtime shader: the error shader's when it failed to build.
    virtual Glimmer::IntShader* GetIntShader(Object* shader) = 0;
};

// The installed interface, or null. The caller keeps ownership.
ShaderParserInterface* GetShaderParserInterface();
void SetShaderParserInterface(ShaderParserInterface* parser);

// The global manager that finds shaders by name, for the shader parser
// (fallbacks, used passes, dependencies), shaders' fallbacks and the camera.
// Holds references only; the unused-asset collector keeps it without
// following them, so its table never keeps a shader alive.
class ScriptMapper : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager, kClassIDScriptMapper, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    ScriptMapper(MemLabel label, ObjectCreationMode mode);
    ~ScriptMapper() override;

    bool SkipReferencesInAssetGC() const override { return true; }

    // The shader (class 48) stored under exactly that name (case-sensitive),
    // loading it when needed: the last one whose hide flags are not all of
    // 1, 4 and 8, else the first. A name that finds nothing is looked up once
    // more under its current name when it is a former built-in shader name.
    // Null when nothing dereferences.
    Object* FindShader(const std::string& name);
    // Removes every entry that refers to the shader (null counts as ID 0);
    // true when the name index got smaller.
    bool RemoveShader(const Object* shader);

    const NameToObjectMap& GetShaders() const { return m_Shaders; }

    static void RegisterClass();

private:
    Object* FindShaderWithExactName(const std::string& name);

    NameToObjectMap m_Shaders;
};

// The manager of its manager-context slot; the caller relies on it existing.
ScriptMapper& GetScriptMapper();
// Null when the slot is empty.
ScriptMapper* GetScriptMapperIfExists();

// The lookup the shader parser uses: the shader named name (through
// FindShader, with the parser's current shader name kept across it), parsed
// first when it needs it (again keeping the current name); writes its
// instance ID and returns its runtime shader. No shader: ID 0 and null.
// Without an installed parser interface the ID is written and null returned.
Glimmer::IntShader* GetGlimmerShaderByName(const std::string& name, InstanceID& instanceID);

template <class TransferFunction> void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    if (transfer.IsRemapPPtrTransfer())
    {
        // The references are handed over as copies: a remapping never
        // changes the tables.
        ObjectToName visited(m_ObjectToName);
        transfer.Transfer(visited, "m_ObjectToName");
        return;
    }
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    if (transfer.IsReading())
        RebuildNameToObject();
}

template <class TransferFunction> void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}
