/*
 * Plugs the keyboard functions into the shell's and the engine's function pointers, then installs
 * the notification records.
 */
#include "Classes/DeviceServices.h"

#include "Classes/KeyboardDelegate.h"
#include "Classes/NotificationRecords.h"
#include "Classes/ShellSeams.h"
#include "Runtime/Misc/EngineSeams.h"

void InstallDeviceServices()
{
    GetShellSeams().createKeyboardDelegate = &CreateKeyboardDelegate;
    GetEngineSeams().hideActiveKeyboard = &HideActiveKeyboard;
    InstallNotificationRecords();
}
