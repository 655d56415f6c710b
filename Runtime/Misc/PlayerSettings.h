#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <string>

// The screen aspect ratios a build supports (stored; not used by this player).
struct AspectRatios
{
    bool m_4_3 = true;
    bool m_5_4 = true;
    bool m_16_10 = true;
    bool m_16_9 = true;
    bool m_Others = true;

    DECLARE_SERIALIZE(AspectRatios)
};

// The product's identity and the player options chosen when the game was
// built: screen orientation and auto-rotation, display buffer depth,
// accelerometer rate, rendering path and colour space, running in the
// background. Also stores the options of other target platforms, which this
// player keeps but does not use. The first manager read from the main data
// file; the application shell reads several options while it makes the window.
class PlayerSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager, kClassIDPlayerSettings, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Orientations as GetAutorotationAllowed and "defaultScreenOrientation"
    // number them.
    enum Orientation
    {
        kPortrait = 0,
        kPortraitUpsideDown = 1,
        kLandscapeRight = 2,
        kLandscapeLeft = 3,
        kAutoRotation = 4,
    };

    PlayerSettings(MemLabel label, ObjectCreationMode mode);
    ~PlayerSettings() override;

    // Rendering path into [0, 2], colour space into [0, 1].
    void CheckConsistency() override;

    // Whether the view may rotate to the orientation (0-3). Any other value
    // logs "orientation out of range" as an error and answers false.
    bool GetAutorotationAllowed(int orientation) const;
    // The colour space the graphics device should use: the stored choice
    // (0 gamma, 1 linear, ColorSpace.h) when the device's capabilities allow
    // one, else gamma.
    int GetDesiredColorSpace(bool deviceAllowsColorSpace) const;

    bool GetRunInBackground() const { return m_RunInBackground; }
    void SetRunInBackground(bool run) { m_RunInBackground = run; }

    const std::string& GetCompanyName() const { return m_CompanyName; }
    const std::string& GetProductName() const { return m_ProductName; }
    // 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left,
    // 4 automatic rotation.
    int GetDefaultScreenOrientation() const { return m_DefaultScreenOrientation; }
    int GetTargetResolution() const { return m_TargetResolution; }
    // Accelerometer samples per second.
    int GetAccelerometerFrequency() const { return m_AccelerometerFrequency; }
    int GetRenderingPath() const { return m_RenderingPath; }
    int GetActiveColorSpace() const { return m_ActiveColorSpace; }
    // Activity indicator style while loading; -1 none.
    int GetIOSShowActivityIndicatorOnLoading() const { return m_IOSShowActivityIndicatorOnLoading; }
    // Let the system rotate the view.
    bool GetUseOSAutorotation() const { return m_UseOSAutorotation; }
    // A 32-bit instead of a 16-bit colour surface.
    bool GetUse32BitDisplayBuffer() const { return m_Use32BitDisplayBuffer; }
    // Chooses the audio category mode given to the audio system at start.
    bool GetOverrideIPodMusic() const { return m_OverrideIPodMusic; }
    void SetOverrideIPodMusic(bool overrideIPodMusic) { m_OverrideIPodMusic = overrideIPodMusic; }
    // The unused-asset collector's debug mode.
    int GetDebugUnloadMode() const { return m_DebugUnloadMode; }
    // The address and source value of a hosting web page; empty in this
    // player.
    const std::string& GetAbsoluteURL() const { return m_AbsoluteURL; }
    const std::string& GetSrcValue() const { return m_SrcValue; }

    static void RegisterClass();
    // Registers the old names of renamed fields.
    static void InitializeClass();

private:
    bool m_AndroidProfiler = false;
    int m_DefaultScreenOrientation = 0;
    int m_TargetDevice = 2;
    int m_TargetPlatform = 1;
    int m_TargetResolution = 0;
    int m_AccelerometerFrequency = 60;
    std::string m_CompanyName;
    std::string m_ProductName;
    std::string m_ReservedText;
    int m_DefaultScreenWidth = 1024;
    int m_DefaultScreenHeight = 768;
    int m_DefaultScreenWidthWeb = 960;
    int m_DefaultScreenHeightWeb = 600;
    int m_RenderingPath = 1;
    int m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    int m_IOSShowActivityIndicatorOnLoading = -1;
    int m_AndroidShowActivityIndicatorOnLoading = -1;
    int m_DisplayResolutionDialog = 1;
    bool m_AllowedAutorotateToPortrait = true;
    bool m_AllowedAutorotateToPortraitUpsideDown = true;
    bool m_AllowedAutorotateToLandscapeRight = true;
    bool m_AllowedAutorotateToLandscapeLeft = true;
    bool m_UseOSAutorotation = true;
    bool m_Use32BitDisplayBuffer = false;
    bool m_Use24BitDepthBuffer = false;
    bool m_DefaultIsFullScreen = false;
    bool m_RunInBackground = false;
    bool m_CaptureSingleScreen = false;
    bool m_OverrideIPodMusic = false;
    bool m_UsePlayerLog = true;
    bool m_ReservedFlag = false;
    bool m_XboxSkinOnGPU = true;
    bool m_XboxEnableAvatar = false;
    bool m_XboxEnableKinect = false;
    bool m_XboxEnableKinectAutoTracking = false;
    bool m_XboxEnableSpeech = false;
    int m_WiiHio2Usage = -1;
    int m_WiiLoadingScreenRectPlacement = 0;
    ColorRGBAf m_WiiLoadingScreenBackground = ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    int m_WiiLoadingScreenPeriod = 1000;
    std::string m_WiiLoadingScreenFileName;
    Rectf m_WiiLoadingScreenRect = Rectf(0.0F, 0.0F, 0.0F, 0.0F);
    AspectRatios m_SupportedAspectRatios;
    int m_DebugUnloadMode = 0;

    // Not stored.
    std::string m_AbsoluteURL;
    std::string m_SrcValue;
};

// The manager of manager-context slot 0.
PlayerSettings& GetPlayerSettings();
PlayerSettings* GetPlayerSettingsIfExists();

template <class TransferFunction> void AspectRatios::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_4_3, "4:3");
    transfer.Transfer(m_5_4, "5:4");
    transfer.Transfer(m_16_10, "16:10");
    transfer.Transfer(m_16_9, "16:9");
    transfer.Transfer(m_Others, "Others");
    transfer.Align();
}

template <class TransferFunction> void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(m_DefaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(m_TargetDevice, "targetDevice");
    transfer.Transfer(m_TargetPlatform, "targetPlatform");
    transfer.Transfer(m_TargetResolution, "targetResolution");
    transfer.Transfer(m_AccelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(m_CompanyName, "companyName");
    transfer.Transfer(m_ProductName, "productName");
    transfer.Transfer(m_ReservedText, "reservedText");
    transfer.Transfer(m_DefaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(m_DefaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(m_DefaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(m_DefaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Align();
    transfer.Transfer(m_IOSShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(m_AndroidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(m_DisplayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(m_AllowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(m_AllowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(m_AllowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(m_AllowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(m_UseOSAutorotation, "useOSAutorotation");
    transfer.Transfer(m_Use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(m_Use24BitDepthBuffer, "use24BitDepthBuffer");
    transfer.Align();
    transfer.Transfer(m_DefaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(m_RunInBackground, "runInBackground");
    transfer.Transfer(m_CaptureSingleScreen, "captureSingleScreen");
    transfer.Transfer(m_OverrideIPodMusic, "Override IPod Music");
    transfer.Transfer(m_UsePlayerLog, "usePlayerLog");
    transfer.Transfer(m_ReservedFlag, "reservedFlag");
    transfer.Transfer(m_XboxSkinOnGPU, "xboxSkinOnGPU");
    transfer.Transfer(m_XboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(m_XboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(m_XboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(m_XboxEnableSpeech, "xboxEnableSpeech");
    transfer.Align();
    transfer.Transfer(m_WiiHio2Usage, "wiiHio2Usage");
    transfer.Transfer(m_WiiLoadingScreenRectPlacement, "wiiLoadingScreenRectPlacement");
    transfer.Transfer(m_WiiLoadingScreenBackground, "wiiLoadingScreenBackground");
    transfer.Transfer(m_WiiLoadingScreenPeriod, "wiiLoadingScreenPeriod");
    transfer.Transfer(m_WiiLoadingScreenFileName, "wiiLoadingScreenFileName");
    transfer.Transfer(m_WiiLoadingScreenRect, "wiiLoadingScreenRect");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(m_DebugUnloadMode, "debugUnloadMode");
}
