#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

class MessageIdentifier;

namespace Orvex
{
// A part of a game object: belongs to at most one game object (null while
// detached) and gives it data or behaviour.
class Component : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Component, EditorExtension, kClassIDComponent, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    Component(MemLabel label, ObjectCreationMode mode);
    // Posts "OnDestroyedComponent" for this component through the
    // notification manager.
    ~Component() override;

    // Object
    void CheckConsistency() override;
    // The game object's name; the registered class name while detached.
    const char* GetName() const override;
    // Renames the game object; nothing while detached.
    void SetName(const char* name) override;
    void ClearCopiedLinks() override;

    // The message groups this component wants (kHasCollisionStay ...).
    virtual int GetSupportedMessages() { return 0; }
    // The game object's supported-messages mask changed to mask.
    virtual void SupportedMessagesDidChange(int /*mask*/) {}
    // Told before the component or its game object is destroyed.
    virtual void WillDestroyComponent() {}
    // Told when the game object stops being active.
    virtual void Deactivate(DeactivateOperation /*operation*/) {}

    // The owning game object, resolved on first use; null while detached.
    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    InstanceID GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }
    // Cloning and loading internals: stores the link only. The game object's
    // component list is not touched and nobody is told.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }
    // Has a game object and that game object is active.
    bool IsActive() const;

    // GameObject::SendMessageWithArgument on the game object; nothing while
    // detached.
    void SendMessageWithArgument(const MessageIdentifier& message, MessageData data);

    static void RegisterClass();

private:
    friend class GameObject;

    LazyPPtr<GameObject> m_GameObject;
};

// The game-object link is a hierarchy link: left out of clones.
template <class TransferFunction> void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if ((transfer.GetFlags() & kIsCloningObject) == 0)
        transfer.Transfer(m_GameObject, "m_GameObject",
                          kHideInEditorMask | kStrongPPtrMask | kIgnoreWithInspectorUndoMask);
}
} // namespace Orvex
