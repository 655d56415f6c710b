// The guard of the binding table: the internal calls the engine assembly
// declares and the names the engine registers are the same set.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Tests/Mono/EngineApi/EngineApiTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/tokentype.h>

namespace
{
TEST(BindingTableTest, RegisteredNamesEqualTheAssemblysInternalCalls)
{
    const std::vector<std::string> registered = CollectScriptBindingNames();
    // A set, so that insert reports a repeated name through its second value while the names are
    // gathered for the comparison below.
    std::set<std::string> registeredSet;
    for (const std::string& name : registered)
        EXPECT_TRUE(registeredSet.insert(name).second) << "registered twice: " << name;

    std::set<std::string> declaredSet;
    for (const DeclaredCall& call : DeclaredInternalCalls())
        EXPECT_TRUE(declaredSet.insert(call.name).second) << "declared twice: " << call.name;

    // The two directions are checked separately, so a failure tells which side lacks the name.
    // Comparing only the sizes would miss one name absent on each side.
    for (const std::string& name : declaredSet)
        EXPECT_TRUE(registeredSet.count(name) != 0) << "declared, not registered: " << name;
    for (const std::string& name : registeredSet)
        EXPECT_TRUE(declaredSet.count(name) != 0) << "registered, not declared: " << name;
}

// Checks the listed classes only: how many internal calls each declares, and that its names are
// registered in the order of their metadata tokens. Adding or removing a binding of a listed class
// means changing its count here.
TEST(BindingTableTest, ClassesBuiltSoFarHaveTheirBindingCountsInDeclarationOrder)
{
    std::map<std::string, std::vector<uint32_t>> tokensByClass;
    std::map<std::string, uint32_t> tokenOfName;
    for (const DeclaredCall& call : DeclaredInternalCalls())
    {
        tokensByClass[call.className].push_back(call.token);
        tokenOfName[call.name] = call.token;
    }
    const std::map<std::string, size_t> expectedCounts = {
        {"OrvexEngine.Object", 10},
        {"OrvexEngine.Component", 14},
        {"OrvexEngine.GameObject", 42},
        {"OrvexEngine.Matrix4x4", 3},
        {"OrvexEngine.TouchScreenKeyboard", 4},
        {"OrvexEngine.iPhoneKeyboard", 1},
        {"OrvexEngine.Quaternion", 7},
        {"OrvexEngine.Time", 7},
        {"OrvexEngine.Random", 4},
        {"OrvexEngine.Input", 13},
        {"OrvexEngine.Application", 45},
        {"OrvexEngine.AsyncOperation", 2},
        {"OrvexEngine.PlayerPrefs", 9},
        {"OrvexEngine.Resources", 1},
        {"OrvexEngine.AssetBundleCreateRequest", 1},
        {"OrvexEngine.OrvexLogWriter", 1},
        {"OrvexEngine.TextAsset", 1},
        {"OrvexEngine.Transform", 31},
        {"OrvexEngine.AnimationCurve", 16},
        {"OrvexEngine.Animation", 10},
        {"OrvexEngine.AnimationEvent", 1},
        {"OrvexEngine.AnimationState", 8},
        {"OrvexEngine.Camera", 17},
        {"OrvexEngine.Renderer", 8},
        {"OrvexEngine.Material", 7},
        {"OrvexEngine.RenderSettings", 2},
        {"OrvexEngine.RenderTexture", 2},
        {"OrvexEngine.Screen", 3},
        {"OrvexEngine.Texture2D", 1},
        {"OrvexEngine.Mesh", 36},
        {"OrvexEngine.MeshFilter", 3},
        {"OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform", 17},
        {"OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard", 4},
        {"OrvexEngine.GUI", 9},
        {"OrvexEngine.GUIClip", 13},
        {"OrvexEngine.GUISettings", 1},
        {"OrvexEngine.GUIStyle", 15},
        {"OrvexEngine.GUIUtility", 16},
        {"OrvexEngine.IDList", 3},
        {"OrvexEngine.Graphics", 1},
        {"OrvexEngine.GUIText", 1},
        {"OrvexEngine.GUITexture", 2},
        {"OrvexEngine.Texture", 2},
        {"OrvexEngine.WWW", 7},
        {"OrvexEngine.BoxCollider", 3},
        {"OrvexEngine.Collider", 3},
        {"OrvexEngine.Joint", 2},
        {"OrvexEngine.MeshCollider", 2},
        {"OrvexEngine.Physics", 2},
        {"OrvexEngine.Rigidbody", 9},
        {"OrvexEngine.SphereCollider", 2},
        {"OrvexEngine.AudioClip", 9},
        {"OrvexEngine.AudioSource", 12},
        {"OrvexEngine.BitStream", 9},
    };
    // Indexing the map gives an empty list for a class that declares nothing, so a missing class
    // is reported as a count of 0 under its name.
    for (const auto& [className, count] : expectedCounts)
        EXPECT_EQ(tokensByClass[className].size(), count) << className;

    // Within each class the registration follows the declarations: the
    // tokens rise in registration order.
    std::map<std::string, uint32_t> lastTokenOfClass;
    for (const std::string& name : CollectScriptBindingNames())
    {
        // Registered names have the form class::method, so the part before the first double colon
        // is the class name used as key in the counts.
        const std::string className = name.substr(0, name.find("::"));
        if (expectedCounts.count(className) == 0)
            continue;
        // A name that is registered but not declared gets token 0 here, which is never greater
        // than the last token, so it fails the next check.
        const uint32_t token = tokenOfName[name];
        // The last token of a class starts at 0, below the token of a real method, so the first
        // name passes. After that tokens 5, 6, 9 pass while 5, 9, 6 fails at 6. Being strict, the
        // check also fails for a name registered twice in a row.
        EXPECT_GT(token, lastTokenOfClass[className]) << name;
        lastTokenOfClass[className] = token;
    }
}

// The state wrappers the animation bindings make are of this class.
TEST(BindingTableTest, ClassTableFindsAnimationState)
{
    MonoClass* state = GetScriptingClassTable().GetClass(kScriptingAnimationState);
    // Ends the test on null, because the name check below reads through the class.
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(mono_class_get_name(state), "AnimationState");
}

// The assembly's types come in the case-insensitive order of their full names
// and the table registers its classes in that order, each in declaration
// order: the tokens rise across the whole table, class boundaries included.
TEST(BindingTableTest, TokensRiseInRegistrationOrderAcrossAllClasses)
{
    std::map<std::string, uint32_t> tokenOfName;
    for (const DeclaredCall& call : DeclaredInternalCalls())
        tokenOfName[call.name] = call.token;

    // One running token for the whole table, where the test above keeps one per class. This
    // catches whole classes registered in the wrong order, which each class's own sequence cannot
    // show.
    uint32_t lastToken = 0;
    std::string lastName = "(start)";
    for (const std::string& name : CollectScriptBindingNames())
    {
        const auto found = tokenOfName.find(name);
        if (found == tokenOfName.end())
            continue; // reported by RegisteredNamesEqualTheAssemblysInternalCalls
        EXPECT_GT(found->second, lastToken) << name << " is registered after " << lastName;
        // Moves on even after a failure, so each name is compared with its direct predecessor.
        // With tokens 3, 9, 4, 5 only the 4 is reported, and the 5 passes against it instead of
        // failing against the 9.
        lastToken = found->second;
        lastName = name;
    }
}
} // namespace
