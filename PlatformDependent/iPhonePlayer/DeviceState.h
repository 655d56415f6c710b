#pragma once

// The shared application's and the current device's state that the shell
// sets and tests read: the status-bar orientation, the device's physical
// orientation, whether the device generates orientation notifications, and
// the view animations switch. (The idle timer is the screen manager's flag.)
// Main thread only.
struct DeviceState
{
    // A UIInterfaceOrientation value, 1-4.
    int statusBarOrientation = 1;
    // How the device is held, as a UIInterfaceOrientation value 1-4; tests
    // turn it and ask the system to re-check it.
    int deviceOrientation = 1;
    bool generatesOrientationNotifications = true;
    bool animationsEnabled = true;
};

DeviceState& GetDeviceState();
