// libFuzzer target: arbitrary bytes as a Glimmer shader text, parsed for the
// API codes 4, 7 and 8, every parsed form walked by the printer, and the
// scanner run alone over the same bytes. Then the text goes through the
// conversion and PostLoad on the recording null device, with a script mapper
// holding two shaders ("Fuzz/Base" with a pass named BASE, and "Fuzz/Other"
// falling back to it), so that fallbacks, dependencies and UsePass resolve;
// and once more as the text of a Shader asset. Built with -DORVEX_FUZZ=ON and
// clang.
//
//   FuzzGlimmerParse -dict=glimmer.dict -max_len=16384 corpus/ Seeds/

#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/ShaderConversion.h"
#include "External/glimmer/Library/ShaderKeywords.h"
#include "External/glimmer/Library/ShaderTags.h"
#include "External/glimmer/Parser/GlimmerParser.h"
#include "External/glimmer/Parser/GlimmerScanner.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Glimmer/ParsedShaderPrinter.h"
#include "Tests/Shaders/ShaderTableSupport.h"

#include <map>
#include <string>
#include <vector>

namespace
{
// The shaders the fuzzed text may name, in a script mapper, on a recording
// null device; everything is made for one input and torn down after it.
class ShaderWorld
{
public:
    ShaderWorld()
    {
        m_Previous = SetGfxDevice(&m_Device);
        m_Mapper =
            static_cast<ScriptMapper*>(Object::Produce(kClassIDScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManager(ManagerContext::kScriptMapper, m_Mapper);
        Add("Fuzz/Base", "Shader \"Fuzz/Base\" { Properties { _MainTex (\"m\", 2D) = \"white\" { } } SubShader { "
                         "Pass { Name \"Base\" SetTexture [_MainTex] { combine texture } } Pass { Name \"Add\" "
                         "Tags { \"LightMode\" = \"ForwardAdd\" } } } }");
        Add("Fuzz/Other", "Shader \"Fuzz/Other\" { SubShader { Pass { Lighting On } } Fallback \"Fuzz/Base\" }");
    }
    ~ShaderWorld()
    {
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
        SetGameManager(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        Shader::Cleanup();
        SetGfxDevice(m_Previous);
    }

    // A shader asset entered in the mapper, on the error shader until given
    // its text.
    Shader* Add(const std::string& name, const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectDefault));
        m_Shaders.push_back(shader);
        m_Table.m_ObjectToName[PPtr<Shader>(shader)] = name;
        StoreShaderTable(*m_Mapper, m_Table);
        if (!text.empty())
            shader->SetScript(text);
        return shader;
    }

    GfxDeviceNull m_Device;

private:
    GfxDevice* m_Previous = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    ShaderTable m_Table;
    std::vector<Shader*> m_Shaders;
};

void Convert(const char* text, size_t size)
{
    ShaderWorld world;
    for (int apiCode : {4, 8})
    {
        ShaderErrors errors;
        std::unique_ptr<Glimmer::ParserShader> parsed;
        std::unique_ptr<Glimmer::IntShader> shader(Glimmer::ParseShader(text, size, parsed, errors, apiCode));
        if (shader != nullptr)
            shader->PostLoad();
    }
    // As an asset whose text the mapper finds under its own name: its
    // fallback or UsePass may name the asset itself.
    world.Add("Fuzz/Self", std::string(text, size));
    world.Add("Fuzz/Self", "")->SetScript(std::string(text, size));
}
} // namespace

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (int apiCode : {4, 7, 8})
    {
        ShaderErrors errors;
        const std::unique_ptr<Glimmer::ParserShader> shader = Glimmer::ParseShaderText(text, size, apiCode, errors);
        if (shader != nullptr)
            PrintParsedShader(*shader);
        else if (!errors.HasErrors())
            __builtin_trap(); // a failed parse always says why
    }
    static const bool objectModel = (InitializeObjectModelForTests(), true);
    (void)objectModel;
    Convert(text, size);

    ShaderErrors errors;
    Glimmer::TokenScanner scanner(text, size, errors);
    while (scanner.Next() != 0)
        scanner.Describe();

    // Every input starts with empty name, tag and keyword tables, so that an
    // input does the same alone as in a run (the keyword table fills at 64).
    // Leaks show in the check at the end of the run: the engine allocator's
    // block set grows lazily, so libFuzzer turns its check after each input off.
    FreeShaderTags();
    FreeShaderKeywords();
    FreePropertyNames();
    return 0;
}
