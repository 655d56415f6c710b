#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Misc/AsyncOperation.h"

class MonoBehaviour;
namespace Orvex
{
class GameObject;
}

// Which capabilities (mode bits) the user has allowed, and the one request
// waiting for the user's answer. A request that needs the user shows a
// hidden dialog game object whose script draws the question; the GUI event
// dispatch asks for that dialog and sends it the events while the request
// waits. Main thread only; the operations it hands out may be released on any
// thread.
class UserAuthorizationManager
{
public:
    // Done when no request waits any more.
    class UserAuthorizationManagerOperation : public AsyncOperation
    {
    public:
        explicit UserAuthorizationManagerOperation(UserAuthorizationManager& manager) : m_Manager(manager) {}
        bool IsDone() override;
        float GetProgress() override { return 0.0F; }

    private:
        UserAuthorizationManager& m_Manager;
    };

    // Always done: a request that needs no answer or cannot be made.
    class UserAuthorizationManagerErrorOperation : public AsyncOperation
    {
    public:
        bool IsDone() override { return true; }
        float GetProgress() override { return 0.0F; }
    };

    // Granted 3, nothing requested.
    UserAuthorizationManager();
    ~UserAuthorizationManager();
    UserAuthorizationManager(const UserAuthorizationManager&) = delete;
    UserAuthorizationManager& operator=(const UserAuthorizationManager&) = delete;

    // Granted 3, the pending operation released, nothing requested.
    void Reset();

    // The caller owns one reference of the result. While a request waits:
    // logs "A RequestUserAuthorization is already pending." and answers a new
    // error operation; when every bit of modes is granted, a new error
    // operation; otherwise the request waits on a new operation of which the
    // manager keeps a reference too.
    AsyncOperation* RequestUserAuthorization(int modes);
    // The user's answer: granted adds the requested bits; the request ends,
    // the dialog is destroyed and the waiting operation completes.
    void DialogResult(bool granted);
    // Null while no request waits. Otherwise the dialog game object ("",
    // Transform and UserAuthorizationDialog, hide flag 1) is made when it
    // does not exist, and its script behaviour is answered (null when it has
    // none).
    MonoBehaviour* GetDialogBehaviour();

    bool HasUserAuthorization(int modes) const { return (m_AuthorizedModes & modes) == modes; }
    int GetAuthorizationRequest() const { return m_RequestedModes; }
    // The dialog game object; null while there is none.
    Orvex::GameObject* GetDialog() const;

private:
    int m_AuthorizedModes = 3;
    int m_RequestedModes = 0;
    UserAuthorizationManagerOperation* m_PendingOperation = nullptr;
    InstanceID m_Dialog = 0;
};

UserAuthorizationManager& GetUserAuthorizationManager();
