/*
 * Keeps the mode bits the user has granted and takes one request at a time through a hidden
 * dialog. A request stores its bits and hands out an operation that counts as done once they are
 * back to 0. GetDialogBehaviour makes the dialog on demand while a request waits; DialogResult
 * ends the request, destroys the dialog and resumes whatever waits on the operation.
 */
#include "Runtime/Misc/UserAuthorizationManager.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/LogAssert.h"

bool UserAuthorizationManager::UserAuthorizationManagerOperation::IsDone()
{
    return m_Manager.GetAuthorizationRequest() == 0;
}

UserAuthorizationManager::UserAuthorizationManager() = default;

UserAuthorizationManager::~UserAuthorizationManager()
{
    Reset();
}

void UserAuthorizationManager::Reset()
{
    m_AuthorizedModes = 3;
    if (m_PendingOperation != nullptr)
        m_PendingOperation->Release();
    m_PendingOperation = nullptr;
    m_RequestedModes = 0;
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(int modes)
{
    if (m_RequestedModes != 0)
    {
        LogMessage("A RequestUserAuthorization is already pending.", 0, __FILE__, __LINE__, kLogEngineError, 0, 0);
        return new UserAuthorizationManagerErrorOperation();
    }
    // With the initial grant of 3, modes 1, 2 and 3 end here, and so does 0, which asks for
    // nothing. Modes 4 goes on, as 3 & 4 is 0; granting it later gives 7.
    if (HasUserAuthorization(modes))
        return new UserAuthorizationManagerErrorOperation();

    m_RequestedModes = modes;
    m_PendingOperation = new UserAuthorizationManagerOperation(*this);
    m_PendingOperation->Retain();
    return m_PendingOperation;
}

void UserAuthorizationManager::DialogResult(bool granted)
{
    if (granted)
        m_AuthorizedModes |= m_RequestedModes;
    // Cleared before the coroutine is resumed, so that IsDone already answers true and the
    // continuation can make a new request.
    m_RequestedModes = 0;

    if (Orvex::GameObject* dialog = GetDialog())
        DestroyObjectImmediate(dialog, false);
    m_Dialog = 0;

    if (UserAuthorizationManagerOperation* operation = m_PendingOperation)
    {
        // Detached before the continuation runs: a request made there stores its own operation in
        // this field.
        m_PendingOperation = nullptr;
        operation->InvokeCoroutine();
        operation->Release();
    }
}

Orvex::GameObject* UserAuthorizationManager::GetDialog() const
{
    // Looked up by instance ID each time, so no pointer to a destroyed dialog is kept.
    return ObjectAsClass<Orvex::GameObject>(Object::IDToPointer(m_Dialog));
}

MonoBehaviour* UserAuthorizationManager::GetDialogBehaviour()
{
    if (m_RequestedModes == 0)
        return nullptr;
    Orvex::GameObject* dialog = GetDialog();
    if (dialog == nullptr)
    {
        dialog = static_cast<Orvex::GameObject*>(
            Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
        dialog->Reset();
        dialog->AfterLoad(kAfterLoadInstantiateOrCode);
        dialog->Activate();
        AddComponentsByName(*dialog, {"Transform", "UserAuthorizationDialog"});
        dialog->SetHideFlags(kHideInHierarchy);
        m_Dialog = dialog->GetInstanceID();
    }
    return static_cast<MonoBehaviour*>(dialog->FindComponent(kClassIDMonoBehaviour));
}

UserAuthorizationManager& GetUserAuthorizationManager()
{
    static UserAuthorizationManager manager;
    return manager;
}
