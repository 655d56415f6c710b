/*
 * Checks how messages are declared, numbered and delivered through per-class handler tables. Each
 * MessageIdentifier enters itself in a global list; InitializeMessageIdentifiers picks one
 * declaration per name and hands out the IDs. A test then fills the tables, which are indexed by
 * class ID, and passes them to Initialize, which works out the class and message pairs that
 * HasMessageCallback, WillHandle and HandleMessage go by. The fake handlers write each call into
 * one static list, which the tests read back in call order. The last test checks the MessageData
 * value type by itself.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// One row of the expected built-in declarations, compared field by field with the live identifier
// it points to.
struct ExpectedMessage
{
    const MessageIdentifier* identifier;
    const char* name;
    // A bit mask. Bit 1 opens the message to a generic handler, so 5 (4 + 1) does as well; the one
    // row with 2 is the notification.
    int options;
    // 0 means no parameter, 100000 an int and 100001 a bool. A class ID stands for a pointer to an
    // object of that class, as the 2 of OnDidAddComponent does for a component.
    int parameterType;
    const char* scriptParameterClass;
    // -1: a notification, numbered by the notification manager.
    int messageID;
};

// Rows follow the declaration order, which is compared by index, while the IDs follow the sorted
// names: ForceRecreateCollider is 0 and ShiftLightmapIndex is 38. OnDestroyedComponent would sort
// between OnControllerColliderHit (10) and OnDidAddComponent (11), but as a notification it uses
// up no number. A new row therefore shifts the ID of each name sorted after it.
const ExpectedMessage kBuiltInMessages[] = {
    {&kOnTriggerEnter, "OnTriggerEnter", 1, 56, nullptr, 33},
    {&kOnTriggerExit, "OnTriggerExit", 1, 56, nullptr, 34},
    {&kOnTriggerStay, "OnTriggerStay", 1, 56, nullptr, 35},
    {&kOnCollisionEnter, "OnCollisionEnter", 1, 100004, nullptr, 6},
    {&kOnCollisionExit, "OnCollisionExit", 1, 100004, nullptr, 7},
    {&kOnCollisionStay, "OnCollisionStay", 1, 100004, nullptr, 8},
    {&kOnJointBreak, "OnJointBreak", 1, 100002, nullptr, 20},
    {&kOnTransformChanged, "OnTransformChanged", 0, 100000, nullptr, 32},
    {&kOnParticleCollision, "OnParticleCollision", 1, 1, nullptr, 24},
    {&kOnDidModifyMeshValidity, "OnDidModifyMeshValidity", 0, 0, nullptr, 15},
    {&kOnDidModifyMeshDelete, "OnDidModifyMeshDelete", 0, 0, nullptr, 14},
    {&kOnDidModifyMeshBounds, "OnDidModifyMeshBounds", 0, 0, nullptr, 13},
    {&kOnDidModifyMesh, "OnDidModifyMesh", 0, 0, nullptr, 12},
    {&kOnLayersChanged, "OnLayersChanged", 0, 0, nullptr, 21},
    {&kOnDestroyedComponent, "OnDestroyedComponent", 2, 0, nullptr, -1},
    {&kOnDidAddComponent, "OnDidAddComponent", 0, 2, nullptr, 11},
    {&kOnBecameVisible, "OnBecameVisible", 1, 0, nullptr, 5},
    {&kOnBecameInvisible, "OnBecameInvisible", 1, 0, nullptr, 4},
    {&kOnWillRenderObject, "OnWillRenderObject", 5, 0, nullptr, 36},
    {&kOnPreCull, "OnPreCull", 5, 0, nullptr, 28},
    {&kOnPostRender, "OnPostRender", 5, 0, nullptr, 27},
    {&kOnPreRender, "OnPreRender", 5, 0, nullptr, 29},
    {&kOnControllerColliderHit, "OnControllerColliderHit", 1, 100003, nullptr, 10},
    {&kForceRecreateCollider, "ForceRecreateCollider", 0, 0, nullptr, 0},
    {&kShiftLightmapIndex, "ShiftLightmapIndex", 1, 100000, nullptr, 38},
    {&kOnServerInitialized, "OnServerInitialized", 1, 100000, "NetworkPlayer", 30},
    {&kOnPlayerConnected, "OnPlayerConnected", 1, 100000, "NetworkPlayer", 25},
    {&kOnConnectedToServer, "OnConnectedToServer", 1, 0, nullptr, 9},
    {&kOnPlayerDisconnected, "OnPlayerDisconnected", 1, 100000, "NetworkPlayer", 26},
    {&kOnDisconnectedFromServer, "OnDisconnectedFromServer", 1, 100000, "NetworkDisconnection", 17},
    {&kOnFailedToConnect, "OnFailedToConnect", 1, 100000, "NetworkConnectionError", 18},
    {&kOnFailedToConnectToMasterServer, "OnFailedToConnectToMasterServer", 1, 100000, "NetworkConnectionError", 19},
    {&kOnDisconnectedFromMasterServer, "OnDisconnectedFromMasterServer", 1, 100000, "NetworkDisconnection", 16},
    {&kOnMasterServerEvent, "OnMasterServerEvent", 1, 100000, "MasterServerEvent", 23},
    {&kOnLevelWasLoaded, "OnLevelWasLoaded", 1, 100000, nullptr, 22},
    {&kOnApplicationPause, "OnApplicationPause", 1, 100001, nullptr, 2},
    {&kOnApplicationFocus, "OnApplicationFocus", 1, 100001, nullptr, 1},
    {&kOnApplicationQuit, "OnApplicationQuit", 1, 0, nullptr, 3},
    {&kOnTerrainChanged, "OnTerrainChanged", 1, 100000, "TerrainChangedFlags", 31},
    {&kSetLightmapIndex, "SetLightmapIndex", 1, 100000, nullptr, 37},
};

// Compares the characters, not the addresses. strcmp must not be given null, so when either side
// is null the two are the same only if both are.
bool SameText(const char* a, const char* b)
{
    return (a == nullptr || b == nullptr) ? a == b : std::strcmp(a, b) == 0;
}

class MessageHandlerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }

    void SetUp() override
    {
        // Runs before each test because the IDs depend on the identifiers that are declared at
        // that moment, and some tests declare further ones.
        m_Handler.InitializeMessageIdentifiers();
        // One empty table per possible class ID, so that a class ID can be used directly as the
        // index.
        m_Tables.resize(kMaximumClassID);
        // The list is static and would otherwise still hold the calls of the test before.
        s_Calls.clear();
    }

    // One recorded handler call, in the order in which the handlers ran.
    struct Call
    {
        const char* handler;
        Object* receiver;
        int messageID;
        // The type is copied out during the call, since the list keeps no reference to the message
        // data.
        int dataType;
    };
    // Static like its callers: the handlers are registered as plain function pointers, so they
    // have no fixture instance to write to and share the static list instead.
    static void Record(const char* handler, Object* receiver, int messageID, const MessageData& data)
    {
        s_Calls.push_back(Call{handler, receiver, messageID, data.type});
    }
    static void HandlerA(Object* receiver, int messageID, MessageData& data) { Record("A", receiver, messageID, data); }
    static void HandlerB(Object* receiver, int messageID, MessageData& data) { Record("B", receiver, messageID, data); }
    static void Generic(Object* receiver, int messageID, MessageData& data)
    {
        Record("generic", receiver, messageID, data);
    }
    // Records that it was asked and gives the answer the test has set, so a test can tell a
    // refusal from a check that was never consulted.
    static bool Check(Object* receiver, int messageID, MessageData& data)
    {
        Record("check", receiver, messageID, data);
        return s_CheckAnswer;
    }

    MessageHandler m_Handler;
    std::vector<MessageHandlerTable> m_Tables;
    static inline std::vector<Call> s_Calls;
    // SetUp does not reset this, so a test that sets it to false has to set it back to true.
    static inline bool s_CheckAnswer = true;
};

TEST_F(MessageHandlerTest, BuiltInMessagesAreDeclaredAndNumberedInNameOrder)
{
    ASSERT_EQ(std::size(kBuiltInMessages), 40u);
    // One less than the 40 declarations, because the notification gets no number here.
    EXPECT_EQ(m_Handler.GetMessageCount(), 39);
    for (const ExpectedMessage& expected : kBuiltInMessages)
    {
        SCOPED_TRACE(expected.name);
        const MessageIdentifier& identifier = *expected.identifier;
        EXPECT_STREQ(identifier.name, expected.name);
        EXPECT_EQ(identifier.options, expected.options);
        EXPECT_EQ(identifier.parameterType, expected.parameterType);
        EXPECT_TRUE(SameText(identifier.scriptParameterClass, expected.scriptParameterClass));
        EXPECT_EQ(m_Handler.MessageNameToID(expected.name), expected.messageID);
        // A notification has -1 here, which is no index for the lookups by ID below.
        if (expected.messageID < 0)
            continue;
        EXPECT_EQ(identifier.messageID, expected.messageID);
        EXPECT_STREQ(m_Handler.GetMessageName(expected.messageID), expected.name);
        EXPECT_EQ(m_Handler.GetMessageParameterType(expected.messageID), expected.parameterType);
        EXPECT_EQ(m_Handler.MessageIDToMessageIdentifier(expected.messageID).messageID, expected.messageID);
    }
    // The declaration list holds the built-ins in declaration order.
    const std::vector<MessageIdentifier*>& declared = MessageIdentifier::GetRegisteredMessages();
    // Further identifiers may be declared after the built-ins, so the size is only a lower bound
    // and just the first 40 are compared.
    ASSERT_GE(declared.size(), 40u);
    for (size_t index = 0; index < 40; ++index)
        EXPECT_EQ(declared[index], kBuiltInMessages[index].identifier);
}

TEST_F(MessageHandlerTest, ConflictingRedeclarationsAreLoggedAndTheFirstStays)
{
    LogCapture log;
    // Each of these three differs from the built-in of its name in one respect only: the parameter
    // type, the options, then the script class.
    MessageIdentifier otherParameter("OnTransformChanged", 0, kBoolParameter);
    MessageIdentifier otherOptions("OnLayersChanged", kSendToScripts, kNoParameter);
    MessageIdentifier otherScriptClass("OnPlayerConnected", kSendToScripts, kIntParameter, "NetworkViewID");
    // The same script class text at another address is no conflict.
    static const char sameClassText[] = "NetworkPlayer";
    // The array has its own address, so comparing the class names by pointer would report a
    // conflict here.
    MessageIdentifier sameAgain("OnServerInitialized", kSendToScripts, kIntParameter, sameClassText);

    MessageIdentifierSet selected = SelectMessageIdentifiers(false);
    // The redeclarations share names with built-ins and so add nothing to the 39.
    EXPECT_EQ(selected.size(), 39u);
    // The set compares by name: looking up the new declaration finds the element of the same name,
    // which is the built-in with its int parameter.
    EXPECT_EQ(selected.count(&otherParameter), 1u);
    EXPECT_EQ((*selected.find(&otherParameter))->parameterType, kIntParameter);

    const std::string definitions = ". The parameter of one message has to be the same across all definitions of that "
                                    "message.";
    EXPECT_EQ(log.Count("There are conflicting definitions of the message: OnTransformChanged" + definitions), 1);
    EXPECT_EQ(log.Count("There are conflicting definitions of the message: OnPlayerConnected" + definitions), 1);
    EXPECT_EQ(log.Count("There are conflicting options of the message: OnLayersChanged"), 1);
    // Three entries in all, so the matching redeclaration of OnServerInitialized logged nothing.
    EXPECT_EQ(log.Entries().size(), 3u);
    for (const LoggedEntry& entry : log.Entries())
        EXPECT_EQ(entry.mode, 0x1);

    // Repeated declarations share the ID of their name.
    m_Handler.InitializeMessageIdentifiers();
    // The ID is written into each declaration of a name, not just into the selected one, so code
    // may send through whichever declaration it has.
    EXPECT_EQ(sameAgain.messageID, kOnServerInitialized.messageID);
    EXPECT_EQ(otherParameter.messageID, kOnTransformChanged.messageID);
}

TEST_F(MessageHandlerTest, NotificationsAreSelectedApart)
{
    // The argument chooses between the two kinds: true gives the notifications, false the 39
    // numbered messages.
    MessageIdentifierSet notifications = SelectMessageIdentifiers(true);
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(*notifications.begin(), &kOnDestroyedComponent);
}

TEST_F(MessageHandlerTest, ADeclaredIdentifierLeavesTheListWhenDestroyed)
{
    const size_t before = MessageIdentifier::GetRegisteredMessages().size();
    {
        MessageIdentifier scoped("ZScopedMessage", 0, kNoParameter);
        EXPECT_EQ(MessageIdentifier::GetRegisteredMessages().size(), before + 1);
        m_Handler.InitializeMessageIdentifiers();
        // The name sorts after ShiftLightmapIndex (38), so it takes the next number, 39, and moves
        // no built-in message.
        EXPECT_EQ(scoped.messageID, 39);
        // A copy does not enter the list. When the scope ends the copy dies first and then the
        // original, and together they must take out just the one entry.
        MessageIdentifier copy(scoped);
        EXPECT_EQ(MessageIdentifier::GetRegisteredMessages().size(), before + 1);
    }
    EXPECT_EQ(MessageIdentifier::GetRegisteredMessages().size(), before);
}

TEST_F(MessageHandlerTest, SupportMatrixMarksHandlersWhoseParameterTypeFits)
{
    const int transformChanged = kOnTransformChanged.messageID;
    m_Tables[kClassIDTransform].SetHandler(transformChanged, &HandlerA, kIntParameter);
    // A bool handler for a message that carries an int. Initialize must leave this pair unmarked
    // and log it.
    m_Tables[kClassIDGameObject].SetHandler(transformChanged, &HandlerA, kBoolParameter);
    // Type 0 accepts a message of any parameter type.
    m_Tables[kClassIDComponent].SetHandler(kOnDidAddComponent.messageID, &HandlerA, 0);

    LogCapture log;
    m_Handler.Initialize(m_Tables);
    EXPECT_EQ(m_Handler.GetClassCount(), kMaximumClassID);

    EXPECT_TRUE(m_Handler.HasMessageCallback(kClassIDTransform, transformChanged));
    EXPECT_FALSE(m_Handler.HasMessageCallback(kClassIDGameObject, transformChanged));
    EXPECT_TRUE(m_Handler.HasMessageCallback(kClassIDComponent, kOnDidAddComponent.messageID));
    EXPECT_FALSE(m_Handler.HasMessageCallback(kClassIDTransform, kOnLayersChanged.messageID));
    // Both out-of-range cases lie one past the end: class IDs stop below kMaximumClassID and
    // message IDs run from 0 to 38. The answer is false for either.
    EXPECT_FALSE(m_Handler.HasMessageCallback(kMaximumClassID, transformChanged));
    EXPECT_FALSE(m_Handler.HasMessageCallback(kClassIDTransform, 39));

    // Only the bool handler is reported; the handler with type 0 raises no complaint.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "The message: OnTransformChanged in the class with classID: 1 uses a parameter "
                                        "type that is different from the message's parameter type: 100001 != 100000.");
    EXPECT_EQ(log.Entries()[0].mode, 0x1);

    // Switching off hides a handler without forgetting it, so switching on brings the same answer
    // back.
    m_Handler.SetMessageEnabled(kClassIDTransform, transformChanged, false);
    EXPECT_FALSE(m_Handler.HasMessageCallback(kClassIDTransform, transformChanged));
    m_Handler.SetMessageEnabled(kClassIDTransform, transformChanged, true);
    EXPECT_TRUE(m_Handler.HasMessageCallback(kClassIDTransform, transformChanged));
}

TEST_F(MessageHandlerTest, DerivedTablesInheritEveryHandlerOfTheirAncestorsButKeepTheirOwn)
{
    const int layers = kOnLayersChanged.messageID;
    const int added = kOnDidAddComponent.messageID;
    const int mesh = kOnDidModifyMesh.messageID;
    // Component and MonoBehaviour both handle the layers message, with different handlers. Light
    // sets none for it and has to get the one from Component.
    m_Tables[kClassIDComponent].SetHandler(layers, &HandlerA, 0);
    m_Tables[kClassIDBehaviour].SetHandler(added, &HandlerA, kClassIDComponent);
    m_Tables[kClassIDMonoBehaviour].SetHandler(layers, &HandlerB, 0);
    m_Tables[kClassIDLight].SetHandler(mesh, &HandlerB, 0);
    // Bases are merged walking upwards, as the table builder does.
    for (ClassID derived : {kClassIDMonoBehaviour, kClassIDLight})
    {
        // InheritFrom fills only entries that are still free, so the nearest base has to come
        // first. In the other order a handler of Component would win over one that Behaviour sets
        // for the same message.
        m_Tables[derived].InheritFrom(m_Tables[kClassIDBehaviour]);
        m_Tables[derived].InheritFrom(m_Tables[kClassIDComponent]);
    }
    m_Handler.Initialize(m_Tables);

    for (ClassID derived : {kClassIDMonoBehaviour, kClassIDLight})
    {
        EXPECT_TRUE(m_Handler.HasMessageCallback(derived, layers));
        EXPECT_TRUE(m_Handler.HasMessageCallback(derived, added));
    }
    EXPECT_TRUE(m_Handler.HasMessageCallback(kClassIDLight, mesh));
    // Inheritance runs from base to derived only: the handler of Light does not reach its sibling.
    EXPECT_FALSE(m_Handler.HasMessageCallback(kClassIDMonoBehaviour, mesh));
    // The parameter type is inherited together with the handler; Initialize needs it to judge the
    // fit.
    EXPECT_EQ(m_Tables[kClassIDMonoBehaviour].GetParameterType(added), kClassIDComponent);

    // The receiver is a plain EditorExtension, because HandleMessage picks the table by the class
    // ID it is passed and not by asking the receiver.
    EditorExtension receiver(kMemBaseObject, kCreateObjectDefault);
    MessageData data;
    m_Handler.HandleMessage(&receiver, kClassIDMonoBehaviour, layers, data);
    m_Handler.HandleMessage(&receiver, kClassIDLight, layers, data);
    ASSERT_EQ(s_Calls.size(), 2u);
    // MonoBehaviour kept its own handler B, while Light runs the inherited A.
    EXPECT_STREQ(s_Calls[0].handler, "B");
    EXPECT_STREQ(s_Calls[1].handler, "A");
    EXPECT_EQ(s_Calls[1].receiver, &receiver);
    EXPECT_EQ(s_Calls[1].messageID, layers);
}

TEST_F(MessageHandlerTest, GenericHandlerTakesOnlyScriptMessagesAndAsksItsCheck)
{
    m_Tables[kClassIDMonoBehaviour].SetGenericHandler(&Generic, &Check);
    // A table with nothing of its own takes over the generic handler and its check as a pair.
    MessageHandlerTable inheriting;
    inheriting.InheritFrom(m_Tables[kClassIDMonoBehaviour]);
    EXPECT_EQ(inheriting.GetGenericHandler(), &Generic);
    EXPECT_EQ(inheriting.GetCanHandleCheck(), &Check);
    m_Handler.Initialize(m_Tables);

    // The options decide here: OnBecameVisible has 1 and OnWillRenderObject has 5, which contains
    // bit 1, while OnTransformChanged has 0. The check is not asked at this stage, as the empty
    // call list below shows.
    EXPECT_TRUE(m_Handler.HasMessageCallback(kClassIDMonoBehaviour, kOnBecameVisible.messageID));
    EXPECT_TRUE(m_Handler.HasMessageCallback(kClassIDMonoBehaviour, kOnWillRenderObject.messageID));
    EXPECT_FALSE(m_Handler.HasMessageCallback(kClassIDMonoBehaviour, kOnTransformChanged.messageID));

    EditorExtension receiver(kMemBaseObject, kCreateObjectDefault);
    // Without option 1 the check is not asked.
    EXPECT_FALSE(m_Handler.WillHandle(&receiver, kClassIDMonoBehaviour, kOnTransformChanged.messageID));
    EXPECT_TRUE(s_Calls.empty());

    // The same question is put twice with different answers from the check, so WillHandle has to
    // ask anew each time and keep no earlier result.
    s_CheckAnswer = false;
    EXPECT_FALSE(m_Handler.WillHandle(&receiver, kClassIDMonoBehaviour, kOnBecameVisible.messageID));
    s_CheckAnswer = true;
    EXPECT_TRUE(m_Handler.WillHandle(&receiver, kClassIDMonoBehaviour, kOnBecameVisible.messageID));
    ASSERT_EQ(s_Calls.size(), 2u);
    EXPECT_STREQ(s_Calls[0].handler, "check");
    // WillHandle has no message data to pass on, so the check sees type 0 and cannot decide by the
    // parameter.
    EXPECT_EQ(s_Calls[0].dataType, 0);

    MessageData data = MessageData::FromBool(true);
    m_Handler.HandleMessage(&receiver, kClassIDMonoBehaviour, kOnApplicationPause.messageID, data);
    // Just one call was added, that of the generic handler. HandleMessage does not ask the check
    // again, so a caller that cares about it has to call WillHandle first.
    ASSERT_EQ(s_Calls.size(), 3u);
    EXPECT_STREQ(s_Calls[2].handler, "generic");
    EXPECT_EQ(s_Calls[2].dataType, kBoolParameter);
}

TEST(MessageDataTest, ValuesRoundTripAndPointersKeepAllTheirBits)
{
    EXPECT_EQ(MessageData::FromInt(-5).GetInt(), -5);
    EXPECT_EQ(MessageData::FromInt(-5).type, kIntParameter);
    EXPECT_TRUE(MessageData::FromBool(true).GetBool());
    EXPECT_EQ(MessageData::FromBool(false).type, kBoolParameter);
    // -2.5 has an exact binary form, so comparing with equality is sound.
    EXPECT_EQ(MessageData::FromFloat(-2.5f).GetFloat(), -2.5f);
    EXPECT_EQ(MessageData::FromFloat(-2.5f).type, kFloatParameter);

    int value = 0;
    MessageData pointer = MessageData::FromPointer(kClassIDComponent, &value);
    EXPECT_EQ(pointer.type, kClassIDComponent);
    EXPECT_EQ(pointer.GetPointer<int>(), &value);
    // The data field is as wide as a pointer, so an address is stored without being cut, also on
    // 64-bit platforms.
    EXPECT_EQ(sizeof(pointer.data), sizeof(void*));
}
} // namespace
