#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstring>
#include <set>
#include <vector>

enum MessageOptions
{
    // Also delivered to a script behaviour's method of the same name.
    kSendToScripts = 1,
    // A notification: delivered through the notification manager, numbered
    // separately from the other messages.
    kUseNotificationManager = 2,
    // Not delivered to script behaviours that are disabled.
    kDontSendToDisabled = 4,
};

// The parameter a message carries: 0 none, a ClassID for an object of that
// class, or one of the value kinds below.
enum MessageParameterType
{
    kNoParameter = 0,
    kIntParameter = 100000,
    kBoolParameter = 100001,
    kFloatParameter = 100002,
    // A controller-collider-hit record, handed to scripts as its managed object.
    kControllerColliderHitParameter = 100003,
    // A collision record, handed to scripts as a managed collision object.
    kCollisionParameter = 100004,
};

// One message declaration. Every identifier constructed by name appends
// itself to the process-wide list at construction and leaves it when
// destroyed; copies (as the dispatcher keeps them) are not listed. The message
// ID is -1 until start-up assigns it.
class MessageIdentifier
{
public:
    MessageIdentifier(const char* name, int options, int parameterType, const char* scriptParameterClass = nullptr);
    MessageIdentifier(const MessageIdentifier& other);
    MessageIdentifier& operator=(const MessageIdentifier& other);
    ~MessageIdentifier();

    // The identifiers declared so far, in declaration order.
    static const std::vector<MessageIdentifier*>& GetRegisteredMessages();
    // Frees the list at engine shutdown.
    static void CleanupRegisteredMessages();

    // Method name, also the name scripts implement.
    const char* name;
    // Managed type name a script method's parameter must have, or null.
    const char* scriptParameterClass;
    int messageID;
    int parameterType;
    int options;

private:
    // Whether this instance is in the process-wide list.
    bool m_Listed;
};

struct MessageIdentifierNameLess
{
    bool operator()(const MessageIdentifier* a, const MessageIdentifier* b) const
    {
        return std::strcmp(a->name, b->name) < 0;
    }
};
typedef std::set<MessageIdentifier*, MessageIdentifierNameLess> MessageIdentifierSet;

// The declared identifiers whose notification option equals the argument,
// ordered by name (byte order). A name declared again with another parameter,
// script parameter class or options is logged; the first declaration stays.
MessageIdentifierSet SelectMessageIdentifiers(bool notificationMessages);

// The built-in messages.
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kOnTransformChanged;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnDidModifyMeshValidity;
extern MessageIdentifier kOnDidModifyMeshDelete;
extern MessageIdentifier kOnDidModifyMeshBounds;
extern MessageIdentifier kOnDidModifyMesh;
extern MessageIdentifier kOnLayersChanged;
extern MessageIdentifier kOnDestroyedComponent;
extern MessageIdentifier kOnDidAddComponent;
extern MessageIdentifier kOnBecameVisible;
extern MessageIdentifier kOnBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kOnPreCull;
extern MessageIdentifier kOnPostRender;
extern MessageIdentifier kOnPreRender;
extern MessageIdentifier kOnControllerColliderHit;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kShiftLightmapIndex;
extern MessageIdentifier kOnServerInitialized;
extern MessageIdentifier kOnPlayerConnected;
extern MessageIdentifier kOnConnectedToServer;
extern MessageIdentifier kOnPlayerDisconnected;
extern MessageIdentifier kOnDisconnectedFromServer;
extern MessageIdentifier kOnFailedToConnect;
extern MessageIdentifier kOnFailedToConnectToMasterServer;
extern MessageIdentifier kOnDisconnectedFromMasterServer;
extern MessageIdentifier kOnMasterServerEvent;
extern MessageIdentifier kOnLevelWasLoaded;
extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationFocus;
extern MessageIdentifier kOnApplicationQuit;
extern MessageIdentifier kOnTerrainChanged;
extern MessageIdentifier kSetLightmapIndex;
