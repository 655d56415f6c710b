// The engine assembly checked complete: every binding that
// BindingTables/binding-names.txt lists is registered and declared, every
// class at the count binding-classes.txt gives, every managed type of the
// script interface present with its kind, and every class-table entry the
// bindings and the engine assembly use resolved.
//
// The binding names and the class counts are not typed here: they are read
// from the two files that tools/extract-binding-tables.py writes from a
// Markdown text of binding tables (see its usage). What later work still
// owes is listed below, each entry with the open issue that builds it; that
// issue removes its entries when it lands, and an entry whose work has
// landed fails until it is gone.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Tests/Mono/EngineApi/EngineApiTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/image.h>

namespace
{
// Binding classes not registered yet, with the open issue that registers
// them.
const std::map<std::string, int> kOwedBindingClasses = {
};

// Managed types not declared yet, with the open issue that declares them.
const std::map<std::string, int> kOwedTypes = {
};

// The networking area's bindings: binding-names.txt does not list them, so
// they are listed here and the guard still fails on any other name it does
// not know.
const std::set<std::string> kNetworkingBindings = {
    "OrvexEngine.BitStream::get_isReading", "OrvexEngine.BitStream::get_isWriting",
    "OrvexEngine.BitStream::Serializeb",    "OrvexEngine.BitStream::Serializec",
    "OrvexEngine.BitStream::Serializei",    "OrvexEngine.BitStream::Serializef",
    "OrvexEngine.BitStream::Serializev",    "OrvexEngine.BitStream::Serializeq",
    "OrvexEngine.BitStream::Serializen",
};

// Bindings the engine adds to the classes of the tables: the class list's
// counts leave them out, binding-names.txt does not list them.
const std::set<std::string> kAddedBindings = {
    // The byte count of a finished download, without the copy bytes makes.
    "OrvexEngine.WWW::get_size",
};

// Class-table entries that do not resolve yet, with the open issue that
// declares what they look up.
const std::map<ScriptingClassIndex, int> kOwedClassTableEntries = {
};

std::string TablesFolder()
{
    return TestsSourceFolder() + "/Mono/EngineApi/BindingTables";
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream file(path);
    EXPECT_TRUE(file.good()) << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

std::string ClassOf(const std::string& name)
{
    return name.substr(0, name.find("::"));
}

struct ClassList
{
    // Class -> count, and the two figures of the "total" line.
    std::map<std::string, size_t> counts;
    size_t total = 0;
    size_t classes = 0;
};

ClassList ReadClassList(const std::string& folder)
{
    ClassList list;
    for (const std::string& line : ReadLines(folder + "/binding-classes.txt"))
    {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "total")
            fields >> list.total >> list.classes;
        else
            fields >> list.counts[first];
    }
    return list;
}

// What each kind of row finds missing, one line per name, for a failure.
std::string Listed(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += "\n  " + name;
    return text;
}

TEST(BindingCompletenessTest, TheNameListAndTheClassListAgreeClassByClassAndInTotal)
{
    const std::vector<std::string> names = ReadLines(TablesFolder() + "/binding-names.txt");
    const ClassList list = ReadClassList(TablesFolder());
    std::map<std::string, size_t> namesPerClass;
    std::set<std::string> unique;
    for (const std::string& name : names)
    {
        EXPECT_TRUE(unique.insert(name).second) << "listed twice: " << name;
        ++namesPerClass[ClassOf(name)];
    }
    EXPECT_EQ(namesPerClass, list.counts);
    size_t sum = 0;
    for (const auto& [className, count] : list.counts)
        sum += count;
    EXPECT_EQ(sum, list.total);
    EXPECT_EQ(names.size(), list.total);
    EXPECT_EQ(list.counts.size(), list.classes);
    EXPECT_EQ(list.total, 475u);
    EXPECT_EQ(list.classes, 61u);
}

TEST(BindingCompletenessTest, EveryClassOfTheListIsDeclaredWithItsCount)
{
    std::map<std::string, size_t> declared;
    for (const DeclaredCall& call : DeclaredInternalCalls())
        if (kAddedBindings.count(call.name) == 0)
            ++declared[call.className];
    const ClassList list = ReadClassList(TablesFolder());
    for (const auto& [className, count] : list.counts)
    {
        const auto owed = kOwedBindingClasses.find(className);
        if (owed == kOwedBindingClasses.end())
            EXPECT_EQ(declared[className], count) << className;
        else
            EXPECT_EQ(declared[className], 0u)
                << className << " is declared now: remove it from the owed list (issue " << owed->second << ")";
    }
    std::map<std::string, size_t> networking;
    for (const std::string& name : kNetworkingBindings)
        ++networking[ClassOf(name)];
    for (const auto& [className, count] : declared)
    {
        if (networking.count(className) != 0)
            EXPECT_EQ(count, networking[className]) << className;
        else
            EXPECT_EQ(list.counts.count(className), 1u) << className << " declares " << count << " internal calls";
    }
    for (const auto& [className, issue] : kOwedBindingClasses)
        EXPECT_EQ(list.counts.count(className), 1u) << className << " (issue " << issue << ") is not in the list";
}

TEST(BindingCompletenessTest, RegisteredNamesEqualTheTableNames)
{
    std::set<std::string> listed;
    for (const std::string& name : ReadLines(TablesFolder() + "/binding-names.txt"))
        listed.insert(name);
    const std::vector<std::string> registered = CollectScriptBindingNames();
    const std::set<std::string> registeredSet(registered.begin(), registered.end());
    std::vector<std::string> missing, extra;
    for (const std::string& name : listed)
        if (registeredSet.count(name) == 0 && kOwedBindingClasses.count(ClassOf(name)) == 0)
            missing.push_back(name);
    for (const std::string& name : registeredSet)
        if (listed.count(name) == 0 && kNetworkingBindings.count(name) == 0 && kAddedBindings.count(name) == 0)
            extra.push_back(name);
    EXPECT_TRUE(missing.empty()) << "listed, not registered:" << Listed(missing);
    EXPECT_TRUE(extra.empty()) << "registered, not listed:" << Listed(extra);
}

// The script's own test: a few rows written for it.
TEST(BindingCompletenessTest, TheTableScriptReadsNamesAndClassCounts)
{
    const std::filesystem::path folder = MakeTemporaryFolder("binding-tables");
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder / "text.md") << "# Bindings\n\n"
                                         "The 5 bindings belong to 3 managed classes of namespace `OrvexEngine` "
                                         "(count of bindings, where): Mesh (2, a), Screen (1, b), "
                                         "SocialPlatforms.GameCenter.GcLeaderboard (2, c).\n\n"
                                         "| Binding | Managed arguments -> result | What it does |\n"
                                         "|---|---|---|\n"
                                         "| `OrvexEngine.Mesh::get_vertices` / `get_normals` | -> Vector3[] | x |\n"
                                         "| `OrvexEngine.Screen::get_width` (static) | -> int | y |\n"
                                         "| `OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::.ctor` | () | z |\n"
                                         "| `OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose` | () | w |\n"
                                         "\n"
                                         "| Operation | behaviour |\n"
                                         "|---|---|\n"
                                         "| `OrvexEngine.Mesh::Clear` | not a binding table |\n";
    const std::string command = "python3 '" + TestsSourceFolder() + "/../tools/extract-binding-tables.py' '" +
                                (folder / "text.md").string() + "' '" + folder.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadLines((folder / "binding-names.txt").string()),
              (std::vector<std::string>{"OrvexEngine.Mesh::get_vertices", "OrvexEngine.Mesh::get_normals",
                                        "OrvexEngine.Screen::get_width",
                                        "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::.ctor",
                                        "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose"}));
    EXPECT_EQ(ReadLines((folder / "binding-classes.txt").string()),
              (std::vector<std::string>{"OrvexEngine.Mesh 2", "OrvexEngine.Screen 1",
                                        "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard 2", "total 5 3"}));
}

enum class Kind
{
    kClass,
    kValueType,
    kEnumeration,
    kInterface,
    kDelegate,
};

const char* KindName(Kind kind)
{
    switch (kind)
    {
    case Kind::kClass:
        return "class";
    case Kind::kValueType:
        return "value type";
    case Kind::kEnumeration:
        return "enumeration";
    case Kind::kInterface:
        return "interface";
    case Kind::kDelegate:
        return "delegate";
    }
    return "?";
}

Kind KindOf(MonoClass* klass)
{
    if (mono_class_is_enum(klass))
        return Kind::kEnumeration;
    if (mono_class_is_valuetype(klass))
        return Kind::kValueType;
    if ((mono_class_get_flags(klass) & 0x20) != 0) // interface semantics
        return Kind::kInterface;
    for (MonoClass* base = mono_class_get_parent(klass); base != nullptr; base = mono_class_get_parent(base))
        if (std::string(mono_class_get_namespace(base)) == "System" &&
            std::string(mono_class_get_name(base)) == "MulticastDelegate")
            return Kind::kDelegate;
    return Kind::kClass;
}

struct TypeRow
{
    // Namespace and name; a nested type names its declaring type.
    const char* nameSpace;
    const char* name;
    Kind kind;
    const char* declaringType = nullptr;
};

MonoClass* FindType(MonoImage* image, const TypeRow& row)
{
    if (row.declaringType == nullptr)
        return mono_class_from_name(image, row.nameSpace, row.name);
    MonoClass* outer = mono_class_from_name(image, row.nameSpace, row.declaringType);
    if (outer == nullptr)
        return nullptr;
    void* iterator = nullptr;
    while (MonoClass* nested = mono_class_get_nested_types(outer, &iterator))
        if (std::string(mono_class_get_name(nested)) == row.name)
            return nested;
    return nullptr;
}

TEST(ManagedTypeCompletenessTest, EveryTypeOfTheScriptInterfaceIsDeclaredWithItsKind)
{
    constexpr const char* E = "OrvexEngine";
    constexpr const char* S = "OrvexEngine.SocialPlatforms";
    constexpr const char* G = "OrvexEngine.SocialPlatforms.GameCenter";
    const Kind C = Kind::kClass, V = Kind::kValueType, N = Kind::kEnumeration, I = Kind::kInterface,
               D = Kind::kDelegate;
    const std::vector<TypeRow> rows = {
        // Objects, components, coroutines, collisions and the attributes the
        // engine reads: ComponentDependencyAttribute names a component a
        // script needs, EditModeMarkerAttribute marks a script that also runs
        // outside play (each takes one value).
        {E, "Object", C}, {E, "Component", C}, {E, "Behaviour", C}, {E, "MonoBehaviour", C}, {E, "GameObject", C},
        {E, "ScriptableObject", C}, {E, "Coroutine", C}, {E, "Collision", C}, {E, "ContactPoint", V},
        {E, "SetupCoroutine", C}, {E, "AttributeHelperEngine", C}, {E, "ComponentDependencyAttribute", C},
        {E, "EditModeMarkerAttribute", C},
        // Maths, colours and geometry records.
        {E, "ScalarMath", C}, {E, "Color", V}, {E, "Color32", V}, {E, "Bounds", V}, {E, "Rect", V},
        {E, "EdgeOffsets", C}, {E, "RayLine", V}, {E, "RaycastHit", V}, {E, "BoneWeight", V}, {E, "Resolution", V},
        {E, "Quaternion", V}, {E, "Matrix4x4", V}, {E, "Vector2", V}, {E, "Vector3", V}, {E, "Vector4", V},
        // Animation.
        {E, "Animation", C}, {E, "AnimationStateEnumerator", C}, {E, "AnimationState", C}, {E, "AnimationCurve", C},
        {E, "Keyframe", V}, {E, "AnimationEvent", C},
        // Physics.
        {E, "Physics", C}, {E, "Collider", C}, {E, "BoxCollider", C}, {E, "SphereCollider", C}, {E, "Rigidbody", C},
        {E, "LayerMask", V},
        // Input, application, logging, preferences, random numbers.
        {E, "Input", C}, {E, "Event", C}, {E, "iPhoneKeyboard", C}, {E, "Application", C}, {E, "Debug", C},
        {E, "PlayerPrefs", C}, {E, "PreferencesException", C}, {E, "Random", C}, {E, "AsyncOperation", C},
        // Rendering, audio and particle wrappers.
        {E, "Camera", C}, {E, "Mesh", C}, {E, "Material", C}, {E, "LineRenderer", C}, {E, "RenderSettings", C},
        {E, "RenderTexture", C}, {E, "AudioClip", C}, {E, "AudioSource", C}, {E, "ParticleEmitter", C},
        {E, "ParticleSystem", C},
        // The GUI: sliders, drawing, groups, windows.
        {E, "SliderDriver", V}, {E, "SliderDragState", C}, {E, "GUI", C}, {E, "TextureDrawArgs", V},
        {E, "Graphics", C}, {E, "ScrollViewRecord", C}, {E, "WindowCallback", D}, {E, "WindowEntry", C},
        {E, "WindowTable", C}, {E, "WindowDragRecord", C},
        // Text editing, the GUI pass and focus.
        {E, "TextFieldEditor", C}, {E, "EditOperation", N}, {E, "GUIUtility", C}, {E, "GUIClip", C},
        {E, "IDList", C}, {E, "NamedControl", C}, {E, "IFocusNotifiable", I},
        // Automatic layout.
        {E, "GUILayoutConstraint", C}, {E, "GUILayoutConstraintKind", N}, {E, "GUILayoutElement", C},
        {E, "GUILayoutContainer", C}, {E, "GUIScrollContainer", C}, {E, "GUIWrappedTextElement", C},
        {E, "GUILayoutCache", C}, {E, "GUILayoutUtility", C}, {E, "GUIAutoLayout", C},
        // Content, styles, skins, GUI elements and fonts.
        {E, "GUIDisplayContent", C}, {E, "GUIStyleLook", C}, {E, "GUIStyle", C}, {E, "GUISkin", C},
        {E, "SkinChangedHandler", D}, {E, "GUISettings", C}, {E, "GUITexture", C}, {E, "Font", C},
        // The transform; its child enumerator is nested in it.
        {E, "Transform", C}, {E, "TransformSpace", N}, {E, "TransformChildEnumerator", C, "Transform"},
        // Time, touches, the keyboard, textures, text assets, waits and the
        // result-type rule attribute.
        {E, "Time", C}, {E, "Touch", V}, {E, "KeyboardOpenArguments", V}, {E, "TouchScreenKeyboard", C},
        {E, "Texture", C}, {E, "Texture2D", C}, {E, "TextAsset", C}, {E, "NativeRecordReference", C},
        {E, "CoroutineWaitBase", C}, {E, "WaitForSeconds", C}, {E, "WaitForFixedUpdate", C},
        {E, "WaitForEndOfFrame", C}, {E, "ResultTypeRuleAttribute", C},
        // Web requests, stack traces, logging, the engine's exception, the
        // local clock.
        {E, "WWW", C}, {E, "WebForm", C}, {E, "WebTranscoder", C}, {E, "StackTraceUtility", C},
        {E, "OrvexLogWriter", C}, {E, "OrvexException", C}, {E, "LocalClock", C},
        // The social facade and the platform-neutral social data.
        {E, "SocialFacade", C}, {S, "ActivePlatformHolder", C}, {S, "Range", V}, {S, "UserProfile", C},
        {S, "LocalUser", C}, {S, "Achievement", C}, {S, "AchievementDescription", C}, {S, "Score", C},
        {S, "Leaderboard", C},
        // Game Center.
        {G, "GameCenterPlatform", C}, {G, "GcLeaderboard", C}, {G, "GcAchievementData", V},
        {G, "GcAchievementDescriptionData", V}, {G, "GcScoreData", V}, {G, "GcUserProfileData", V},
    };
    MonoImage* image = GetMonoManager().GetImage(0);
    ASSERT_NE(image, nullptr);
    std::vector<std::string> missing;
    for (const TypeRow& row : rows)
    {
        const std::string fullName = std::string(row.nameSpace) + "." + row.name;
        MonoClass* klass = FindType(image, row);
        const auto owed = kOwedTypes.find(fullName);
        if (owed != kOwedTypes.end())
        {
            EXPECT_EQ(klass, nullptr) << fullName << " is declared now: remove it from the owed list (issue "
                                      << owed->second << ")";
            continue;
        }
        if (klass == nullptr)
        {
            missing.push_back(fullName);
            continue;
        }
        EXPECT_STREQ(KindName(KindOf(klass)), KindName(row.kind)) << fullName;
    }
    EXPECT_TRUE(missing.empty()) << "not declared:" << Listed(missing);
    // Exceptions and the one-value attributes are classes of their own kind.
    MonoClass* exception = mono_class_from_name(image, E, "OrvexException");
    ASSERT_NE(exception, nullptr);
    EXPECT_TRUE(mono_class_is_subclass_of(exception, mono_get_exception_class(), false));
}

// The GUI pass's unwinding exception has no name of its own in the script
// interface: the GUI core declares it as GUIExitException.
TEST(ManagedTypeCompletenessTest, TheGUIExitExceptionIsAnException)
{
    MonoClass* klass = mono_class_from_name(GetMonoManager().GetImage(0), "OrvexEngine", "GUIExitException");
    ASSERT_NE(klass, nullptr);
    EXPECT_TRUE(mono_class_is_subclass_of(klass, mono_get_exception_class(), false));
}

TEST(ClassTableCompletenessTest, EveryEntryTheBindingsAndTheAssemblyUseResolves)
{
    // All but GUILayoutUtility.ClearCachedLayouts, which is looked up only
    // when present and which the layout code does not declare.
    const ScriptingClassIndex used[] = {
        kScriptingRaycastHit,
        kScriptingAnimationState,
        kScriptingCamera,
        kScriptingInt32,
        kScriptingByte,
        kScriptingCoroutine,
        kScriptingCollision,
        kScriptingContactPoint,
        kScriptingKeyframe,
        kScriptingInvokeMember,
        kScriptingInvokeStatic,
        kScriptingGetRequiredComponents,
        kScriptingCheckIsEditorScript,
        kScriptingExtractStackTrace,
        kScriptingExtractStringFromExceptionInternal,
        kScriptingPostprocessStacktrace,
        kScriptingCallLogCallback,
        kScriptingAsyncOperation,
        kScriptingEventAgain,
        kScriptingSetBeginGUIArguments,
        kScriptingBeginGUI,
        kScriptingEndGUI,
        kScriptingBeginTabControlSearch,
        kScriptingEndTabControlSearch,
        kScriptingInternalGetKeyboardControl,
        kScriptingInternalSetKeyboardControl,
        kScriptingBeginWindows,
        kScriptingEndWindows,
        kScriptingGameCenterPlatform,
        kScriptingGcScoreData,
        kScriptingGcAchievementData,
        kScriptingGcAchievementDescriptionData,
        kScriptingGcUserProfileData,
        kScriptingBitStream,
        kScriptingNetworkPlayer,
        kScriptingNetworkViewID,
        kScriptingNetworkMessageInfo,
    };
    const ScriptingClassTable& table = GetScriptingClassTable();
    for (ScriptingClassIndex index : used)
    {
        const auto owed = kOwedClassTableEntries.find(index);
        if (owed == kOwedClassTableEntries.end())
            EXPECT_NE(table.entries[index], nullptr) << "class table entry " << int(index);
        else
            EXPECT_EQ(table.entries[index], nullptr) << "class table entry " << int(index)
                                                     << " resolves now: remove it from the owed list (issue "
                                                     << owed->second << ")";
    }
    for (const ScriptLogEntry& entry : EngineApiLoadLog())
        EXPECT_EQ(entry.message.find("couldn't be found"), std::string::npos) << entry.message;
}
} // namespace
