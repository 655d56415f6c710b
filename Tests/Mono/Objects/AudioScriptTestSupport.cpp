/*
 * Lets tests hear script audio without a device: the kit is switched to a loopback output, a clip
 * fed by a script plays, and the mix is pulled out as floats. StartLoopbackAudio has to come
 * first, since it rebuilds the system that the playing and rendering use. Separately, a set of
 * threads occupies the scripting attach table, reporting to the test and waiting for release under
 * one mutex and condition variable.
 */
#include "Tests/Mono/Objects/AudioScriptTestSupport.h"

#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKitLoopbackOutput.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <gtest/gtest.h>

#include <memory>

AudioManager& StartLoopbackAudio()
{
    // The player's main makes the main run loop on the main thread first;
    // the attach step tells the main thread by it.
    GetMainRunLoop();
    InstallMonoScriptingDomainAttacher();
    // Set before ReloadSystem, so that the system built there gets the loopback output.
    AudioKitOutput::SetDeviceFactory([] { return std::make_unique<AudioKitLoopbackOutput>(); });
    AudioManager* manager = GetAudioManagerIfExists();
    EXPECT_NE(manager, nullptr);
    manager->ReloadSystem();
    EXPECT_NE(manager->GetScriptBufferPool(), nullptr);
    return *manager;
}

// The result is interleaved stereo, frame n at 2n and 2n + 1: 4 blocks of 1024 frames give 8192
// floats, while renderLoopback is told 4096 frames.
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
    // Ten seconds of mono at 44100 Hz, 441000 frames.
    EXPECT_TRUE(clip.InitUserSound("fed", 44100 * 10, 1, 44100, false, true));
    AudioKitChannel channel = clip.CreateChannel();
    EXPECT_TRUE(channel);
    channel.setPaused(false);
    return channel;
}

AttachTableHolders::AttachTableHolders()
{
    MonoDomain* domain = mono_domain_get_by_id(1) != nullptr ? mono_domain_get_by_id(1) : mono_get_root_domain();
    for (int index = 0; index < kHolders; ++index)
        m_Threads.emplace_back(
            [this, index, domain]
            {
                const bool holds = AttachToScriptingDomain(domain) != nullptr;
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Holds[index] = holds;
                ++m_Attached;
                m_Changed.notify_all();
                // The thread stays attached while it waits, which keeps its entry taken; the wait
                // gives up the mutex so the others can report.
                m_Changed.wait(lock, [&] { return m_Released == index || m_Released == kEveryone; });
                lock.unlock();
                if (holds)
                    DetachFromScriptingDomain();
                lock.lock();
                // Counts this thread a second time, now as detached: ReleaseOne waits for the step
                // from kHolders to kHolders + 1.
                ++m_Attached;
                m_Changed.notify_all();
            });
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [&] { return m_Attached == kHolders; });
    // Picks the first thread that got an entry, since releasing one without would free nothing.
    for (int index = 0; index < kHolders && m_Releasing < 0; ++index)
        if (m_Holds[index])
            m_Releasing = index;
}

// Works after ReleaseOne too: the thread let go earlier has its release already and is just
// joined.
AttachTableHolders::~AttachTableHolders()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Released = kEveryone;
        m_Changed.notify_all();
    }
    for (std::thread& thread : m_Threads)
        thread.join();
}

// Returns only once the chosen thread has detached, so its entry is free for the next block. It
// needs a holder with an entry and serves one call per object.
void AttachTableHolders::ReleaseOne()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Released = m_Releasing;
    m_Changed.notify_all();
    m_Changed.wait(lock, [&] { return m_Attached == kHolders + 1; });
}
