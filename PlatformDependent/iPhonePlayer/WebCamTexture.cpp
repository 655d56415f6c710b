/*
 * Shows a camera's frames in a texture: the controller fills the frame buffer on the capture queue
 * and Update uploads it on the main thread. Play creates the controller on demand, Pause keeps it,
 * and Stop drops it together with the buffer. The controller only borrows the buffer's pointer, so
 * it must let go before the video memory is released. Its lock guards the pixels while they are
 * extracted or uploaded.
 */
#include "PlatformDependent/iPhonePlayer/WebCamTexture.h"

#include "PlatformDependent/iPhonePlayer/CaptureSession.h"
#include "PlatformDependent/iPhonePlayer/MyAVController.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <mutex>

WebCamTexture::WebCamTexture(MemLabel label, ObjectCreationMode mode) : BaseVideoTexture(label, mode)
{
}

WebCamTexture::~WebCamTexture()
{
    ReleaseController();
}

WebCamTexture* WebCamTexture::Create(MemLabel label, ObjectCreationMode mode)
{
    return static_cast<WebCamTexture*>(ConstructObjectWithLabel<WebCamTexture>(label, mode, __FILE__, __LINE__));
}

void WebCamTexture::ReleaseController()
{
    if (m_Controller == nullptr)
        return;
    // The queue has finished its frame and forgotten the buffer before the
    // buffer is freed.
    m_Controller->Stop();
    m_Controller.reset();
    // Cleared together with the controller: Play and Pause test only this flag before they use the
    // pointer.
    m_IsCaptureInitialized = false;
    ReleaseVideoMemory();
}

bool WebCamTexture::ExtractImage(ImageReference& destination, int imageIndex) const
{
    // Without a controller there is no capture queue to keep out, and no lock to take.
    if (m_Controller == nullptr)
        return BaseVideoTexture::ExtractImage(destination, imageIndex);
    std::lock_guard<std::mutex> lock(m_Controller->GetLock());
    return BaseVideoTexture::ExtractImage(destination, imageIndex);
}

TextureFormat WebCamTexture::GetBufferTextureFormat() const
{
    return kTexFormatBGRA32;
}

void WebCamTexture::GetDevices(WebCamDeviceList& devices)
{
    devices.clear();
    if (!CaptureSession::IsCaptureAvailable())
    {
        ErrorString("Video Capture is not available on this device. Make sure you are running iOS 4.0 or newer");
        return;
    }
    for (const CaptureDeviceDescription& camera : CaptureSession::GetDevices())
    {
        WebCamDevice device;
        device.flags = camera.position == 2 ? 1 : 0;
        // The suffixes accumulate: N, "N 1", "N 1 2", ...
        device.name = camera.localizedName;
        for (int suffix = 1;; ++suffix)
        {
            const bool taken =
                std::any_of(devices.begin(), devices.end(),
                            [&device](const WebCamDevice& listed) { return listed.name == device.name; });
            if (!taken)
                break;
            device.name += Format(" %d", suffix);
        }
        // No camera is skipped, so a place in this list is also the place in the session's list;
        // Initialize passes that index on.
        devices.push_back(std::move(device));
    }
}

int WebCamTexture::GetDeviceIndex(const std::string& name)
{
    WebCamDeviceList devices;
    GetDevices(devices);
    // The name is compared with the suffixed names, so the second of two cameras called "Cam" is
    // found as "Cam 1".
    if (!name.empty())
    {
        for (size_t i = 0; i < devices.size(); ++i)
        {
            if (devices[i].name == name)
                return int(i);
        }
        ErrorString("Cannot find webcam device " + name + ".");
        return -1;
    }
    if (!devices.empty())
        return 0;
    ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by other "
                "applications (like Skype).");
    return -1;
}

bool WebCamTexture::Initialize()
{
    // The device name and the requested size and rate are read only here, so a change made during
    // capture takes effect after Stop and a new Play.
    const int index = GetDeviceIndex(m_DeviceName);
    if (index < 0)
        return false;
    m_Controller = std::make_unique<MyAVController>();
    // Truncated toward zero.
    m_Controller->InitCapture(index, m_RequestedWidth, m_RequestedHeight, int(m_RequestedFPS));
    m_IsCaptureInitialized = true;
    return true;
}

void WebCamTexture::Play()
{
    // After a failed attempt the flag is still false, so the next Play looks for the camera again.
    if (!m_IsCaptureInitialized)
        Initialize();
    if (m_IsCaptureInitialized)
        m_Controller->Start();
    BaseVideoTexture::Play();
}

void WebCamTexture::Pause()
{
    if (m_IsCaptureInitialized)
        m_Controller->Pause();
    BaseVideoTexture::Pause();
}

void WebCamTexture::Stop()
{
    ReleaseController();
    BaseVideoTexture::Stop();
}

void WebCamTexture::Update()
{
    if (m_Controller == nullptr || !m_Controller->IsUpdated())
        return;
    std::lock_guard<std::mutex> lock(m_Controller->GetLock());
    const int width = m_Controller->GetWidth();
    const int height = m_Controller->GetHeight();
    // A frame of a new size: the queue forgets the old buffer before it goes.
    if (m_Controller->GetImageBuffer() != nullptr && (width != GetDataWidth() || height != GetDataHeight()))
    {
        // This also makes the controller's buffer null, which lets the next block allocate one of
        // the new size.
        m_Controller->SetImageBuffer(nullptr, 0, 0, 0);
        ReleaseVideoMemory();
    }
    if (m_Controller->GetImageBuffer() == nullptr && width != 0)
    {
        // The frame that announced the size is not in the buffer: the first
        // upload shows the clearing value.
        InitVideoMemory(width, height);
        // Handed over only if the allocation gave a buffer. The last argument is the row length in
        // bytes, at four bytes per BGRA32 pixel.
        if (GetImageBuffer() != nullptr)
            m_Controller->SetImageBuffer(GetImageBuffer(), GetDataWidth(), GetDataHeight(), GetStride() * 4);
    }
    UploadTextureData();
    // Cleared while the lock is still held, after the upload; until the mark is set again, Update
    // returns early.
    m_Controller->ClearUpdated();
}
