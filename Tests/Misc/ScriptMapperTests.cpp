#include "Runtime/Misc/ScriptMapper.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/BaseClasses/GameObjectTestSupport.h"
#include "Tests/Misc/AssetTestSupport.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

namespace
{
// A shader as far as the mapper sees it: a text asset of class 48. Loading
// one overwrites the parser's current shader name, as parsing does.
class StandInShader : public TextAsset
{
public:
    using TextAsset::TextAsset;
    ClassID GetClassID() const override { return kClassIDShader; }
    void AfterLoad(AfterLoadMode mode) override
    {
        TextAsset::AfterLoad(mode);
        // There may be no parser, as in the test that runs without a shader library. Where there
        // is one, the changed name exposes a lookup that does not restore it.
        if (ShaderParserInterface* parser = GetShaderParserInterface())
            parser->SetCurrentShaderName("set while loading");
    }
};

void InstallShaderStandIn()
{
    InitializeAssetTestClasses();
    // The factory is registered per class and not per test, so installing it once per process is
    // enough.
    static std::once_flag once;
    std::call_once(once, [] { GameObjectTests::InstallStandInFactory<StandInShader>(kClassIDShader); });
}

// The stored forms, written without the classes' own fields.
struct TextAssetData
{
    std::string m_Name;
    std::string m_Script;
    std::string m_PathName;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Script, "m_Script");
        transfer.Transfer(m_PathName, "m_PathName");
    }
};

// Lies above kHighestShaderLocalID, so the mapper cannot take the local ID of a shader.
const SInt32 kMapperLocalID = 100;
// Bounds both the shaders a test may write and the local IDs its table may name, since LoadMapper
// maps just 1 to 20.
const SInt32 kHighestShaderLocalID = 20;

// One (shader local ID, name) pair of the stored table.
struct StoredName
{
    SInt32 shaderLocalID;
    std::string name;
};

// Loads mappers from files written on the spot. ShaderID and Shader refer to the file of the
// latest LoadMapper, so after a second load they no longer reach the shaders of the first.
class ScriptMapperTest : public PersistentFilesTest
{
protected:
    void SetUp() override
    {
        InstallShaderStandIn();
        PersistentFilesTest::SetUp();
    }

    // Shaders at local IDs 1..n named names[i]; the mapper's table as given
    // (it may name absent shaders). Shader IDs ascend with their local IDs.
    ScriptMapper* LoadMapper(const std::vector<std::string>& names, const std::vector<StoredName>& table,
                             const std::string& fileName = "shaders.assets")
    {
        // Set first because ShaderID, used further down, builds its path from it. A test that
        // loads several mappers passes a new name each time to keep their objects apart.
        m_FileName = fileName;
        std::map<InstanceID, LocalObjectIdentifier> mapping;
        // The mapping covers local IDs without a shader too, so that the table can refer to an
        // absent one. Local ID 9, for example, is keyed by -18.
        for (SInt32 localID = 1; localID <= kHighestShaderLocalID; ++localID)
            mapping[-2 * localID] = LocalObjectIdentifier{0, localID};
        SerializedFileWriter writer;
        for (std::size_t index = 0; index < names.size(); ++index)
        {
            TextAssetData shader{names[index], "Shader \"" + names[index] + "\" {}", ""};
            const std::vector<UInt8> bytes = RecordFileData(shader, mapping);
            // Local IDs start at 1, so names[0] becomes shader 1.
            writer.AddObjectData(SInt32(index + 1), kClassIDShader, bytes.data(), bytes.size());
        }
        ShaderTableData data;
        for (const StoredName& entry : table)
        {
            PPtr<Object> reference;
            // Must be the same formula as the mapping keys above, or the reference would not be
            // written as the intended local ID.
            reference.SetInstanceID(-2 * entry.shaderLocalID);
            data.m_ObjectToName.emplace_back(reference, entry.name);
        }
        const std::vector<UInt8> bytes = RecordFileData(data, mapping);
        writer.AddObjectData(kMapperLocalID, kClassIDScriptMapper, bytes.data(), bytes.size());
        WriteFile(m_FileName, writer.WriteToMemory());

        // Registers the IDs for clean-up, whether or not a shader exists. They are asked for in
        // ascending order, before the mapper is loaded.
        for (SInt32 localID = 1; localID <= kHighestShaderLocalID; ++localID)
            m_Kept.push_back(ShaderID(localID));
        PPtr<ScriptMapper> mapper;
        mapper.SetInstanceID(m_Manager->GetInstanceIDFromPathAndLocalID(Path(m_FileName), kMapperLocalID));
        // The inner cast turns the PPtr into a pointer, loading the mapper; the outer one restores
        // the type after Keep.
        return static_cast<ScriptMapper*>(Keep(static_cast<ScriptMapper*>(mapper)));
    }

    InstanceID ShaderID(SInt32 localID)
    {
        return m_Manager->GetInstanceIDFromPathAndLocalID(Path(m_FileName), localID);
    }
    Object* Shader(SInt32 localID) { return Object::IDToPointer(ShaderID(localID)); }
    // Gives a failed lookup a text of its own, so that tests can compare names without checking
    // for null.
    std::string NameOf(const Object* shader) { return shader != nullptr ? shader->GetName() : "(none)"; }

    // The file of the last LoadMapper.
    std::string m_FileName;
};

// One query against a file of its own. The shaders take local IDs from 1 in the order listed, and
// the table gives each its own name.
struct LookupCase
{
    const char* query;
    std::vector<std::string> shaders;
    // Null when nothing is found.
    const char* expected;
};

TEST_F(ScriptMapperTest, FindsShadersByExactNameAndFormerBuiltinNames)
{
    // The query is tried as it stands and then, if that fails, under the name that replaced it. "
    // Glossy" has no exact match in the third case, is translated to "Specular" and finds that
    // shader; in the fourth the translation finds nothing either. The leading spaces are part of
    // the former names.
    const LookupCase cases[] = {
        {"Diffuse", {"Diffuse"}, "Diffuse"},
        {"diffuse", {"Diffuse"}, nullptr},
        {" Glossy", {"Specular"}, "Specular"},
        {" Glossy", {}, nullptr},
        // An exact name wins over the former-name table.
        {" Glossy", {" Glossy", "Specular"}, " Glossy"},
        {" Diffuse (fast)", {"Legacy Shaders/Diffuse Fast"}, "Legacy Shaders/Diffuse Fast"},
        {"Lightmapped/BumpedSpecular",
         {"Legacy Shaders/Lightmapped/Bumped Specular"},
         "Legacy Shaders/Lightmapped/Bumped Specular"},
        {" Decal", {"Decal"}, "Decal"},
        // Only former names are translated, and only once.
        {"Specular", {" Glossy"}, nullptr},
        {"Diffuse Fast", {"Diffuse Fast"}, "Diffuse Fast"},
    };
    int caseIndex = 0;
    for (const LookupCase& testCase : cases)
    {
        std::vector<StoredName> table;
        // Uses the same index plus 1 as LoadMapper, so each entry points at the shader of that
        // name.
        for (std::size_t index = 0; index < testCase.shaders.size(); ++index)
            table.push_back({SInt32(index + 1), testCase.shaders[index]});
        ScriptMapper* mapper = LoadMapper(testCase.shaders, table, "lookup" + std::to_string(caseIndex++));
        ASSERT_NE(mapper, nullptr);
        EXPECT_EQ(NameOf(mapper->FindShader(testCase.query)),
                  testCase.expected != nullptr ? testCase.expected : "(none)")
            << "'" << testCase.query << "'";
    }
}

struct HiddenCase
{
    int firstFlags;
    int secondFlags;
    SInt32 expectedLocalID;
};

TEST_F(ScriptMapperTest, PrefersTheLastShaderThatIsNotAHiddenCopy)
{
    // A shader counts as a hidden copy only when all the bits of 0xd (8, 4 and 1) are set. With
    // {0xd, 0x5} the second lacks 8, so it is an ordinary shader and wins; with {0x9, 0xd} the
    // first lacks 4 and wins. If neither is hidden the last is taken, and if both are, the first.
    const HiddenCase cases[] = {
        {0xd, 0, 2}, {0, 0xd, 1}, {0, 0, 2}, {0xd, 0xd, 1}, {0xd, 0x5, 2}, {0x9, 0xd, 1},
    };
    int caseIndex = 0;
    for (const HiddenCase& testCase : cases)
    {
        ScriptMapper* mapper = LoadMapper({"Diffuse", "Diffuse"}, {{1, "Diffuse"}, {2, "Diffuse"}},
                                          "hidden" + std::to_string(caseIndex++));
        ASSERT_NE(mapper, nullptr);
        // "Last" means the higher instance ID here, so the expected results hold only if the IDs
        // ascend.
        ASSERT_LT(ShaderID(1), ShaderID(2));
        Shader(1)->SetHideFlags(testCase.firstFlags);
        Shader(2)->SetHideFlags(testCase.secondFlags);
        EXPECT_EQ(mapper->FindShader("Diffuse"), Shader(testCase.expectedLocalID))
            << testCase.firstFlags << " " << testCase.secondFlags;
    }
}

TEST_F(ScriptMapperTest, ReadingKeepsTheFirstNameOfAShaderAndPassesOverMissingShaders)
{
    // Shader 1 twice; local ID 9 holds no object.
    ScriptMapper* mapper = LoadMapper({"Diffuse"}, {{1, "First"}, {1, "Second"}, {9, "First"}});
    ASSERT_NE(mapper, nullptr);
    // Of the three stored pairs, {1, "Second"} is dropped because shader 1 already has a name. {9,
    // "First"} stays in both directions although its object is absent.
    EXPECT_EQ(mapper->GetShaders().GetObjectToName().size(), 2U);
    EXPECT_EQ(mapper->GetShaders().GetNameToObject().size(), 2U);
    // Both shader 1 and the absent 9 carry this name; the lookup passes over 9 and returns the one
    // that exists.
    EXPECT_EQ(mapper->FindShader("First"), Shader(1));
    EXPECT_EQ(mapper->FindShader("Second"), nullptr);
}

TEST_F(ScriptMapperTest, RemovingAShaderDropsItsEntries)
{
    ScriptMapper* mapper = LoadMapper({"Diffuse", "Specular"}, {{1, "Diffuse"}, {2, "Specular"}});
    ASSERT_NE(mapper, nullptr);
    Object* diffuse = Shader(1);
    // The result tells whether an entry was removed, so repeating the call gives false, as does
    // passing null.
    EXPECT_TRUE(mapper->RemoveShader(diffuse));
    EXPECT_EQ(mapper->FindShader("Diffuse"), nullptr);
    EXPECT_EQ(mapper->FindShader("Specular"), Shader(2));
    EXPECT_FALSE(mapper->RemoveShader(diffuse));
    EXPECT_FALSE(mapper->RemoveShader(nullptr));
    EXPECT_EQ(mapper->GetShaders().GetObjectToName().size(), 1U);
}

// Records what the lookup asks of the shader library.
class RecordingShaderParser : public ShaderParserInterface
{
public:
    // Installs itself for as long as it lives. The destructor leaves no parser in place, so the
    // process-wide pointer does not outlast the object.
    RecordingShaderParser() { SetShaderParserInterface(this); }
    ~RecordingShaderParser() override { SetShaderParserInterface(nullptr); }

    std::string GetCurrentShaderName() override { return m_Current; }
    void SetCurrentShaderName(const std::string& name) override { m_Current = name; }
    bool NeedsParsing(Object*) override { return m_NeedsParsing; }
    void ParseShader(Object* shader) override
    {
        m_Parsed.push_back(shader);
        m_Current = "set while parsing";
        // One flag serves for every shader, which is enough while a test parses a single one.
        m_NeedsParsing = false;
    }
    // The address of m_Marker merely serves as a recognizable result. It is no real IntShader, so
    // it may be compared but not dereferenced.
    Glimmer::IntShader* GetIntShader(Object*) override { return reinterpret_cast<Glimmer::IntShader*>(&m_Marker); }

    std::string m_Current = "Outer";
    bool m_NeedsParsing = true;
    std::vector<Object*> m_Parsed;
    int m_Marker = 0;
};

TEST_F(ScriptMapperTest, GlimmerLookupParsesOnDemandAndKeepsTheParsersCurrentName)
{
    ScriptMapper* mapper = LoadMapper({"Specular"}, {{1, "Specular"}});
    ASSERT_NE(mapper, nullptr);
    // GetGlimmerShaderByName takes no mapper; it finds the one installed here.
    SetGameManager(ManagerContext::kScriptMapper, mapper);
    RecordingShaderParser parser;

    // Starts at a value that is neither a shader's ID nor 0, so both outcomes show that the lookup
    // wrote to it.
    InstanceID instanceID = -1;
    // Found through the former name; loading the shader and parsing it both
    // overwrite the current name.
    EXPECT_EQ(GetGlimmerShaderByName(" Glossy", instanceID), reinterpret_cast<Glimmer::IntShader*>(&parser.m_Marker));
    EXPECT_EQ(instanceID, ShaderID(1));
    // Parsing is given the loaded shader object, once.
    EXPECT_EQ(parser.m_Parsed, std::vector<Object*>{Shader(1)});
    // The name was "set while loading" and then "set while parsing" during the lookup, so seeing
    // "Outer" again means that it was saved before both.
    EXPECT_EQ(parser.m_Current, "Outer");

    // Parsed once only.
    EXPECT_NE(GetGlimmerShaderByName("Specular", instanceID), nullptr);
    EXPECT_EQ(parser.m_Parsed.size(), 1U);

    EXPECT_EQ(GetGlimmerShaderByName("Absent", instanceID), nullptr);
    // A failed lookup resets the ID to 0 rather than leaving that of the previous shader.
    EXPECT_EQ(instanceID, 0);
    EXPECT_EQ(parser.m_Current, "Outer");
    // The mapper belongs to the fixture's clean-up, so the process-wide entry must not keep
    // pointing at it.
    SetGameManager(ManagerContext::kScriptMapper, nullptr);
}

TEST_F(ScriptMapperTest, GlimmerLookupWithoutAShaderLibraryFindsButParsesNothing)
{
    // The shader class's registration installs the real bridge, which would
    // treat the stand-in shaders as real ones and read past them.
    ShaderParserInterface* installed = GetShaderParserInterface();
    SetShaderParserInterface(nullptr);
    ScriptMapper* mapper = LoadMapper({"Specular"}, {{1, "Specular"}});
    ASSERT_NE(mapper, nullptr);
    InstanceID instanceID = -1;
    EXPECT_EQ(GetGlimmerShaderByName("Specular", instanceID), nullptr);
    EXPECT_EQ(instanceID, 0) << "no script mapper is installed";

    SetGameManager(ManagerContext::kScriptMapper, mapper);
    EXPECT_EQ(GetScriptMapperIfExists(), mapper);
    // The shader is found and its ID reported, but without a library there is no parsed form to
    // return. A null result therefore does not by itself mean that the name is unknown.
    EXPECT_EQ(GetGlimmerShaderByName("Specular", instanceID), nullptr);
    EXPECT_EQ(instanceID, ShaderID(1));
    SetGameManager(ManagerContext::kScriptMapper, nullptr);
    EXPECT_EQ(GetScriptMapperIfExists(), nullptr);
    // Puts back the bridge saved at the start, which later tests in the process may need.
    SetShaderParserInterface(installed);
}

TEST(ScriptMapperTypeTree, DescribesTheShaderTable)
{
    InitializeAssetTestClasses();
    ScriptMapper* mapper =
        static_cast<ScriptMapper*>(Object::Produce(kClassIDScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(mapper, nullptr);
    EXPECT_TRUE(mapper->SkipReferencesInAssetGC());
    EXPECT_EQ(Object::ClassIDToBaseClassID(kClassIDScriptMapper), kClassIDGlobalGameManager);
    TypeTree tree;
    GenerateTypeTree(*mapper, tree);
    EXPECT_EQ(tree.m_Type, "ScriptMapper");

    // Pairs a dot-separated path below the root with the type name expected there.
    struct Node
    {
        const char* path;
        const char* type;
    };
    // The key must be described as PPtr<Shader>, even though LoadMapper fills the table with
    // PPtr<Object> references.
    for (const Node& node :
         {Node{"m_Shaders", "NameToObjectMap"}, Node{"m_Shaders.m_ObjectToName", "map"},
          Node{"m_Shaders.m_ObjectToName.Array", "Array"}, Node{"m_Shaders.m_ObjectToName.Array.data", "pair"},
          Node{"m_Shaders.m_ObjectToName.Array.data.first", "PPtr<Shader>"},
          Node{"m_Shaders.m_ObjectToName.Array.data.first.m_FileID", "SInt32"},
          Node{"m_Shaders.m_ObjectToName.Array.data.first.m_PathID", "SInt32"},
          Node{"m_Shaders.m_ObjectToName.Array.data.second", "string"}})
    {
        const TypeTree* found = FindTypeTreeChild(tree, node.path);
        ASSERT_NE(found, nullptr) << node.path;
        EXPECT_EQ(found->m_Type, node.type) << node.path;
    }
    // Produced outside the fixture, so nothing else destroys it.
    DestroySingleObject(mapper);
}
} // namespace
