/*
 * Keeps the process-wide list of message declarations, picks one declaration per name from it, and
 * defines the built-in messages. Each identifier constructed by name adds its own address, so the
 * list holds pointers to objects it does not own, in the order of their construction.
 * SelectMessageIdentifiers walks that list, separates notifications from ordinary messages and
 * reports declarations that disagree. MessageHandler numbers the ordinary selection and writes the
 * IDs back through the list.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <string>

// Constant-initialised, so identifiers of any translation unit can append
// themselves during static initialisation, whatever the order of units.
static std::vector<MessageIdentifier*>* gRegisteredMessages = nullptr;

// Both strings are kept as pointers, not copied, so the text has to outlive the identifier and its
// copies; string literals do.
MessageIdentifier::MessageIdentifier(const char* name_, int options_, int parameterType_,
                                     const char* scriptParameterClass_)
    : name(name_), scriptParameterClass(scriptParameterClass_), messageID(-1), parameterType(parameterType_),
      options(options_), m_Listed(true)
{
    if (gRegisteredMessages == nullptr)
        gRegisteredMessages = new std::vector<MessageIdentifier*>();
    gRegisteredMessages->push_back(this);
}

// The copy takes over the current message ID but stays out of the list, so destroying it or moving
// it inside a vector leaves the list alone.
MessageIdentifier::MessageIdentifier(const MessageIdentifier& other)
    : name(other.name), scriptParameterClass(other.scriptParameterClass), messageID(other.messageID),
      parameterType(other.parameterType), options(other.options), m_Listed(false)
{
}

// m_Listed is left as it is: it tells whether this address is in the list, which assigning other
// contents does not change.
MessageIdentifier& MessageIdentifier::operator=(const MessageIdentifier& other)
{
    name = other.name;
    scriptParameterClass = other.scriptParameterClass;
    messageID = other.messageID;
    parameterType = other.parameterType;
    options = other.options;
    return *this;
}

MessageIdentifier::~MessageIdentifier()
{
    // An identifier with static storage can be destroyed after CleanupRegisteredMessages has freed
    // the list; the null pointer then ends the work here.
    if (!m_Listed || gRegisteredMessages == nullptr)
        return;
    std::vector<MessageIdentifier*>::iterator found =
        std::find(gRegisteredMessages->begin(), gRegisteredMessages->end(), this);
    if (found != gRegisteredMessages->end())
        gRegisteredMessages->erase(found);
}

const std::vector<MessageIdentifier*>& MessageIdentifier::GetRegisteredMessages()
{
    static const std::vector<MessageIdentifier*> empty;
    return gRegisteredMessages != nullptr ? *gRegisteredMessages : empty;
}

void MessageIdentifier::CleanupRegisteredMessages()
{
    // Only the vector of pointers is freed; the identifiers belong to whoever defined them.
    delete gRegisteredMessages;
    gRegisteredMessages = nullptr;
}

static bool SameScriptParameterClass(const char* a, const char* b)
{
    // Two nulls match, while null and a name do not; strcmp must not be given a null.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

MessageIdentifierSet SelectMessageIdentifiers(bool notificationMessages)
{
    MessageIdentifierSet selected;
    for (MessageIdentifier* identifier : MessageIdentifier::GetRegisteredMessages())
    {
        const bool isNotification = (identifier->options & kUseNotificationManager) != 0;
        if (isNotification != notificationMessages)
            continue;

        // The set compares names only, so a repeated name is not inserted and inserted.first
        // points at the earlier declaration.
        std::pair<MessageIdentifierSet::iterator, bool> inserted = selected.insert(identifier);
        if (inserted.second)
            continue;

        const MessageIdentifier& stored = **inserted.first;
        // A second OnJointBreak with kIntParameter would differ from the stored kFloatParameter
        // and be logged, yet the stored one is still returned.
        if (stored.parameterType != identifier->parameterType ||
            !SameScriptParameterClass(stored.scriptParameterClass, identifier->scriptParameterClass))
        {
            ErrorString(std::string("There are conflicting definitions of the message: ") + identifier->name +
                        ". The parameter of one message has to be the same across all definitions of that message.");
        }
        // The notification bit already agrees after the filter above, so a difference here lies in
        // the other options.
        if (stored.options != identifier->options)
            ErrorString(std::string("There are conflicting options of the message: ") + identifier->name);
    }
    return selected;
}

// The built-in messages, in declaration order. They are defined in this unit
// so that they are linked in with the list that selects them.
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", kSendToScripts, kClassIDCollider);
MessageIdentifier kOnTriggerExit("OnTriggerExit", kSendToScripts, kClassIDCollider);
MessageIdentifier kOnTriggerStay("OnTriggerStay", kSendToScripts, kClassIDCollider);
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", kSendToScripts, kCollisionParameter);
MessageIdentifier kOnCollisionExit("OnCollisionExit", kSendToScripts, kCollisionParameter);
MessageIdentifier kOnCollisionStay("OnCollisionStay", kSendToScripts, kCollisionParameter);
MessageIdentifier kOnJointBreak("OnJointBreak", kSendToScripts, kFloatParameter);
// Without kSendToScripts a generic handler does not count in CanHandle, so a class supports this
// message only with a handler of its own.
MessageIdentifier kOnTransformChanged("OnTransformChanged", 0, kIntParameter);
MessageIdentifier kOnParticleCollision("OnParticleCollision", kSendToScripts, kClassIDGameObject);
MessageIdentifier kOnDidModifyMeshValidity("OnDidModifyMeshValidity", 0, kNoParameter);
MessageIdentifier kOnDidModifyMeshDelete("OnDidModifyMeshDelete", 0, kNoParameter);
MessageIdentifier kOnDidModifyMeshBounds("OnDidModifyMeshBounds", 0, kNoParameter);
MessageIdentifier kOnDidModifyMesh("OnDidModifyMesh", 0, kNoParameter);
MessageIdentifier kOnLayersChanged("OnLayersChanged", 0, kNoParameter);
// The one notification among the built-ins: MessageHandler's selection skips it, so it gets no ID
// there.
MessageIdentifier kOnDestroyedComponent("OnDestroyedComponent", kUseNotificationManager, kNoParameter);
MessageIdentifier kOnDidAddComponent("OnDidAddComponent", 0, kClassIDComponent);
MessageIdentifier kOnBecameVisible("OnBecameVisible", kSendToScripts, kNoParameter);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", kSendToScripts, kNoParameter);
// The options combine to 1 | 4 = 5: delivered to scripts, but not to disabled ones. The next three
// messages use the same pair.
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", kSendToScripts | kDontSendToDisabled, kNoParameter);
MessageIdentifier kOnPreCull("OnPreCull", kSendToScripts | kDontSendToDisabled, kNoParameter);
MessageIdentifier kOnPostRender("OnPostRender", kSendToScripts | kDontSendToDisabled, kNoParameter);
MessageIdentifier kOnPreRender("OnPreRender", kSendToScripts | kDontSendToDisabled, kNoParameter);
MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", kSendToScripts, kControllerColliderHitParameter);
// Among the built-ins alone this name sorts first in byte order, so it would be numbered 0 despite
// its late declaration.
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", 0, kNoParameter);
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", kSendToScripts, kIntParameter);
MessageIdentifier kOnServerInitialized("OnServerInitialized", kSendToScripts, kIntParameter, "NetworkPlayer");
MessageIdentifier kOnPlayerConnected("OnPlayerConnected", kSendToScripts, kIntParameter, "NetworkPlayer");
MessageIdentifier kOnConnectedToServer("OnConnectedToServer", kSendToScripts, kNoParameter);
MessageIdentifier kOnPlayerDisconnected("OnPlayerDisconnected", kSendToScripts, kIntParameter, "NetworkPlayer");
MessageIdentifier kOnDisconnectedFromServer("OnDisconnectedFromServer", kSendToScripts, kIntParameter,
                                            "NetworkDisconnection");
MessageIdentifier kOnFailedToConnect("OnFailedToConnect", kSendToScripts, kIntParameter, "NetworkConnectionError");
MessageIdentifier kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kSendToScripts, kIntParameter,
                                                   "NetworkConnectionError");
MessageIdentifier kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kSendToScripts, kIntParameter,
                                                  "NetworkDisconnection");
MessageIdentifier kOnMasterServerEvent("OnMasterServerEvent", kSendToScripts, kIntParameter, "MasterServerEvent");
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", kSendToScripts, kIntParameter);
// A class handler registered for kIntParameter would not match this type, and Initialize would log
// it and leave the matrix bit clear.
MessageIdentifier kOnApplicationPause("OnApplicationPause", kSendToScripts, kBoolParameter);
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", kSendToScripts, kBoolParameter);
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", kSendToScripts, kNoParameter);
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", kSendToScripts, kIntParameter, "TerrainChangedFlags");
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", kSendToScripts, kIntParameter);
