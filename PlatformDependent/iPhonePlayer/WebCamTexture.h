#pragma once

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Graphics/BaseVideoTexture.h"

#include <memory>
#include <string>
#include <vector>

class MyAVController;

// One camera of the device list. The name is UTF-8 text; whoever hands the
// list to scripts makes the managed strings then.
struct WebCamDevice
{
    std::string name;
    // Bit 0: the camera faces the user.
    int flags = 0;
};
typedef std::vector<WebCamDevice, STLAllocator<WebCamDevice, kMemWebCam>> WebCamDeviceList;

// A texture showing a live camera picture. Frames arrive as BGRA on the
// capture queue "cameraQueue", where the controller copies them into the frame
// buffer; the player loop's video-texture pass uploads them on the main
// thread. The buffer is sized by the first frame after Play (that frame shows
// the clearing value) and rebuilt when the frame size changes. Not entered in
// the class registry: Create makes it.
class WebCamTexture : public BaseVideoTexture
{
    DECLARE_OBJECT_CLASS(WebCamTexture, BaseVideoTexture, kClassIDWebCamTexture, false)

public:
    WebCamTexture(MemLabel label, ObjectCreationMode mode);
    // Stops a remaining capture before the buffer goes.
    ~WebCamTexture() override;

    // The factory: allocated with label, constructed in mode.
    static WebCamTexture* Create(MemLabel label, ObjectCreationMode mode);

    // Under the capture lock, so the picture is never half copied.
    bool ExtractImage(ImageReference& destination, int imageIndex = 0) const override;

    // Main thread: sizes the buffer from the first frame (or a frame of a new
    // size), uploads the latest frame, clears the updated mark.
    void Update() override;
    // Initialises when needed, then starts capture; playing in every case.
    void Play() override;
    // Capture stops running; session and buffer are kept.
    void Pause() override;
    // Capture stops, the controller and the buffer are released.
    void Stop() override;
    // BGRA32.
    TextureFormat GetBufferTextureFormat() const override;

    void SetRequestedWidth(int width) { m_RequestedWidth = width; }
    int GetRequestedWidth() const { return m_RequestedWidth; }
    void SetRequestedHeight(int height) { m_RequestedHeight = height; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    void SetRequestedFPS(float fps) { m_RequestedFPS = fps; }
    float GetRequestedFPS() const { return m_RequestedFPS; }
    // Empty: the first camera.
    void SetDevice(const std::string& name) { m_DeviceName = name; }
    const std::string& GetDevice() const { return m_DeviceName; }
    bool IsCaptureInitialized() const { return m_IsCaptureInitialized; }
    MyAVController* GetController() const { return m_Controller.get(); }

    // Finds a camera by name (empty: the first); −1 with an error when none.
    static int GetDeviceIndex(const std::string& name);
    // The cameras in the kit's order, names made unique with " %d" suffixes;
    // empty with an error when the device has no capture.
    static void GetDevices(WebCamDeviceList& devices);

private:
    // Finds the camera and sets up the controller; false when no camera.
    bool Initialize();
    void ReleaseController();

    int m_RequestedWidth = 0;
    int m_RequestedHeight = 0;
    float m_RequestedFPS = 0.0F;
    std::string m_DeviceName;
    bool m_IsCaptureInitialized = false;
    std::unique_ptr<MyAVController> m_Controller;
};
