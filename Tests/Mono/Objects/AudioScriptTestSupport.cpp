#include "Tests/Mono/Objects/AudioScriptTestSupport.h"

#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "PlatformDependent/iPhonePlayer/ScriptingDomainAttach.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKitLoopbackOutput.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"

#include <mono/metadata/object.h>

#include <gtest/gtest.h>

#include <memory>

AudioManager& StartLoopbackAudio()
{
    // The player's main makes the main run loop on the main thread first;
    // the attach step tells the main thread by it.
    GetMainRunLoop();
    SetScriptingDomainAttacher([](void* domain) { return AttachToScriptingDomain(static_cast<MonoDomain*>(domain)); });
    AudioKitOutput::SetDeviceFactory([] { return std::make_unique<AudioKitLoopbackOutput>(); });
    AudioManager* manager = GetAudioManagerIfExists();
    EXPECT_NE(manager, nullptr);
    manager->ReloadSystem();
    EXPECT_NE(manager->GetScriptBufferPool(), nullptr);
    return *manager;
}

std::vector<float> RenderLoopback(AudioManager& manager, int blocks)
{
    std::vector<float> out(kLoopbackBlockFrames * 2 * static_cast<size_t>(blocks));
    manager.GetSystem()->renderLoopback(out.data(), kLoopbackBlockFrames * static_cast<unsigned int>(blocks));
    return out;
}

AudioKitChannel PlayFedClip(AudioClip& clip)
{
    void* arguments[] = {ScriptingObjectOf(&clip)};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(ScriptMethodOf(BindingClass("AudioFeed"), "Attach"), nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(clip.InitUserSound("fed", 44100 * 10, 1, 44100, false, true));
    AudioKitChannel channel = clip.CreateChannel();
    EXPECT_TRUE(channel);
    channel.setPaused(false);
    return channel;
}
