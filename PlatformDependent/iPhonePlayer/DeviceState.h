#pragma once

// The shared application's and the current device's state that the shell
// sets and tests read: the status-bar orientation, the idle timer, whether
// the device generates orientation notifications, and the view animations
// switch. Main thread only.
struct DeviceState
{
    // A UIInterfaceOrientation value, 1-4.
    int statusBarOrientation = 1;
    bool idleTimerDisabled = false;
    bool generatesOrientationNotifications = true;
    bool animationsEnabled = true;
    // Times the system was asked to re-check the device orientation.
    int rotationAttempts = 0;
};

DeviceState& GetDeviceState();
