/*
 * Turns shader source text into a runtime shader, and puts one shared error shader in its place
 * when the parse yields nothing. Parse frees the old runtime shader and builds the new one;
 * PostLoad must follow, because it looks up the shadow passes inside the result. A shader whose
 * parse has to wait keeps a null m_Shader and a mark, and the bridge given to the script mapper
 * can parse it on demand. The error shader belongs to the process, so a shader compares its
 * pointer with gErrorShader before deleting it.
 */
#include "Runtime/Shaders/Shader.h"

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/Pass.h"
#include "External/glimmer/Library/ShaderConversion.h"
#include "External/glimmer/Library/ShaderTags.h"
#include "External/glimmer/Library/SubShader.h"
#include "External/glimmer/Parser/GlimmerParser.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

namespace
{
// A tab follows the first opening brace; a tab, a space and a line feed
// precede the last closing brace.
const char kErrorShaderText[] =
    "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off "
    "SetTexture[_Dummy] { constantColor (1,0,1,1) combine constant }}}\t \n}";
static_assert(sizeof(kErrorShaderText) - 1 == 150, "the error shader's text is 150 characters");

// The source name and line under which a broken error shader is logged.
const char* const kShaderSource = "Runtime/Shaders/Shader";
const int kDefaultShaderErrorLine = 535;

const int kDefaultShaderHideFlags = 13;

Glimmer::IntShader* gErrorShader = nullptr;
Shader* gDefaultShader = nullptr;

Shader* AsShader(Object* object)
{
    return ObjectAsClass<Shader>(object);
}

// What the script mapper's lookup by name needs of shaders.
class ShaderParserBridge : public ShaderParserInterface
{
public:
    std::string GetCurrentShaderName() override { return Glimmer::GetCurrentShaderName(); }
    void SetCurrentShaderName(const std::string& name) override { Glimmer::SetCurrentShaderName(name); }
    bool NeedsParsing(Object* object) override
    {
        Shader* shader = AsShader(object);
        return shader != nullptr && shader->NeedsParsing();
    }
    // Does the same two steps as AfterLoad, so a shader reached by name before its own after-load
    // is complete, shadow passes included.
    void ParseShader(Object* object) override
    {
        Shader* shader = AsShader(object);
        if (shader == nullptr)
            return;
        shader->Parse(shader->GetScript().data(), shader->GetScript().size());
        shader->PostLoad();
    }
    Glimmer::IntShader* GetIntShader(Object* object) override
    {
        Shader* shader = AsShader(object);
        return shader != nullptr ? shader->GetShader() : nullptr;
    }
};

void InstallParserBridge()
{
    // Written once: every Shader installs it, also those the loading thread
    // makes while the main thread parses through it.
    static ShaderParserBridge bridge;
    if (GetShaderParserInterface() != &bridge)
        SetShaderParserInterface(&bridge);
}

// Builds the error shader once a device is there to build it for.
void CreateErrorShader()
{
    // Without a device this leaves gErrorShader null and a later call tries again. The constructor
    // and Parse both call it, so a shader constructed before the device existed still finds an
    // error shader when it is parsed.
    if (gErrorShader != nullptr || GetGfxDevicePtr() == nullptr)
        return;
    ShaderErrors errors;
    std::unique_ptr<Glimmer::ParserShader> parsed;
    gErrorShader = Glimmer::ParseShader(kErrorShaderText, sizeof(kErrorShaderText) - 1, parsed, errors,
                                        GetGfxDevice().GetRenderer());
    if (errors.HasErrors())
        LogMessageString("Default Shader has errors! Something is wrong.", 0, kShaderSource, kDefaultShaderErrorLine,
                         kLogEngineError, 0, 0);
}
} // namespace

Shader::Shader(MemLabel label, ObjectCreationMode mode) : TextAsset(label, mode)
{
    Glimmer::InitializeGlimmer();
    InstallParserBridge();
    CreateErrorShader();
    // This is null when no device exists yet; PostLoad then returns at once.
    m_Shader = gErrorShader;
    if (mode != kCreateObjectFromNonMainThread)
        PostLoad();
}

Shader::~Shader()
{
    if (m_Shader != gErrorShader)
        delete m_Shader;
    m_Shader = nullptr;
    if (!IsPersistent())
    {
        if (ScriptMapper* mapper = GetScriptMapperIfExists())
            mapper->RemoveShader(this);
    }
    m_Users.clear();
    // Lets the next GetDefault make a new object instead of returning a destroyed one.
    if (gDefaultShader == this)
        gDefaultShader = nullptr;
}

void Shader::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Parses even if a lookup has already done so on demand; Parse frees that earlier result
    // first.
    Parse(GetScript().data(), GetScript().size());
    PostLoad();
}

void Shader::AfterLoadThreaded()
{
    // A shader that already has a runtime shader of its own keeps it and is not marked.
    if (m_Shader != gErrorShader)
        return;
    // Null instead of the error shader stands for a pending parse: until then MakeProperties and
    // ApplyPass return null and the tag search returns -1. Nothing is deleted, since the pointer
    // was the shared error shader.
    m_Shader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    m_NeedsParsing = 1;
}

const char* Shader::GetName() const
{
    return m_ShaderName.c_str();
}

std::string Shader::GetDeclaredName() const
{
    return m_ShaderName;
}

bool Shader::SetScript(const std::string& text)
{
    AssignScript(text, false);
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    Parse(GetScript().data(), GetScript().size());
    PostLoad();
    return IsSupported();
}

void Shader::ResetRuntimeShader()
{
    // Cleared before the new parse: a lookup of this shader made while its
    // text is converted (a fallback cycle, a UsePass of its own passes) must
    // find no runtime shader rather than the destroyed one.
    if (m_Shader != gErrorShader)
        delete m_Shader;
    m_Shader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
}

void Shader::Parse(const char* text, size_t length)
{
    // Cleared before the text is converted, so that a lookup leading back to this shader sees no
    // pending parse and does not start a second one inside the first.
    m_NeedsParsing = 0;
    ResetRuntimeShader();
    if (GetGfxDevicePtr() == nullptr)
    {
        // The parser needs the device's renderer. The old runtime shader is already gone, so the
        // mark is set again for a later parse.
        m_NeedsParsing = 1;
        return;
    }
    CreateErrorShader();

    ShaderErrors errors;
    std::unique_ptr<Glimmer::ParserShader> parsed;
    Glimmer::IntShader* built = Glimmer::ParseShader(text, length, parsed, errors, GetGfxDevice().GetRenderer());
    parsed.reset();
    m_Shader = built;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    // The name comes from the library's current-shader state and not from the built shader, so it
    // is available for the message below even when nothing was built. It has to be read before
    // another parse changes that state.
    m_ShaderName = Glimmer::GetCurrentShaderName();
    if (built == nullptr)
    {
        PrintConsole("Unsupported: %s\n", m_ShaderName.c_str());
        m_Shader = gErrorShader;
    }
}

// The shadow passes point into the runtime shader, so they are found again after each change of
// m_Shader. Shaders on the error shader each run its PostLoad again, so that call must tolerate
// repetition.
void Shader::PostLoad()
{
    if (m_Shader == nullptr)
        return;
    m_Shader->PostLoad();
    m_ShadowCasterPass = FindPassWithLightMode(Glimmer::kLightModeShadowCaster);
    m_ShadowCollectorPass = FindPassWithLightMode(Glimmer::kLightModeShadowCollector);
}

Glimmer::Pass* Shader::FindPassWithLightMode(int mode) const
{
    const char* name = Glimmer::GetLightModeName(mode);
    if (m_Shader == nullptr || name == nullptr)
        return nullptr;
    // Tags are compared as interned numbers, so both strings are interned once before the loops.
    const int lightModeTag = InternTag("LIGHTMODE");
    const int wanted = InternTag(name);
    for (const Glimmer::SubShader* subShader : m_Shader->GetSubShaders())
        for (Glimmer::Pass* pass : subShader->GetPasses())
            if (pass->GetTag(lightModeTag) == wanted)
                return pass;
    return nullptr;
}

bool Shader::IsSupported() const
{
    return m_Shader != gErrorShader;
}

Glimmer::PropertySheet* Shader::MakeProperties() const
{
    return m_Shader != nullptr ? m_Shader->MakeProperties() : nullptr;
}

const ChannelBinding* Shader::ApplyPass(int subShaderIndex, int passIndex, const Glimmer::PropertySheet* sheet)
{
    // Indices outside the range give null before any element is fetched: with one subshader, both
    // -1 and 1 are refused. A -1 from FindSubShaderWithTagValue can therefore be passed in
    // directly.
    if (m_Shader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_Shader->GetSubShaderCount())
        return nullptr;
    Glimmer::SubShader& subShader = m_Shader->GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return nullptr;
    return subShader.GetPass(passIndex)->ApplyPass(sheet);
}

int Shader::FindSubShaderWithTagValue(int tagName, int tagValue) const
{
    if (m_Shader == nullptr)
        return -1;
    for (int index = 0; index < m_Shader->GetSubShaderCount(); ++index)
        if (m_Shader->GetSubShader(index).GetTag(tagName) == tagValue)
            return index;
    return -1;
}

Shader* Shader::GetDefault()
{
    if (gDefaultShader != nullptr)
        return gDefaultShader;
    Shader* shader = AsShader(Object::Produce(kClassIDShader, 0, kMemTextAsset, kCreateObjectDefault));
    if (shader == nullptr)
        return nullptr;
    shader->Reset();
    // Assigned directly instead of parsing any text, and after Reset so that it has the last word.
    // PostLoad then takes the shadow passes from the error shader.
    shader->m_Shader = gErrorShader;
    shader->PostLoad();
    shader->SetHideFlags(kDefaultShaderHideFlags);
    gDefaultShader = shader;
    return shader;
}

// Works in two rounds so that no parse can pick up another shader's old runtime shader. If A falls
// back to B, both are dropped first; parsing A may then parse B on demand, which clears B's mark,
// and the second round skips B.
void Shader::ReloadAllShaders()
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(kClassIDShader, &objects, false);
    struct Reload
    {
        Shader* shader;
        bool dropped;
    };
    std::vector<Reload> reloads;
    for (Object* object : objects)
    {
        Shader* shader = AsShader(object);
        if (shader == nullptr)
            continue;
        // A shader on the error shader is not marked, so the second round parses it without the
        // skip test and it gets another chance to build.
        const bool dropped = shader->m_Shader != gErrorShader;
        if (dropped)
        {
            shader->ResetRuntimeShader();
            shader->m_NeedsParsing = 1;
        }
        // Parsing the default shader would replace the error shader that GetDefault gave it.
        if (shader != gDefaultShader)
            reloads.push_back({shader, dropped});
    }
    for (const Reload& reload : reloads)
    {
        // A dropped shader another one's fallback or UsePass needed has been
        // parsed on demand already.
        if (reload.dropped && !reload.shader->NeedsParsing())
            continue;
        reload.shader->Parse(reload.shader->GetScript().data(), reload.shader->GetScript().size());
        reload.shader->PostLoad();
    }
}

void Shader::Cleanup()
{
    delete gErrorShader;
    gErrorShader = nullptr;
    Glimmer::CleanupGlimmer();
}

Glimmer::IntShader* Shader::GetErrorShader()
{
    return gErrorShader;
}

const char* Shader::GetErrorShaderText()
{
    return kErrorShaderText;
}

void Shader::RegisterClass()
{
    // Installed here too, so lookups by name have the bridge before the first shader is
    // constructed.
    InstallParserBridge();
    RegisterDerivedClass<Shader>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                 { return ConstructObjectWithLabel<Shader>(label, mode, __FILE__, __LINE__); });
}

void TransferShaderDependencies(const Shader& shader, PPtrRemapTransfer& transfer)
{
    // A shader with a pending parse reports no references.
    const Glimmer::IntShader* runtime = shader.GetShader();
    if (runtime == nullptr)
        return;
    std::vector<PPtr<Shader>> used;
    for (InstanceID instanceID : runtime->GetDependencyShaders())
    {
        PPtr<Shader> reference;
        reference.SetInstanceID(instanceID);
        used.push_back(reference);
    }
    transfer.Transfer(used, "usedScriptsPPtrHack");
    if (!runtime->GetFallbackName().empty())
    {
        PPtr<Shader> fallback;
        // The runtime shader keeps its fallback as a name, so the mapper has to turn it into an
        // object. When there is no mapper or no match, a null reference is still transferred.
        ScriptMapper* mapper = GetScriptMapperIfExists();
        if (Object* found = mapper != nullptr ? mapper->FindShader(runtime->GetFallbackName()) : nullptr)
            fallback.SetInstanceID(found->GetInstanceID());
        transfer.Transfer(fallback, "m_Fallback");
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Shader)
