// Script assets: binding a class, the method map and the method cache with
// its signature rules, and the one-argument invocation of a behaviour's
// methods.
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace
{
// Makes a script and binds it through its stored names, which have to be set before the rebuild
// looks them up. A name that cannot be resolved still gives a script, only an unbound one, so
// callers can test failures with it too.
ObjectHandle<MonoScript> BindScript(const char* className)
{
    ObjectHandle<MonoScript> script = ProduceForTest<MonoScript>();
    script->SetClassNames(className, "", "GameScripts.dll");
    script->RebuildFromStoredNames();
    return script;
}

// The method cache holds the fixed script methods first and the messages behind them in the order
// of their IDs. A message with ID 0 therefore sits at kScriptMethodCount, and one with ID 3 three
// entries later.
int MessageEntry(const MessageIdentifier& message)
{
    return kScriptMethodCount + message.messageID;
}

// Joins the logged messages, each followed by a bar, so one string comparison checks their number,
// order and text. On the way it expects each entry to be a signature error tied to this script; a
// mismatch there fails the test but does not stop the joining.
std::string ScriptErrorsOf(const ScriptLog& log, const MonoScript& script)
{
    std::string text;
    for (const ScriptLogEntry& entry : log.Entries())
    {
        EXPECT_EQ(entry.mode, kLogScriptSignatureError) << entry.message;
        EXPECT_EQ(entry.instanceID, script.GetInstanceID()) << entry.message;
        text += entry.message + "|";
    }
    return text;
}

TEST(MonoScriptTest, AStartThatReturnsAnEnumeratorIsCachedOnlyAsACoroutine)
{
    // The log has to exist before the script is bound, or messages from the binding would be
    // missed.
    ScriptLog log;
    ObjectHandle<MonoScript> script = BindScript("StartCoroutineScript");
    EXPECT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviourDerived);
    // The two entries exclude each other: the plain one stays empty, so the method cannot be taken
    // for an ordinary Start. The cached coroutine still carries the name Start, as there is no
    // separate managed name for it.
    EXPECT_EQ(script->GetCachedMethod(kScriptMethodStart), nullptr);
    ASSERT_NE(script->GetCachedMethod(kScriptMethodCoroutineStart), nullptr);
    EXPECT_STREQ(mono_method_get_name(script->GetCachedMethod(kScriptMethodCoroutineStart)), "Start");
    EXPECT_EQ(ScriptErrorsOf(log, *script), "");
}

TEST(MonoScriptTest, RejectedMethodsLeaveTheirEntryEmptyWithOneScriptError)
{
    struct Case
    {
        const char* className;
        int entry;
        std::string errors;
    };
    // The common tail of the message errors, with the bar that ScriptErrorsOf appends. Cases with
    // another ending spell out their own.
    const std::string ignored = "\nThe message will be ignored.|";
    const Case cases[] = {
        {"UpdateCoroutineScript", kScriptMethodUpdate, "Script error: Update() can not be a coroutine.|"},
        {"HidingUpdateScript", kScriptMethodUpdate, "Script error: Update() can not take parameters.|"},
        {"ColliderCollisionScript", MessageEntry(kOnCollisionEnter),
         "Script error: OnCollisionEnter\nThis message parameter has to be of type: Collision" + ignored},
        {"NetViewTwoScript", kScriptMethodSerializeNetView,
         "Script error: OnSerializeNetworkView.\nThe function parameters have to be of type: BitStream and "
         "NetworkMessageInfo.\nThe function will be ignored.|"},
        {"ObjectParameterScript", MessageEntry(kOnBecameVisible),
         "Script error: OnBecameVisible\nThe message may not have any parameters.\nThe message will be ignored.|"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.className);
        // A new log for each case keeps the errors of one class out of the next comparison.
        ScriptLog log;
        ObjectHandle<MonoScript> script = BindScript(test.className);
        EXPECT_EQ(script->GetCachedMethod(test.entry), nullptr);
        // Equality allows this one error and no other, so the remaining methods of the class must
        // have passed without complaint.
        EXPECT_EQ(ScriptErrorsOf(log, *script), test.errors);
    }
}

TEST(MonoScriptTest, TypedMessageParametersFollowTheMessagesData)
{
    ScriptLog log;
    ObjectHandle<MonoScript> script = BindScript("TypedMessageScript");
    EXPECT_NE(script->GetCachedMethod(MessageEntry(kOnApplicationPause)), nullptr);
    EXPECT_NE(script->GetCachedMethod(MessageEntry(kOnLevelWasLoaded)), nullptr);
    EXPECT_NE(script->GetCachedMethod(MessageEntry(kOnApplicationQuit)), nullptr);
    // Rejection works per method: these two entries stay empty while the three accepted messages
    // of the same class remain cached.
    EXPECT_EQ(script->GetCachedMethod(MessageEntry(kOnJointBreak)), nullptr);
    EXPECT_EQ(script->GetCachedMethod(MessageEntry(kOnApplicationFocus)), nullptr);
    EXPECT_EQ(ScriptErrorsOf(log, *script),
              "Script error: OnApplicationFocus\nThe message must have 0 or 1 parameters.\nThe message will be "
              "ignored.|Script error: OnJointBreak\nThis message parameter has to be of type: \nThe message will be "
              "ignored.|");
}

TEST(MonoScriptTest, AcceptedSignaturesAreCachedWithoutAnError)
{
    struct Case
    {
        const char* className;
        std::vector<int> entries;
    };
    // All of these classes except NetViewOneScript also appear among the rejected cases. A bad
    // method costs a class only that entry, and its other methods stay usable.
    const Case cases[] = {
        // System.Object takes the data of any message.
        {"ObjectParameterScript",
         {MessageEntry(kOnCollisionStay), MessageEntry(kOnJointBreak), MessageEntry(kOnApplicationPause),
          MessageEntry(kOnLevelWasLoaded)}},
        {"ColliderCollisionScript", {MessageEntry(kOnCollisionExit)}},
        {"NetViewOneScript", {kScriptMethodSerializeNetView}},
        {"NetViewTwoScript", {kScriptMethodNetworkInstantiate}},
        // The hidden base Update is not taken instead; Awake of the base is.
        {"HidingUpdateScript", {kScriptMethodAwake}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.className);
        ScriptLog log;
        ObjectHandle<MonoScript> script = BindScript(test.className);
        for (int entry : test.entries)
            EXPECT_NE(script->GetCachedMethod(entry), nullptr) << "entry " << entry;
        // The log need not be empty, because some of these classes have another method that is
        // rejected. Only complaints about OnCollisionStay would be wrong here.
        for (const ScriptLogEntry& entry : log.Entries())
            EXPECT_EQ(entry.message.find("OnCollisionStay"), std::string::npos) << entry.message;
    }
}

TEST(MonoScriptTest, TheMethodMapKeepsTheMostDerivedMethodOfEachName)
{
    ObjectHandle<MonoScript> script = BindScript("HidingUpdateScript");
    MonoMethod* update = script->FindMethod("Update");
    ASSERT_NE(update, nullptr);
    // The single parameter identifies the hiding method of the derived class. Names alone decide,
    // whatever the parameters, and the map keeps this method even though the cache refuses it as
    // an Update.
    EXPECT_EQ(mono_signature_get_param_count(mono_method_signature(update)), 1u);
    EXPECT_NE(script->FindMethod("Awake"), nullptr);
    EXPECT_EQ(script->FindMethod("NoSuchMethod"), nullptr);
}

TEST(MonoScriptTest, TheClassDecidesTheScriptType)
{
    // Here bound means that the script built a method cache. A class that exists but is abstract
    // or derives from neither supported base leaves the cache empty, just like a missing one.
    struct Case
    {
        const char* className;
        int type;
        bool bound;
    };
    const Case cases[] = {
        {"BaseUpdateScript", kScriptTypeMonoBehaviourDerived, true},
        {"DataObjectScript", kScriptTypeScriptableObjectDerived, true},
        {"PlainClassScript", kScriptTypeNotDerived, false},
        {"AbstractScript", kScriptTypeClassIsAbstract, false},
        {"NoSuchScriptClass", kScriptTypeClassNotFound, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.className);
        ObjectHandle<MonoScript> script = BindScript(test.className);
        EXPECT_EQ(script->GetScriptType(), test.type);
        EXPECT_EQ(script->GetMethodCacheSize() != 0, test.bound);
        // The full name is known even for the class that was not found, so it cannot depend on a
        // resolved class. With an empty namespace it equals the class name.
        EXPECT_EQ(script->GetScriptFullClassName(), test.className);
    }
}

TEST(MonoScriptTest, AScriptMadeForAClassIsNamedRegisteredAndBound)
{
    MonoClass* klass = ScriptClass("BaseUpdateScript");
    // The handle takes over the new script and destroys it at the end of the test.
    ObjectHandle<MonoScript> script(CreateMonoScriptForClass(klass));
    ASSERT_NE(script, nullptr);
    EXPECT_LT(script->GetInstanceID(), 0);
    EXPECT_EQ(script->GetScriptClassName(), "BaseUpdateScript");
    EXPECT_EQ(script->GetAssemblyName(), "GameScripts.dll");
    EXPECT_EQ(script->GetPropertiesHash(), 0u);
    EXPECT_EQ(script->GetClass(), klass);
    EXPECT_NE(script->GetCachedMethod(kScriptMethodUpdate), nullptr);
    // This lookup goes through the manager's registry, so it shows that the script was registered
    // and not merely bound.
    EXPECT_EQ(GetMonoManager().FindScriptByClass(klass), script.get());
}

TEST(MonoScriptTest, TheStoredFormFollowsTheTextAssetWithTheNamesAndTheirFlags)
{
    ObjectHandle<MonoScript> script = BindScript("BaseUpdateScript");
    TypeTree tree;
    GenerateTypeTree(*script, tree);
    EXPECT_EQ(tree.m_Type, "MonoScript");
    EXPECT_EQ(tree.m_Version, 4);
    std::vector<std::string> fields;
    // The mask 0x11 keeps two flag bits and ignores the others. The result is printed in decimal:
    // 1 for the low bit alone, 16 for 0x10 alone, and 17 if a field had both.
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name + ":" + child.m_Type + ":" + std::to_string(child.m_MetaFlag & 0x11));
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string:1", "m_Script:string:1", "m_PathName:string:1",
                                                "m_ExecutionOrder:SInt32:16", "m_PropertiesHash:UInt32:16",
                                                "m_ClassName:string:16", "m_Namespace:string:16",
                                                "m_AssemblyName:string:16", "m_IsEditorScript:bool:1"}));

    // The stored form holds names and no class, so the copy has to find its class again. AfterLoad
    // comes after the read because it needs the names that the read fills in.
    ObjectHandle<MonoScript> copy = ProduceForTest<MonoScript>();
    ReadObjectFromBytes(*copy, WriteObjectToBytes(*script));
    copy->AfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(copy->GetClass(), script->GetClass());
    EXPECT_EQ(copy->GetAssemblyName(), "GameScripts.dll");
}

// A behaviour without a game object bound to InvokeProbe.
class InvokeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Script = BindScript("InvokeProbe");
        m_Behaviour = ProduceForTest<MonoBehaviour>();
        // Setting the script is enough to create the managed instance. The assertion below guards
        // that, since a fatal failure in SetUp keeps the test body from running.
        m_Behaviour->SetScript(PPtr<MonoScript>(m_Script.get()));
        ASSERT_NE(m_Behaviour->GetInstance(), nullptr);
    }

    // Calls a method of the behaviour and returns its result as text. A null result becomes
    // "(null)", which keeps it apart from an empty managed string. No exception is expected, even
    // from a call that is refused.
    std::string Invoke(const char* method, MonoObject* argument)
    {
        MonoObject* exception = nullptr;
        MonoObject* result =
            m_Behaviour->InvokeMethodWithArgument(m_Behaviour->FindMethod(method), nullptr, argument, &exception);
        EXPECT_EQ(exception, nullptr);
        return result != nullptr ? StringResult(result) : "(null)";
    }

    // Declared before the behaviour and therefore destroyed after it, as members go in reverse
    // order. One test resets it early to see what the behaviour does without its script.
    ObjectHandle<MonoScript> m_Script;
    ObjectHandle<MonoBehaviour> m_Behaviour;
};

// Boxing copies the value, so the address of the local parameter is enough. T must match the class
// in size: 2.9f goes with the single class, while a plain 2.9 would be a double of which only half
// the bytes would be read.
template <class T> MonoObject* Box(MonoClass* klass, T value)
{
    return mono_value_box(mono_domain_get(), klass, &value);
}

TEST_F(InvokeTest, NumbersAreConvertedToTheParameterType)
{
    struct Case
    {
        const char* method;
        MonoObject* argument;
        const char* expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Fractions are cut towards zero, so -2.9 becomes -2 and not -3. Values outside the int range
    // stop at its ends: 1e10 gives 2147483647 and -1e10 gives -2147483648. NaN gives 0. A plain
    // C++ cast would be undefined for those three. A parameter of type object takes the boxed int
    // as it is.
    const Case cases[] = {
        {"TakeInt", Box(mono_get_single_class(), 2.9f), "int 2"},
        {"TakeInt", Box(mono_get_single_class(), -2.9f), "int -2"},
        {"TakeFloat", Box(mono_get_int32_class(), 3), "float 3"},
        {"TakeFloat", Box(mono_get_double_class(), 0.25), "float 0.25"},
        {"TakeDouble", Box(mono_get_single_class(), 0.5f), "double 0.5"},
        {"TakeDouble", Box(mono_get_int32_class(), -4), "double -4"},
        {"TakeInt", Box(mono_get_double_class(), 1e10), "int 2147483647"},
        {"TakeInt", Box(mono_get_double_class(), -1e10), "int -2147483648"},
        {"TakeInt", Box(mono_get_single_class(), nan), "int 0"},
        {"TakeInt", Box(mono_get_int32_class(), 12), "int 12"},
        {"TakeObject", Box(mono_get_int32_class(), 7), "object 7"},
        // No conversion: the managed dispatcher receives the call.
        {"TakeInt", reinterpret_cast<MonoObject*>(CreateScriptingString("text")), "InvokeMember TakeInt text"},
        // A parameterless method drops the argument.
        {"NoArgs", reinterpret_cast<MonoObject*>(CreateScriptingString("dropped")), "none"},
    };
    ScriptLog log;
    for (const Case& test : cases)
        EXPECT_EQ(Invoke(test.method, test.argument), test.expected) << test.method;
    // Going through the managed dispatcher or dropping an argument is normal operation and must
    // not be logged as an error.
    EXPECT_EQ(log.ErrorCount(), 0);
}

TEST_F(InvokeTest, AnArgumentCountThatDoesNotFitLogsBothLinesAndCallsNothing)
{
    struct Case
    {
        const char* method;
        MonoObject* argument;
        const char* expected;
    };
    // A null argument means that no argument was given, not that null is passed. So TakeInt is
    // reported as called with no parameters, while the boxed 1 counts as one parameter against the
    // two of TakeTwo.
    const Case cases[] = {
        {"TakeTwo", Box(mono_get_int32_class(), 1),
         "Failed to call function TakeTwo of class InvokeProbe\nCalling function TakeTwo with 1 parameter but the "
         "function requires 2."},
        {"TakeInt", nullptr,
         "Failed to call function TakeInt of class InvokeProbe\nCalling function TakeInt with no parameters but the "
         "function requires 1."},
    };
    for (const Case& test : cases)
    {
        ScriptLog log;
        EXPECT_EQ(Invoke(test.method, test.argument), "(null)");
        // Exactly one entry is required before it is indexed, and both lines of the report are in
        // that entry.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, test.expected);
        EXPECT_EQ(log.Entries()[0].instanceID, m_Behaviour->GetInstanceID());
    }
    // The null result alone would not prove that the body was skipped, so the managed class is
    // asked whether TakeTwo ran.
    EXPECT_FALSE(UnboxBoolean(CallScript("InvokeProbe", "WasTwoCalled")));
}

TEST_F(InvokeTest, ARebuildWithAnotherClassLeavesTheBehaviourUnboundUntilItsInstanceIsRebuilt)
{
    // Binding the script to another class releases the instance of the behaviour that uses it. An
    // object of the old class would not fit the new methods, and lookups on the behaviour find
    // nothing until it is rebuilt.
    m_Script->Rebuild(ScriptClass("BaseUpdateScript"));
    EXPECT_EQ(m_Behaviour->GetInstance(), nullptr);
    EXPECT_EQ(m_Behaviour->FindMethod("TakeInt"), nullptr);
    // Given null, the rebuild creates a fresh instance of the class the script has now.
    m_Behaviour->RebuildMonoInstance(nullptr);
    ASSERT_NE(m_Behaviour->GetInstance(), nullptr);
    EXPECT_EQ(m_Behaviour->GetClass(), ScriptClass("BaseUpdateScript"));
    EXPECT_NE(m_Behaviour->GetCachedMethod(kScriptMethodUpdate), nullptr);
}

TEST_F(InvokeTest, TheBehavioursOwnFieldsRoundTripAndTheReadBindsTheScript)
{
    // The name is part of the stored size. Five to eight characters all give 32 bytes in total,
    // because 4 + 5 and 4 + 8 both align to 12.
    m_Behaviour->SetName("Probe");
    const std::vector<unsigned char> bytes = WriteObjectToBytes(*m_Behaviour);
    // Game-object reference (8), enabled flag and alignment (4), script
    // reference (8), name (4 + 5, aligned to 12).
    EXPECT_EQ(bytes.size(), 32u);

    ObjectHandle<MonoBehaviour> copy = ProduceForTest<MonoBehaviour>();
    // Unlike the script asset, the behaviour needs no AfterLoad here: the read alone resolves the
    // script reference and creates an instance.
    ReadObjectFromBytes(*copy, bytes);
    EXPECT_EQ(copy->GetScript(), m_Behaviour->GetScript());
    EXPECT_STREQ(copy->GetName(), "Probe");
    ASSERT_NE(copy->GetInstance(), nullptr);
    // The copy must have a managed object of its own, not share the one of the original.
    EXPECT_NE(copy->GetInstance(), m_Behaviour->GetInstance());
    EXPECT_EQ(WriteObjectToBytes(*copy), bytes);

    TypeTree tree;
    GenerateTypeTree(*m_Behaviour, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "MonoBehaviour");
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(fields, (std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8",
                                                "m_Script:PPtr<MonoScript>", "m_Name:string"}));
}

TEST_F(InvokeTest, DestroyingTheScriptReleasesTheBehavioursInstance)
{
    // The raw pointer is taken first, because the behaviour no longer gives out its instance once
    // the script is gone.
    MonoObject* instance = m_Behaviour->GetInstance();
    m_Script.reset();
    EXPECT_EQ(m_Behaviour->GetInstance(), nullptr);
    EXPECT_EQ(m_Behaviour->GetCachedScriptingObject(), nullptr);
    // The managed object outlives its link to the native one. Its ID and native pointer are
    // cleared, so managed code that still holds it does not reach the behaviour through it.
    EXPECT_EQ(ScriptingObjectGetInstanceID(instance), 0);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(instance), nullptr);
}
} // namespace
