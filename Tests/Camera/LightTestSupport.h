/*
 * SetUp swaps in a recording device and fresh managers and remembers what was there before;
 * TearDown destroys the test's objects and puts the old ones back. Tests create lights and cameras
 * through the Make methods, which note the game objects' ids for that clean-up, and read the
 * results from m_Device or Registry(). A derived fixture that overrides TearDown has to call this
 * one as well.
 */
#pragma once

// The lighting tests' world: a device that keeps the light and ambient calls,
// the shader library's global sheet, a render manager with a 480 × 320 window
// and render settings in their slots, and lights on game objects destroyed
// with the fixture.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Support/RendererTestSupport.h"
#include "External/glimmer/Library/GlimmerLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <vector>

// Each override passes the call to the null device first, so the base class keeps its own state,
// and then stores the arguments. Lights and disable calls pile up in call order, while the ambient
// colour keeps just the latest value.
class LightRecordingDevice : public GfxDeviceNull
{
public:
    void SetLight(int light, const VertexLightParams& params) override
    {
        GfxDeviceNull::SetLight(light, params);
        lights.emplace_back(light, params);
    }
    void SetAmbient(const float ambient[4]) override
    {
        GfxDeviceNull::SetAmbient(ambient);
        // The parameter hides the member of the same name, so this-> is required.
        this->ambient = {ambient[0], ambient[1], ambient[2], ambient[3]};
    }
    void DisableLights(int startLight) override
    {
        GfxDeviceNull::DisableLights(startLight);
        disabledFrom.push_back(startLight);
    }

    std::vector<std::pair<int, VertexLightParams>> lights;
    // Starting at -1 keeps "never set" apart from a black ambient of zeros.
    std::array<float, 4> ambient{-1.0F, -1.0F, -1.0F, -1.0F};
    std::vector<int> disabledFrom;
};

class LightTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeRendererTests();
        static std::once_flag once;
        // SetUp runs for each test, but the class set-up and message tables are built once per
        // process.
        std::call_once(once,
                       []
                       {
                           Light::InitializeClass();
                           BuildMessageHandlerTables();
                       });
        Glimmer::InitializeGlimmer();
        m_PreviousDevice = SetGfxDevice(&m_Device);
        // The order matters: TearDown reads index 0 as the old render manager and index 1 as the
        // old render settings.
        for (int slot : {int(ManagerContext::kRenderManager), int(ManagerContext::kRenderSettings)})
            m_PreviousManagers.push_back(GetGameManagerIfExists(slot));
        m_RenderManager = static_cast<RenderManager*>(
            Object::Produce(kClassIDRenderManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManager(ManagerContext::kRenderManager, m_RenderManager);
        m_RenderManager->SetWindowRect(Rectf(0.0F, 0.0F, 480.0F, 320.0F));
        m_Settings = static_cast<RenderSettings*>(
            Object::Produce(kClassIDRenderSettings, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        // A test may destroy the settings itself. The saved id lets TearDown find that out without
        // touching a dangling pointer.
        m_SettingsInstanceID = m_Settings->GetInstanceID();
        SetGameManager(ManagerContext::kRenderSettings, m_Settings);
        SetActiveColorSpace(kGammaColorSpace);
    }

    void TearDown() override
    {
        // Game objects go first, while the settings, if a test has not destroyed them, can still
        // unlink their lights. Looking up by id skips objects a test has already destroyed.
        for (InstanceID id : m_Objects)
            if (Object* object = Object::LookupInstanceID(id))
                DestroyObjectImmediate(object, true);
        if (Object::LookupInstanceID(m_SettingsInstanceID) != nullptr)
            DestroySingleObject(m_Settings);
        DestroySingleObject(m_RenderManager);
        SetGameManager(ManagerContext::kRenderManager, m_PreviousManagers[0]);
        SetGameManager(ManagerContext::kRenderSettings, m_PreviousManagers[1]);
        // m_Device is a member of the fixture, so the old device has to be back before the fixture
        // goes away.
        SetGfxDevice(m_PreviousDevice);
        // Some tests switch to linear, which would otherwise leak into the next test.
        SetActiveColorSpace(kGammaColorSpace);
    }

    // A light of the type on a new game object at position, turned by
    // rotation; added (active) unless asked otherwise.
    Light* MakeLight(int type, const Vector3f& position = Vector3f(0.0F, 0.0F, 0.0F),
                     const Quaternionf& rotation = Quaternionf::identity, bool active = true)
    {
        // The object starts inactive so that Reset and SetType run before Activate, and the light
        // is added with its final type. AfterLoad runs in both cases, so an inactive light also
        // gets its keyword.
        Orvex::GameObject* gameObject = MakeGameObject("Light", false);
        m_Objects.push_back(gameObject->GetInstanceID());
        GetTransform(*gameObject).SetPosition(position);
        GetTransform(*gameObject).SetRotation(rotation);
        Light* light = static_cast<Light*>(AddComponentUnchecked(*gameObject, kClassIDLight, nullptr, nullptr));
        light->Reset();
        light->SetType(type);
        if (active)
            gameObject->Activate();
        light->AfterLoad(kAfterLoadInstantiateOrCode);
        return light;
    }

    // A directional light of the colour and intensity.
    Light* MakeDirectional(const ColorRGBAf& color, float intensity)
    {
        Light* light = MakeLight(kLightDirectional);
        light->SetColor(color);
        light->SetIntensity(intensity);
        // Colour and intensity are set after the light has been added, so the registry is asked to
        // rank it again with the final values.
        Registry().UpdateMainLight(*light);
        return light;
    }

    Camera* MakeCamera(const Vector3f& position)
    {
        Orvex::GameObject* gameObject = MakeGameObject("Camera", false);
        m_Objects.push_back(gameObject->GetInstanceID());
        GetTransform(*gameObject).SetPosition(position);
        Camera* camera = static_cast<Camera*>(AddComponentUnchecked(*gameObject, kClassIDCamera, nullptr, nullptr));
        gameObject->Activate();
        return camera;
    }

    // Reads through m_Settings, so it must not be called once a test has destroyed the settings.
    LightRegistry& Registry() { return m_Settings->GetLightRegistry(); }

    LightRecordingDevice m_Device;
    RenderSettings* m_Settings = nullptr;
    RenderManager* m_RenderManager = nullptr;

private:
    GfxDevice* m_PreviousDevice = nullptr;
    std::vector<GameManager*> m_PreviousManagers;
    std::vector<InstanceID> m_Objects;
    InstanceID m_SettingsInstanceID = 0;
};
