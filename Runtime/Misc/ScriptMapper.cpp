/*
 * Resolves shader names to shader objects for the shader parser and other engine code. The stored
 * object-to-name map is the source, and a multimap built from it answers queries by name. A lookup
 * goes from the parser entry point to the manager, which asks the name index for candidates, loads
 * them and picks one, and retries through a table of former names when the first try gives
 * nothing. The parser is reached only through an installed interface, whose current shader name is
 * put back after each step that may overwrite it.
 */
#include "Runtime/Misc/ScriptMapper.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Shaders/Shader.h"

#include <utility>

namespace
{
// Borrowed, and null until one is installed: nothing here deletes it, so the installer must keep
// it alive for as long as it is set.
ShaderParserInterface* gShaderParser = nullptr;

// Both flags of a hidden copy (1 and 8) and DontSave (4).
const int kHiddenShaderFlags = kHideInHierarchy | kDontSave | kNotEditable;

struct ShaderRename
{
    // Matched whole, so a leading space counts: " Decal" is an old name, while "Decal" is not.
    const char* oldName;
    const char* newName;
};

// Former names of built-in shaders (some begin with a space) and the names
// they carry now.
const ShaderRename kOldShaderNames[] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
};
} // namespace

// NameToObjectMap --------------------------------------------------------------

std::vector<PPtr<Shader>> NameToObjectMap::FindByName(const std::string& name) const
{
    std::vector<PPtr<Shader>> found;
    // An unknown name gives an empty range and so an empty result.
    const std::pair<NameToObject::const_iterator, NameToObject::const_iterator> range =
        m_NameToObject.equal_range(name);
    for (NameToObject::const_iterator it = range.first; it != range.second; ++it)
        found.push_back(it->second);
    return found;
}

bool NameToObjectMap::Remove(InstanceID shader)
{
    PPtr<Shader> reference;
    reference.SetInstanceID(shader);
    m_ObjectToName.erase(reference);
    const std::size_t before = m_NameToObject.size();
    // The index is sorted by name, so finding a shader by ID takes a walk over all entries. erase
    // returns the following entry, which is why the iterator advances only when nothing was
    // erased.
    for (NameToObject::iterator it = m_NameToObject.begin(); it != m_NameToObject.end();)
    {
        if (it->second.GetInstanceID() == shader)
            it = m_NameToObject.erase(it);
        else
            ++it;
    }
    return m_NameToObject.size() < before;
}

void NameToObjectMap::RebuildNameToObject()
{
    // Without this a second read would add to the entries of the first.
    m_NameToObject.clear();
    // The map is walked in ascending ID order and a multimap inserts after equal keys, so shaders
    // 5 and 9 of the same name come out as 5, then 9. The choice among equal names rests on this
    // order.
    for (const ObjectToName::value_type& entry : m_ObjectToName)
        m_NameToObject.insert(std::make_pair(entry.second, entry.first));
}

// The shader parser seam ---------------------------------------------------------

ShaderParserInterface::~ShaderParserInterface() = default;

ShaderParserInterface* GetShaderParserInterface()
{
    return gShaderParser;
}

void SetShaderParserInterface(ShaderParserInterface* parser)
{
    gShaderParser = parser;
}

// ScriptMapper -------------------------------------------------------------------

ScriptMapper::ScriptMapper(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

ScriptMapper::~ScriptMapper() = default;

Object* ScriptMapper::FindShaderWithExactName(const std::string& name)
{
    // A copy: loading a shader may change the tables.
    const std::vector<PPtr<Shader>> candidates = m_Shaders.FindByName(name);
    Object* first = nullptr;
    Object* lastVisible = nullptr;
    for (const PPtr<Shader>& candidate : candidates)
    {
        // Resolved as any object: the table holds what its file named.
        Object* shader = Object::IDToPointer(candidate.GetInstanceID());
        // A reference that no longer resolves must not count as the first match.
        if (shader == nullptr)
            continue;
        if (first == nullptr)
            first = shader;
        // The whole mask (1 + 4 + 8 = 13) has to be set to count as hidden: flags 4 alone still
        // make a shader visible. Later matches overwrite earlier ones, so candidates with flags 0,
        // 0 and 13 give the second.
        if ((shader->GetHideFlags() & kHiddenShaderFlags) != kHiddenShaderFlags)
            lastVisible = shader;
    }
    // When every resolved candidate is hidden, the first is still better than none; with no
    // candidate resolved this is null.
    return lastVisible != nullptr ? lastVisible : first;
}

// The given name goes first, so a shader really stored under a former name wins over the rename.
// Otherwise " Glossy", for example, is looked up again as "Specular".
Object* ScriptMapper::FindShader(const std::string& name)
{
    if (Object* shader = FindShaderWithExactName(name))
        return shader;
    for (const ShaderRename& rename : kOldShaderNames)
    {
        // The new name is searched directly and not renamed again, so there is one retry at most,
        // and its result stands even when null.
        if (name == rename.oldName)
            return FindShaderWithExactName(rename.newName);
    }
    return nullptr;
}

bool ScriptMapper::RemoveShader(const Object* shader)
{
    return m_Shaders.Remove(shader != nullptr ? shader->GetInstanceID() : 0);
}

void ScriptMapper::RegisterClass()
{
    RegisterDerivedClass<ScriptMapper>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<ScriptMapper>(label, mode, __FILE__, __LINE__); });
}

IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

ScriptMapper& GetScriptMapper()
{
    return static_cast<ScriptMapper&>(GetGameManager(ManagerContext::kScriptMapper));
}

ScriptMapper* GetScriptMapperIfExists()
{
    return static_cast<ScriptMapper*>(GetGameManagerIfExists(ManagerContext::kScriptMapper));
}

Glimmer::IntShader* GetGlimmerShaderByName(const std::string& name, InstanceID& instanceID)
{
    ShaderParserInterface* parser = GetShaderParserInterface();
    const std::string savedName = parser != nullptr ? parser->GetCurrentShaderName() : std::string();
    ScriptMapper* mapper = GetScriptMapperIfExists();
    Object* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    // Finding may have loaded and parsed another shader.
    if (parser != nullptr)
        parser->SetCurrentShaderName(savedName);

    if (shader == nullptr)
    {
        instanceID = 0;
        return nullptr;
    }
    // Written before the parser check, so the caller learns the ID even when no runtime shader can
    // be returned.
    instanceID = shader->GetInstanceID();
    if (parser == nullptr)
        return nullptr;
    if (parser->NeedsParsing(shader))
    {
        // Parsing overwrites the one shared name. Restoring it lets a parse that asked for this
        // shader as a dependency carry on under its own name.
        const std::string nameBeforeParse = parser->GetCurrentShaderName();
        parser->ParseShader(shader);
        parser->SetCurrentShaderName(nameBeforeParse);
    }
    return parser->GetIntShader(shader);
}
