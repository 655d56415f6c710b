/*
 * Follows shaders from source text to runtime object on a null graphics device: parsing,
 * fallbacks, borrowed passes, reloads, reference remapping and serialization. Tests build shaders
 * through the fixture's Make, which enters each one in the script mapper before giving it its
 * text, so that later texts can find it by name. A shader named by Fallback, UsePass or Dependency
 * must therefore be made before the text that names it, unless the test wants the lookup to fail.
 * The device, its caps and the mapper are process-wide, so the fixture swaps them in and puts them
 * back. Parses are counted through the device's call log.
 */
#include "Runtime/Shaders/Shader.h"

#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/Pass.h"
#include "External/glimmer/Library/ShaderConversion.h"
#include "External/glimmer/Library/SubShader.h"
#include "External/glimmer/Parser/ParserShader.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Shaders/ShaderTableSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{

// Gives each test its own device and script mapper, and destroys the shaders made through Make.
// The order in TearDown matters, because shaders use both the mapper and the device when they go.
class ShaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeObjectModelForTests();
        // A full copy, because a test may switch single caps off to make sub shaders unsupported.
        m_SavedCaps = GetGraphicsCaps();
        m_Previous = SetGfxDevice(&m_Device);
        m_Mapper =
            static_cast<ScriptMapper*>(Object::Produce(kClassIDScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManager(ManagerContext::kScriptMapper, m_Mapper);
    }
    void TearDown() override
    {
        // The log is a local vector of the test body and is already gone here, so the device must
        // let go of it before the calls below can reach the device.
        m_Device.SetCallLog(nullptr);
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
        // The default shader is not in m_Shaders, since Make did not create it.
        if (Shader* fallback = Shader::GetDefault())
            DestroySingleObject(fallback);
        // The mapper is unregistered only after the shaders are destroyed, because a shader that
        // is not persistent takes itself out of the mapper's table. It is unregistered before its
        // own destruction so that no lookup reaches a dead object.
        SetGameManager(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        // Shared shader state is released while the test's device is still the current one.
        Shader::Cleanup();
        SetGfxDevice(m_Previous);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // A shader made by the main thread (parsed at once) or by the loading
    // thread (its text set and marked for a parse, as a threaded load
    // leaves it), entered in the script mapper under name.
    Shader* Make(const std::string& name, const std::string& text, bool loadingThread = false)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(
            kClassIDShader, 0, kMemBaseObject, loadingThread ? kCreateObjectFromNonMainThread : kCreateObjectDefault));
        m_Shaders.push_back(shader);
        m_Table.m_ObjectToName[PPtr<Shader>(shader)] = name;
        // Must come before the text is set: a parse looks other shaders up by name, and on-demand
        // parsing finds this one only through the table.
        StoreTable();
        if (loadingThread)
        {
            shader->AssignScript(text, false);
            shader->AfterLoadThreaded();
        }
        else
            shader->SetScript(text);
        return shader;
    }
    // Replaces the mapper's whole table with m_Table, so entries of shaders made earlier have to
    // stay in m_Table.
    void StoreTable() { StoreShaderTable(*m_Mapper, m_Table); }
    // Counts exact matches of the logged name: "CreateBlendState" is compared as
    // "GfxDevice::CreateBlendState".
    int Count(const std::vector<std::string>& calls, const char* call)
    {
        return int(std::count(calls.begin(), calls.end(), std::string("GfxDevice::") + call));
    }

    GfxDeviceNull m_Device;
    GfxDevice* m_Previous = nullptr;
    GraphicsCaps m_SavedCaps;
    ScriptMapper* m_Mapper = nullptr;
    ShaderTable m_Table;
    // Destroyed by TearDown. A test that deletes its shaders itself must clear this first, or they
    // would be destroyed twice.
    std::vector<Shader*> m_Shaders;
};
} // namespace

// Shader X is made only because the error shader gets built along with the first shader, and the
// last two checks need it.
TEST_F(ShaderTest, ErrorShaderTextParsesCleanly)
{
    Make("X", "Shader \"X\" { SubShader { Pass { } } }");
    // Pins the built-in text to its exact length, so an edit to that text has to change this
    // number too.
    EXPECT_EQ(std::string(Shader::GetErrorShaderText()).size(), 150u);
    ShaderErrors errors;
    std::unique_ptr<Glimmer::ParserShader> parsed;
    const std::string text = Shader::GetErrorShaderText();
    std::unique_ptr<Glimmer::IntShader> shader(
        Glimmer::ParseShader(text.data(), text.size(), parsed, errors, m_Device.GetRenderer()));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(errors.GetCount(), 0);
    ASSERT_NE(Shader::GetErrorShader(), nullptr);
    EXPECT_EQ(Shader::GetErrorShader()->GetSubShaderCount(), 1);
}

// A text that fails to parse leaves the object sharing the error shader's runtime shader, under
// its own name and reported as unsupported. The good shader made afterwards shows that the failure
// does not carry over.
TEST_F(ShaderTest, SyntaxErrorFallsBackToTheErrorShader)
{
    // The message is printed while Make parses, so the capture has to surround that call.
    testing::internal::CaptureStdout();
    Shader* shader = Make("Broken", "Shader \"Broken\" { SubShader { Pass { ZTest Bogus } } }");
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Unsupported: Broken\n"), std::string::npos) << output;
    EXPECT_EQ(shader->GetShader(), Shader::GetErrorShader());
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(std::string(shader->GetName()), "Broken");
    EXPECT_TRUE(Make("Good", "Shader \"Good\" { SubShader { Pass { } } }")->IsSupported());
}

// The only shadow caster is the second pass of the second sub shader, so a search that stopped at
// the first sub shader or the first pass would miss it. Absent things come back as null for a pass
// and -1 for a sub shader.
TEST_F(ShaderTest, ShadowPassesAreFoundInAnySubShader)
{
    Shader* shader = Make("S", "Shader \"S\" { SubShader { Pass { } } SubShader { Pass { } Pass { Tags { "
                               "\"LightMode\" = \"ShadowCaster\" } } } }");
    ASSERT_EQ(shader->GetShader()->GetSubShaderCount(), 2);
    EXPECT_EQ(shader->GetShadowCasterPass(), shader->GetShader()->GetSubShader(1).GetPass(1));
    EXPECT_EQ(shader->GetShadowCollectorPass(), nullptr);
    EXPECT_EQ(shader->FindSubShaderWithTagValue(InternTag("LightMode"), InternTag("x")), -1);
}

// Each text has one sub shader that needs the missing cap and one that does not. Of the four in
// the chain two remain: A's own at index 0 and the one from B at index 1.
TEST_F(ShaderTest, FallbackChainIsPrunedAsAWhole)
{
    // Set before the shaders are made, because unsupported sub shaders are dropped during the
    // parse.
    GetGraphicsCaps().flagShaderLibraryA = false;
    Shader* second = Make("B", "Shader \"B\" { SubShader { Pass { Blend SrcColor Zero } } SubShader { Tags { "
                               "\"Which\" = \"B\" } Pass { } } }");
    Shader* first = Make("A", "Shader \"A\" { SubShader { Pass { Blend One DstColor } } SubShader { Tags { "
                              "\"Which\" = \"A\" } Pass { } } Fallback \"B\" }");
    const Glimmer::IntShader& shader = *first->GetShader();
    ASSERT_EQ(shader.GetSubShaderCount(), 2);
    EXPECT_EQ(first->FindSubShaderWithTagValue(InternTag("Which"), InternTag("B")), 1);
    EXPECT_EQ(shader.GetDependencyShaders(), std::vector<InstanceID>{second->GetInstanceID()});
    // The copy shares the fallback's passes and references no properties.
    EXPECT_EQ(shader.GetSubShader(1).GetPass(0), second->GetShader()->GetSubShader(0).GetPass(0));
    // One reference is held by B's sub shader and one by the copy in A.
    EXPECT_EQ(shader.GetSubShader(1).GetPass(0)->GetRefCount(), 2);
    EXPECT_TRUE(shader.GetSubShader(1).GetReferencedProperties().empty());
}

// A pass named "Base" is found as "BASE" but not as "Base", so references must give the name in
// upper case. A sub shader whose only pass is not found is dropped, and this is silent; an error
// is reported only when the reference has no shader part or no slash.
TEST_F(ShaderTest, UsePassReferences)
{
    // A name this long shows that the shader part of a reference is not cut to a short fixed
    // length.
    const std::string longName(300, 'L');
    Make(longName, "Shader \"" + longName + "\" { SubShader { Pass { Name \"Base\" } Pass { Name \"Other\" } } }");
    Shader* diffuse = Make("Diffuse", "Shader \"Diffuse\" { SubShader { Pass { Name \"Base\" } } }");
    struct Case
    {
        std::string reference;
        // 2 when the reference resolves; 1 when only the plain second sub shader is left.
        int subShaders;
        // Expected errors as "line:message"; these carry line -1.
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"Diffuse/BASE", 2, {}},
        {longName + "/BASE", 2, {}},
        {"Diffuse/Base", 1, {}},
        {"Missing/BASE", 1, {}},
        {"NoSlash", 1, {"-1:UsePass: unable to separate shader/passname part in 'NoSlash'"}},
        {"/BASE", 1, {"-1:UsePass: unable to separate shader/passname part in '/BASE'"}},
    };
    for (const Case& testCase : cases)
    {
        const std::string text =
            "Shader \"U\" { SubShader { UsePass \"" + testCase.reference + "\" } SubShader { Pass { } } }";
        // Parsed directly instead of through Make, so that the errors can be read one by one.
        ShaderErrors errors;
        std::unique_ptr<Glimmer::ParserShader> parsed;
        std::unique_ptr<Glimmer::IntShader> shader(
            Glimmer::ParseShader(text.data(), text.size(), parsed, errors, m_Device.GetRenderer()));
        ASSERT_NE(shader, nullptr) << testCase.reference;
        EXPECT_EQ(shader->GetSubShaderCount(), testCase.subShaders) << testCase.reference;
        std::vector<std::string> messages;
        for (const ShaderErrors::Error& error : errors.GetErrors())
            messages.push_back(std::to_string(error.line) + ":" + error.message);
        EXPECT_EQ(messages, testCase.messages) << testCase.reference;
        // A borrowed pass is the same object as the source's pass, not a copy, and the source
        // shader is recorded as a dependency.
        if (testCase.reference == "Diffuse/BASE")
        {
            EXPECT_EQ(shader->GetSubShader(0).GetPass(0), diffuse->GetShader()->GetSubShader(0).GetPass(0));
            EXPECT_TRUE(shader->GetSubShader(0).GetReferencedProperties().empty());
            EXPECT_EQ(shader->GetDependencyShaders(), std::vector<InstanceID>{diffuse->GetInstanceID()});
        }
    }
}

// Each Pass makes one blend state, so their number tells how many passes were parsed. Parsing A
// also parses B, which its fallback needs: 2. AfterLoad then parses B again, although it was
// already parsed: 3.
TEST_F(ShaderTest, LoadingThreadShaderIsParsedOnDemandAndAgainAtAfterLoad)
{
    std::vector<std::string> calls;
    m_Device.SetCallLog(&calls);
    Shader* loaded = Make("B", "Shader \"B\" { SubShader { Tags { \"Which\" = \"B\" } Pass { } } }", true);
    EXPECT_TRUE(loaded->NeedsParsing());
    EXPECT_EQ(loaded->GetShader(), nullptr);
    // The first shader of the process built the error shader.
    calls.clear();

    Shader* first = Make("A", "Shader \"A\" { SubShader { Pass { } } Fallback \"B\" }");
    EXPECT_FALSE(loaded->NeedsParsing());
    EXPECT_TRUE(loaded->IsSupported());
    EXPECT_EQ(first->GetShader()->GetSubShaderCount(), 2);
    EXPECT_EQ(Count(calls, "CreateBlendState"), 2);

    loaded->AfterLoad(kAfterLoadFromDiskThreaded);
    EXPECT_EQ(Count(calls, "CreateBlendState"), 3);
    EXPECT_EQ(std::string(loaded->GetName()), "B");
}

TEST_F(ShaderTest, ReloadParsesEveryShaderButTheDefaultOnce)
{
    // Asked for before the reload so that a default shader exists for the reload to leave out.
    Shader* fallback = Shader::GetDefault();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetHideFlags(), 13);
    Make("B", "Shader \"B\" { SubShader { Pass { } } }");
    Shader* first = Make("A", "Shader \"A\" { SubShader { Pass { } } Fallback \"B\" }");
    Make("Broken", "Shader \"Broken\" {");
    std::vector<std::string> calls;
    // The log and the capture start after the shaders are made, so they hold only what the reload
    // does. One "Unsupported" line in the output then means that Broken was parsed once.
    m_Device.SetCallLog(&calls);
    testing::internal::CaptureStdout();
    ReloadGfxResources(kGfxReloadShaders);
    const std::string output = testing::internal::GetCapturedStdout();
    m_Device.SetCallLog(nullptr);
    // A's parse parses B on demand; the loop does not parse B again.
    EXPECT_EQ(Count(calls, "CreateBlendState"), 2);
    EXPECT_EQ(output, "Unsupported: Broken\n");
    EXPECT_EQ(fallback->GetShader(), Shader::GetErrorShader());
    EXPECT_EQ(first->GetShader()->GetSubShaderCount(), 2);
}

// B is still unparsed when A gets its text again. A's parse finds B and parses it on demand, but
// B's fallback A has no runtime shader at that moment, which ends the cycle. B keeps its 1 sub
// shader and A gets 2, its own and B's.
TEST_F(ShaderTest, FallbackCycleAndOwnUsePassFindNoShader)
{
    Make("A", "Shader \"A\" { SubShader { Pass { Name \"Base\" } } Fallback \"B\" }");
    Shader* second = Make("B", "Shader \"B\" { SubShader { Pass { } } Fallback \"A\" }", true);
    // A is the first shader that Make stored.
    Shader* first = m_Shaders.front();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(first->SetScript("Shader \"A\" { SubShader { Pass { Name \"Base\" } } Fallback \"B\" }"));
    const std::string cycle = testing::internal::GetCapturedStdout();
    EXPECT_EQ(cycle, "Shader 'B': fallback shader 'A' not found\n");
    EXPECT_EQ(second->GetShader()->GetSubShaderCount(), 1);
    EXPECT_EQ(first->GetShader()->GetSubShaderCount(), 2);

    // A's new text uses a pass of A itself, whose old runtime shader is gone.
    EXPECT_TRUE(first->SetScript("Shader \"A\" { SubShader { UsePass \"A/BASE\" } SubShader { Pass { } } }"));
    EXPECT_EQ(first->GetShader()->GetSubShaderCount(), 1);
    EXPECT_EQ(first->GetShader()->GetDependencyShaders().size(), 0u);
}

// The mapper's table goes from 2 entries to 1 when the temporary shader is deleted, and stays at 1
// when the persistent one is.
TEST_F(ShaderTest, DestroyedShadersLeaveTheScriptMapperUnlessPersistent)
{
    Shader* temporary = Make("T", "Shader \"T\" { SubShader { Pass { } } }");
    Shader* persistent = Make("P", "Shader \"P\" { SubShader { Pass { } } }");
    persistent->SetIsPersistent(true);
    // The test deletes both shaders itself, so TearDown must not see them.
    m_Shaders.clear();
    ASSERT_EQ(m_Mapper->GetShaders().GetObjectToName().size(), 2u);
    DeleteObjectWithLabel(temporary);
    EXPECT_EQ(m_Mapper->GetShaders().GetObjectToName().size(), 1u);
    // Only the state at deletion counts: switching the flag off and on again leaves the entry in
    // place.
    persistent->SetIsPersistent(false);
    persistent->SetIsPersistent(true);
    DeleteObjectWithLabel(persistent);
    EXPECT_EQ(m_Mapper->GetShaders().GetObjectToName().size(), 1u);
}

namespace
{
// Notes each ID it is asked about, in order, and answers with an ID no shader here is expected to
// have, so that a written-back answer would show in the dependency list.
struct RecordingFunctor : GenerateIDFunctor
{
    InstanceID GenerateInstanceID(InstanceID oldInstanceID, int) override
    {
        seen.push_back(oldInstanceID);
        return 12345;
    }
    std::vector<InstanceID> seen;
};
} // namespace

// The first two IDs match the dependency list in order, and the fallback's ID comes once more at
// the end, so one ID can be reported twice.
TEST_F(ShaderTest, RemapTransferReportsFallbackAndDependencies)
{
    Shader* base = Make("Base", "Shader \"Base\" { SubShader { Pass { } } }");
    Shader* dependency = Make("Dep", "Shader \"Dep\" { SubShader { Pass { } } }");
    Shader* shader = Make("S", "Shader \"S\" { SubShader { Pass { } } Fallback \"Base\" Dependency \"X\" = \"Dep\" }");
    RecordingFunctor functor;
    PPtrRemapTransfer transfer(&functor, 0, true);
    shader->VirtualRedirectTransfer(transfer);
    const std::vector<InstanceID> expected = {base->GetInstanceID(), dependency->GetInstanceID(),
                                              base->GetInstanceID()};
    EXPECT_EQ(functor.seen, expected);
    // Nothing is written back.
    EXPECT_EQ(shader->GetShader()->GetDependencyShaders(),
              (std::vector<InstanceID>{base->GetInstanceID(), dependency->GetInstanceID()}));
}

// A shader must write the same bytes as a text asset with equal text and path, so a field added to
// the shader's transfer alone breaks this. The second half reads the bytes into a new shader,
// which must parse and write them out unchanged.
TEST_F(ShaderTest, SerializedFormIsTheTextAssets)
{
    const std::string text = "Shader \"Round\" { SubShader { Pass { } } }";
    Shader* shader = Make("Round", text);
    shader->SetPathName("Assets/round.shader");
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    asset->AssignScript(text, false);
    asset->SetPathName("Assets/round.shader");
    dynamic_array<UInt8> shaderBytes(kMemSerializationTemp);
    dynamic_array<UInt8> assetBytes(kMemSerializationTemp);
    WriteObjectToBuffer(*shader, shaderBytes, 0);
    WriteObjectToBuffer(*asset, assetBytes, 0);
    EXPECT_EQ(std::vector<UInt8>(shaderBytes.begin(), shaderBytes.end()),
              std::vector<UInt8>(assetBytes.begin(), assetBytes.end()));

    ObjectHandle<Shader> copy = ProduceForTest<Shader>();
    ReadObjectFromBuffer(*copy, shaderBytes, 0);
    // Reading only fills in the stored data; this call brings the copy to a usable runtime shader.
    copy->AfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(std::string(copy->GetName()), "Round");
    EXPECT_TRUE(copy->IsSupported());
    dynamic_array<UInt8> again(kMemSerializationTemp);
    WriteObjectToBuffer(*copy, again, 0);
    EXPECT_EQ(std::vector<UInt8>(again.begin(), again.end()),
              std::vector<UInt8>(shaderBytes.begin(), shaderBytes.end()));
}
