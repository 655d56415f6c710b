/*
 * Runs the audio kit: it owns the sounds, DSPs, reverbs, groups and channel slots, and one thread
 * that mixes blocks and writes them to an output. Output type, speaker mode and block size are set
 * first; init opens the output and starts the thread, and close stops it before freeing anything.
 * The kit mutex guards shared state and may be taken again by its holder. Calls that wait for the
 * mixer refuse a caller that holds it. Both kinds of playback meet in StartChannel, which claims a
 * slot and returns a handle that goes stale when the slot is freed.
 */
#include "Runtime/Audio/Kit/AudioKitSystem.h"

#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/Audio/Kit/AudioKitDecoder.h"
#include "Runtime/Audio/Kit/AudioKitFailureInjection.h"
#include "Runtime/Audio/Kit/AudioKitLock.h"
#include "Runtime/Audio/Kit/AudioKitLoopbackOutput.h"
#include "Runtime/Audio/Kit/AudioKitMixer.h"
#include "Runtime/Audio/Kit/AudioKitNoSoundOutput.h"
#include "Runtime/Audio/Kit/AudioKitOpenALStream.h"
#include "Runtime/Audio/Kit/AudioKitOutput.h"
#include "Runtime/Audio/Kit/AudioKitPCM.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitReverb.h"
#include "Runtime/Audio/Kit/AudioKitSFXReverb.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitUserDecoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <pthread.h>

namespace
{
// The priority number of a new channel; only channels at or above it are stolen.
constexpr int kNewChannelPriority = 128;
constexpr int kMaxChannels = 4093;

// Atomic because it may be set while a mixer thread is starting; each mixer thread reads it once.
std::atomic<AudioKitMixerThreadHook> gMixerThreadHook{nullptr};
} // namespace

AudioKitSystem::AudioKitSystem() = default;

namespace
{
// Every live system, for the exit hook. Never destroyed: the hook runs while
// statics are being torn down.
std::mutex& LiveSystemsMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

std::vector<AudioKitSystem*>& LiveSystems()
{
    static std::vector<AudioKitSystem*>* systems = new std::vector<AudioKitSystem*>();
    return *systems;
}
} // namespace

AudioKitSystem::~AudioKitSystem()
{
    // The system closes before it leaves the list, and the list mutex is taken only afterwards, so
    // it is not held while the mixer thread is joined here.
    close();
    std::lock_guard<std::mutex> lock(LiveSystemsMutex());
    std::vector<AudioKitSystem*>& systems = LiveSystems();
    systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
}

int AudioKitSystem::create(AudioKitSystem** system)
{
    if (system == nullptr)
        return kAudioKitErrInvalidParameter;
    // A process that exits with a system running (a start-up that failed
    // after the kit came up) stops the mixers first: atexit handlers run
    // before the destructors of libraries loaded earlier, OpenAL Soft's
    // among them, which would close a device the mixer still writes to.
    static std::once_flag hooked;
    // Registered once per process however many systems are created, since the hook walks the whole
    // list.
    std::call_once(hooked, [] { std::atexit(&AudioKitSystem::StopAllMixers); });
    *system = new AudioKitSystem();
    std::lock_guard<std::mutex> lock(LiveSystemsMutex());
    LiveSystems().push_back(*system);
    return kAudioKitOK;
}

void AudioKitSystem::StopAllMixers()
{
    // Only the threads are stopped; the objects stay allocated. Holding the list mutex keeps a
    // system from leaving the list during the walk.
    std::lock_guard<std::mutex> lock(LiveSystemsMutex());
    for (AudioKitSystem* system : LiveSystems())
        system->StopMixer();
}

int AudioKitSystem::setDebugLevel(unsigned int)
{
    return kAudioKitOK;
}

// The same thread may lock again, as getDriverInfo does when it calls getNumDrivers, so the mutex
// has to allow nesting. The depth is changed only while the mutex is held.
void AudioKitSystem::Lock()
{
    m_KitMutex.lock();
    m_KitHolder.store(std::this_thread::get_id());
    ++m_KitDepth;
}

void AudioKitSystem::Unlock()
{
    // The holder is cleared at the outermost unlock only, and before the mutex is let go. Clearing
    // it afterwards could erase the ID of the next holder.
    if (--m_KitDepth == 0)
        m_KitHolder.store(std::thread::id());
    m_KitMutex.unlock();
}

// Needs no lock: other threads store only their own ID or the empty one, so a match with the
// calling thread can come only from that thread's own Lock.
bool AudioKitSystem::HeldByCaller() const
{
    return m_KitHolder.load() == std::this_thread::get_id();
}

int AudioKitSystem::setOutput(int outputType)
{
    // An injected failure is returned before any state changes, so the system looks as if the call
    // had never been made.
    if (const int injected = AudioKitInjectedFailure(AudioKitInjectedStep::SetOutput); injected != 0)
        return injected;
    AudioKitLock kitLock(this);
    if (m_Initialized)
        return kAudioKitErrAlreadyInitialized;
    if (outputType != kAudioKitOutputAutoDetect && outputType != kAudioKitOutputDevice &&
        outputType != kAudioKitOutputNoSound && outputType != kAudioKitOutputLoopback)
        return kAudioKitErrInvalidParameter;
    // An output of another type is dropped, and getNumDrivers builds the right one when next
    // called. Setting the same type again keeps the existing output.
    if (outputType != m_OutputType)
        m_Output.reset();
    m_OutputType = outputType;
    return kAudioKitOK;
}

int AudioKitSystem::getOutput(int* outputType) const
{
    if (outputType == nullptr)
        return kAudioKitErrInvalidParameter;
    *outputType = m_OutputType;
    return kAudioKitOK;
}

// Also the place where the output object is made, on first use. Other methods call it for that
// effect and rely on m_Output being set when it returns success.
int AudioKitSystem::getNumDrivers(int* count)
{
    AudioKitLock kitLock(this);
    if (count == nullptr)
        return kAudioKitErrInvalidParameter;
    if (!m_Output)
    {
        if (m_OutputType == kAudioKitOutputNoSound)
            m_Output = std::make_unique<AudioKitNoSoundOutput>();
        else if (m_OutputType == kAudioKitOutputLoopback)
            m_Output = std::make_unique<AudioKitLoopbackOutput>();
        else
            m_Output = AudioKitOutput::CreateDevice();
        // The callback is copied under the kit mutex and called after this hold has ended, so the
        // user's code does not run inside it.
        m_Output->SetDeviceListChangedHandler(
            [this]
            {
                AudioKitSystemCallback callback;
                {
                    AudioKitLock kitLock(this);
                    callback = m_Callback;
                }
                if (callback != nullptr)
                    callback(this, kAudioKitSystemCallbackDeviceListChanged, nullptr, nullptr);
            });
    }
    return m_Output->GetNumDrivers(count);
}

int AudioKitSystem::getDriver(int* driver) const
{
    if (driver == nullptr)
        return kAudioKitErrInvalidParameter;
    *driver = m_Driver;
    return kAudioKitOK;
}

int AudioKitSystem::getDriverInfo(int driver, std::string* name)
{
    AudioKitLock kitLock(this);
    int count = 0;
    // The count is not used; the call makes sure that m_Output exists before it is asked for the
    // name.
    if (const int result = getNumDrivers(&count); result != kAudioKitOK)
        return result;
    if (name == nullptr)
        return kAudioKitErrInvalidParameter;
    return m_Output->GetDriverName(driver, name);
}

// Only the speaker mode comes from the driver. The capability bits and the frequency range are the
// same for every driver, and any output pointer may be null.
int AudioKitSystem::getDriverCaps(int driver, unsigned int* caps, int* minFrequency, int* maxFrequency,
                                  int* speakerMode)
{
    if (const int injected = AudioKitInjectedFailure(AudioKitInjectedStep::GetDriverCaps); injected != 0)
        return injected;
    AudioKitLock kitLock(this);
    int count = 0;
    if (const int result = getNumDrivers(&count); result != kAudioKitOK)
        return result;
    int mode = kAudioKitSpeakerModeStereo;
    // Asked before anything is written, so a driver the output rejects leaves the caller's
    // variables as they were.
    if (const int result = m_Output->GetDriverSpeakerMode(driver, &mode); result != kAudioKitOK)
        return result;
    if (caps != nullptr)
        *caps = 0;
    if (minFrequency != nullptr)
        *minFrequency = 8000;
    if (maxFrequency != nullptr)
        *maxFrequency = 192000;
    if (speakerMode != nullptr)
        *speakerMode = mode;
    return kAudioKitOK;
}

int AudioKitSystem::setDriver(int driver)
{
    AudioKitLock kitLock(this);
    int count = 0;
    if (const int result = getNumDrivers(&count); result != kAudioKitOK)
        return result;
    // With two drivers, 0 and 1 are accepted. With an empty list any index from 0 up is accepted,
    // so a choice can be stored while no device is present.
    if (driver < 0 || (driver >= count && count > 0))
        return kAudioKitErrInvalidParameter;
    // Stored only; init passes it to the output's Open.
    m_Driver = driver;
    return kAudioKitOK;
}

int AudioKitSystem::setSpeakerMode(int speakerMode)
{
    AudioKitLock kitLock(this);
    if (m_Initialized)
        return kAudioKitErrAlreadyInitialized;
    if (speakerMode < 0 || speakerMode >= kAudioKitSpeakerModeCount)
        return kAudioKitErrInvalidParameter;
    m_SpeakerMode = speakerMode;
    return kAudioKitOK;
}

int AudioKitSystem::getSpeakerMode(int* speakerMode) const
{
    if (speakerMode == nullptr)
        return kAudioKitErrInvalidParameter;
    *speakerMode = m_SpeakerMode;
    return kAudioKitOK;
}

int AudioKitSystem::setDSPBufferSize(unsigned int blockFrames, int blockCount)
{
    AudioKitLock kitLock(this);
    // The mixer thread sizes its buffer from the block length once, when it starts, so the length
    // must not change after init.
    if (m_Initialized)
        return kAudioKitErrAlreadyInitialized;
    if (blockFrames < 16 || blockFrames > 16384 || blockCount < 2 || blockCount > 16)
        return kAudioKitErrInvalidParameter;
    m_BlockFrames = blockFrames;
    m_BlockCount = blockCount;
    return kAudioKitOK;
}

int AudioKitSystem::getDSPBufferSize(unsigned int* blockFrames, int* blockCount) const
{
    if (blockFrames != nullptr)
        *blockFrames = m_BlockFrames;
    if (blockCount != nullptr)
        *blockCount = m_BlockCount;
    return kAudioKitOK;
}

int AudioKitSystem::setStreamBufferSize(unsigned int size, unsigned int timeUnit)
{
    AudioKitLock kitLock(this);
    // The unit is checked but the size is kept as given, without conversion.
    if (timeUnit != kAudioKitTimeUnitMS && timeUnit != kAudioKitTimeUnitPCM && timeUnit != kAudioKitTimeUnitPCMBytes &&
        timeUnit != kAudioKitTimeUnitRawBytes)
        return kAudioKitErrInvalidParameter;
    m_StreamBufferSize = size;
    m_StreamBufferUnit = timeUnit;
    return kAudioKitOK;
}

int AudioKitSystem::getStreamBufferSize(unsigned int* size, unsigned int* timeUnit) const
{
    if (size != nullptr)
        *size = m_StreamBufferSize;
    if (timeUnit != nullptr)
        *timeUnit = m_StreamBufferUnit;
    return kAudioKitOK;
}

int AudioKitSystem::setLoopbackRate(int rate)
{
    AudioKitLock kitLock(this);
    if (m_Initialized)
        return kAudioKitErrAlreadyInitialized;
    // Takes effect through init, and only when the output type is loopback.
    if (rate < 8000 || rate > 192000)
        return kAudioKitErrInvalidParameter;
    m_LoopbackRate = rate;
    return kAudioKitOK;
}

// Everything the mixer thread reads is set up under the kit mutex, and the thread starts last. The
// second and third arguments are ignored. A failure before the end leaves the system
// uninitialized, so init can be tried again.
int AudioKitSystem::init(int maxChannels, unsigned int, void*)
{
    {
        AudioKitLock kitLock(this);
        if (m_Initialized)
            return kAudioKitErrAlreadyInitialized;
        if (maxChannels <= 0 || maxChannels > kMaxChannels)
            return kAudioKitErrInvalidParameter;
        int count = 0;
        // Creates the output if no earlier driver query has done so; the Open below depends on it.
        if (const int result = getNumDrivers(&count); result != kAudioKitOK)
            return result;
        // Every mode other than mono is mixed as stereo.
        m_OutputChannels = m_SpeakerMode == kAudioKitSpeakerModeMono ? 1 : 2;
        // Open receives the address of the rate, and whatever it leaves there becomes the mixing
        // rate. Only loopback passes in a rate of its own.
        int rate = m_OutputType == kAudioKitOutputLoopback ? m_LoopbackRate : 0;
        if (const int result = m_Output->Open(m_Driver, m_OutputChannels, static_cast<int>(m_BlockFrames), &rate);
            result != kAudioKitOK)
        {
            m_Output->Close();
            return result;
        }
        m_Rate = rate;
        // The number of slots stays fixed until close, which lets a handle refer to its slot by
        // index.
        m_Slots.assign(static_cast<size_t>(maxChannels), AudioKitChannelSlot());
        // The master group is listed with the others, so close deletes it through the list;
        // m_Master is only a second pointer to it.
        m_Master = new AudioKitChannelGroup(this, "master", m_NextGroupID++);
        m_Groups.push_back(m_Master);
        m_Clock.store(0);
        m_Mixer = std::make_unique<AudioKitMixer>(*this, m_BlockFrames, m_OutputChannels, m_Rate);
        m_Initialized = true;
    }
    {
        // Clears what an earlier run left behind. A stop request still set from the last close
        // would end the new thread at its first check.
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        m_StopMixer = false;
        m_RequestedBlocks = 0;
    }
    // Started outside the kit mutex and after all setup, because the thread uses the output, the
    // mixer and the block size without taking that mutex itself.
    m_MixerThread = std::thread([this] { MixerThreadMain(); });
    return kAudioKitOK;
}

void AudioKitSystem::SetMixerThreadHook(AudioKitMixerThreadHook hook)
{
    gMixerThreadHook.store(hook);
}

// Each pass waits for a request if the output works on request, mixes one block, and writes it.
// The stop request is checked once per pass, so a block already begun is finished before the
// thread ends.
void AudioKitSystem::MixerThreadMain()
{
    // Published so that WaitForIdle and a sound's release can recognize a call made from a
    // callback on this thread, which must not wait for its own block.
    m_MixerThreadID.store(std::this_thread::get_id());
    // Linux limits a thread name to 15 characters plus the terminator.
    pthread_setname_np(pthread_self(), "OrvexMixer");
    // The thread keeps the hook it started with: it hears its own end.
    const AudioKitMixerThreadHook hook = gMixerThreadHook.load();
    if (hook != nullptr)
        hook(AudioKitMixerThreadEvent::Started);
    // Samples are counted over all channels: 1024 frames in stereo need 2048 floats.
    const size_t samples = static_cast<size_t>(m_BlockFrames) * m_OutputChannels;
    std::vector<float> block(samples);
    const bool onRequest = m_Output->MixesOnRequest();
    for (;;)
    {
        float* rendered = nullptr;
        if (onRequest)
        {
            std::unique_lock<std::mutex> lock(m_RequestMutex);
            // The condition is tested before sleeping and after each wake-up, so a request posted
            // early is not missed and a spurious wake-up mixes nothing.
            m_RequestChanged.wait(lock, [this] { return m_StopMixer || m_RequestedBlocks > 0; });
            if (m_StopMixer)
                break;
            // The destination is read under the mutex, but mixing and writing happen after it is
            // released, so StopMixer can post its request meanwhile.
            rendered = m_RequestOut;
        }
        else
        {
            // Other outputs have no wait in this loop; the mutex is taken just long enough to read
            // the stop request.
            std::lock_guard<std::mutex> lock(m_RequestMutex);
            if (m_StopMixer)
                break;
        }
        m_Mixer->MixBlock(block.data());
        if (hook != nullptr)
            hook(AudioKitMixerThreadEvent::BlockMixed);
        m_Output->Write(block.data(), static_cast<int>(m_BlockFrames), rendered);
        if (onRequest)
        {
            std::lock_guard<std::mutex> lock(m_RequestMutex);
            // Moves on to the next block of the caller's buffer. A request of three stereo blocks
            // of 1024 frames is written at float offsets 0, 2048 and 4096.
            m_RequestOut += samples;
            // The caller waits for the whole request: it is woken once.
            if (--m_RequestedBlocks == 0)
                m_RequestChanged.notify_all();
        }
    }
    if (hook != nullptr)
        hook(AudioKitMixerThreadEvent::Ending);
    // A thread-local OpenAL context is bound to this thread, so it has to be released here rather
    // than by whoever joins the thread.
    AudioKitOpenALStream::ReleaseThreadContext();
}

// Does nothing when no thread is running, so close, the destructor and the exit hook may each call
// it. The caller must not hold the kit mutex: a block that needs it could not finish, and the join
// would not return.
void AudioKitSystem::StopMixer()
{
    if (!m_MixerThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        m_StopMixer = true;
        m_RequestChanged.notify_all();
    }
    // Comes after the stop request is posted, so that a thread freed from a blocking Write meets
    // the request at its next check instead of starting another block.
    m_Output->Interrupt();
    m_MixerThread.join();
}

// Hands the caller's buffer to the mixer thread and sleeps until all of it is filled. It works
// only with outputs that mix on request.
int AudioKitSystem::renderLoopback(float* out, unsigned int frames)
{
    // The mixer takes the kit mutex while it mixes, so a caller holding it would wait for a block
    // that cannot finish.
    if (HeldByCaller())
        return kAudioKitErrLockedByCaller;
    if (!m_Initialized || !m_Output || !m_Output->MixesOnRequest())
        return kAudioKitErrNotReady;
    if (frames == 0)
        return kAudioKitOK;
    // Only whole blocks can be mixed. With blocks of 1024 frames, 2048 frames ask for 2 blocks and
    // 1500 are refused.
    if (out == nullptr || frames % m_BlockFrames != 0)
        return kAudioKitErrInvalidParameter;
    std::unique_lock<std::mutex> lock(m_RequestMutex);
    m_RequestOut = out;
    m_RequestedBlocks = frames / m_BlockFrames;
    // One condition variable serves both directions: here it wakes the mixer thread, and the mixer
    // thread signals it again when the count reaches 0. The wait below releases the mutex so that
    // the thread can work.
    m_RequestChanged.notify_all();
    m_RequestChanged.wait(lock, [this] { return m_RequestedBlocks == 0; });
    return kAudioKitOK;
}

int AudioKitSystem::close()
{
    if (HeldByCaller())
        return kAudioKitErrLockedByCaller;
    // The thread is joined before anything is freed, so no block can still be using a sound, DSP,
    // reverb or group. It must also happen before the kit mutex is taken, because the last block
    // may need that mutex.
    StopMixer();
    AudioKitLock kitLock(this);
    // Objects are deleted directly, without their own release calls. Pointers and channel handles
    // the user still has are dead from here on.
    for (AudioKitSound* sound : m_Sounds)
        delete sound;
    m_Sounds.clear();
    for (AudioKitDSP* dsp : m_DSPs)
        delete dsp;
    m_DSPs.clear();
    for (AudioKitReverb* reverb : m_Reverbs)
        delete reverb;
    m_Reverbs.clear();
    for (AudioKitChannelGroup* group : m_Groups)
        delete group;
    m_Groups.clear();
    m_Master = nullptr;
    m_Slots.clear();
    m_Mixer.reset();
    if (m_Output)
        m_Output->Close();
    // A later init builds a fresh output. The chosen output type, driver, speaker mode and block
    // size are kept.
    m_Output.reset();
    m_Initialized = false;
    return kAudioKitOK;
}

int AudioKitSystem::release()
{
    // Checked before the delete because close would refuse such a caller and leave the thread
    // running, and destroying a std::thread that is still joinable terminates the program.
    if (HeldByCaller())
        return kAudioKitErrLockedByCaller;
    delete this;
    return kAudioKitOK;
}

int AudioKitSystem::setCallback(AudioKitSystemCallback callback)
{
    if (const int injected = AudioKitInjectedFailure(AudioKitInjectedStep::SetCallback); injected != 0)
        return injected;
    AudioKitLock kitLock(this);
    m_Callback = callback;
    return kAudioKitOK;
}

int AudioKitSystem::set3DRolloffCallback(AudioKitRolloffCallback callback)
{
    if (const int injected = AudioKitInjectedFailure(AudioKitInjectedStep::Set3DRolloffCallback); injected != 0)
        return injected;
    AudioKitLock kitLock(this);
    m_RolloffCallback = callback;
    return kAudioKitOK;
}

int AudioKitSystem::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    AudioKitLock kitLock(this);
    // The values pass through Sanitize before they are stored, so get3DSettings may return
    // something other than what was passed in.
    m_3DSettings.dopplerScale = AudioKitPanner::Sanitize(dopplerScale, 0.0f, 10.0f, 1.0f);
    m_3DSettings.distanceFactor = AudioKitPanner::Sanitize(distanceFactor, 1e-6f, 1e6f, 1.0f);
    m_3DSettings.rolloffScale = AudioKitPanner::Sanitize(rolloffScale, 0.0f, 10.0f, 1.0f);
    return kAudioKitOK;
}

int AudioKitSystem::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const
{
    if (dopplerScale != nullptr)
        *dopplerScale = m_3DSettings.dopplerScale;
    if (distanceFactor != nullptr)
        *distanceFactor = m_3DSettings.distanceFactor;
    if (rolloffScale != nullptr)
        *rolloffScale = m_3DSettings.rolloffScale;
    return kAudioKitOK;
}

int AudioKitSystem::set3DListenerAttributes(int listener, const AudioKitVector* position,
                                            const AudioKitVector* velocity, const AudioKitVector* forward,
                                            const AudioKitVector* up)
{
    AudioKitLock kitLock(this);
    // There is a single listener, number 0. A null vector leaves that part unchanged. Playing 3D
    // channels follow the new attributes once their gains are computed again, as update does.
    if (listener != 0)
        return kAudioKitErrInvalidParameter;
    if (position != nullptr)
        m_Listener.position = AudioKitPanner::Sanitize(*position);
    if (velocity != nullptr)
        m_Listener.velocity = AudioKitPanner::Sanitize(*velocity);
    if (forward != nullptr)
        m_Listener.forward = AudioKitPanner::Sanitize(*forward);
    if (up != nullptr)
        m_Listener.up = AudioKitPanner::Sanitize(*up);
    return kAudioKitOK;
}

int AudioKitSystem::get3DListenerAttributes(int listener, AudioKitVector* position, AudioKitVector* velocity,
                                            AudioKitVector* forward, AudioKitVector* up) const
{
    AudioKitLock kitLock(const_cast<AudioKitSystem*>(this));
    if (listener != 0)
        return kAudioKitErrInvalidParameter;
    if (position != nullptr)
        *position = m_Listener.position;
    if (velocity != nullptr)
        *velocity = m_Listener.velocity;
    if (forward != nullptr)
        *forward = m_Listener.forward;
    if (up != nullptr)
        *up = m_Listener.up;
    return kAudioKitOK;
}

int AudioKitSystem::getMasterChannelGroup(AudioKitChannelGroup** group)
{
    if (const int injected = AudioKitInjectedFailure(AudioKitInjectedStep::GetMasterChannelGroup); injected != 0)
        return injected;
    AudioKitLock kitLock(this);
    if (group == nullptr)
        return kAudioKitErrInvalidParameter;
    if (!m_Initialized)
        return kAudioKitErrNotReady;
    *group = m_Master;
    return kAudioKitOK;
}

int AudioKitSystem::createChannelGroup(const char* name, AudioKitChannelGroup** group)
{
    if (const int injected = AudioKitInjectedFailure(AudioKitInjectedStep::CreateChannelGroup); injected != 0)
        return injected;
    AudioKitLock kitLock(this);
    if (group == nullptr)
        return kAudioKitErrInvalidParameter;
    if (!m_Initialized)
        return kAudioKitErrNotReady;
    *group = new AudioKitChannelGroup(this, name != nullptr ? name : "", m_NextGroupID++);
    // The system owns the group from here on; close deletes whatever is still listed.
    m_Groups.push_back(*group);
    return kAudioKitOK;
}

int AudioKitSystem::getSoftwareFormat(int* rate, int* outputChannels, int* maxInputChannels) const
{
    if (rate != nullptr)
        *rate = m_Rate;
    // Derived from the speaker mode by the same rule as in init, so it can be answered before
    // init. The rate is the one init obtained from the output.
    if (outputChannels != nullptr)
        *outputChannels = m_SpeakerMode == kAudioKitSpeakerModeMono ? 1 : 2;
    if (maxInputChannels != nullptr)
        *maxInputChannels = kAudioKitMaxInputChannels;
    return kAudioKitOK;
}

// Fills a new sound from the PCM callback, memory or a file, depending on the mode. It runs
// without the kit mutex, because loading may be slow and nobody else can see the sound yet. On
// failure the fields may be half filled; createSound deletes the sound, so the early returns need
// no clean-up.
int AudioKitSystem::CreateSoundUnlocked(const char* nameOrData, uint32_t mode, const AudioKitCreateSoundInfo& info,
                                        AudioKitSound* sound)
{
    const bool user = (mode & kAudioKitOpenUser) != 0;
    sound->m_Info = info;
    sound->m_UserData.store(info.userData);
    // A mode with both the stream and the compressed bit makes a stream.
    sound->m_Kind = (mode & kAudioKitCreateStream) != 0             ? AudioKitSound::kStream
                    : (mode & kAudioKitCreateCompressedSample) != 0 ? AudioKitSound::kCompressedSample
                                                                    : AudioKitSound::kSample;
    // The loop bits: normal wins over off; neither means off.
    uint32_t loop = (mode & kAudioKitLoopNormal) != 0 ? kAudioKitLoopNormal : kAudioKitLoopOff;
    // 3D wins over 2D in the same way, and neither means 2D.
    uint32_t space = (mode & kAudioKit3D) != 0 ? kAudioKit3D : kAudioKit2D;
    // Both pairs of bits are cleared before the chosen ones are added, so exactly one bit of each
    // pair remains.
    sound->m_Mode = (mode & ~(kAudioKitLoopOff | kAudioKitLoopNormal | kAudioKit2D | kAudioKit3D)) | loop | space;

    if (user)
    {
        // A record that cannot be right.
        if (info.numChannels < 1 || info.numChannels > kAudioKitMaxInputChannels || info.defaultFrequency <= 0 ||
            AudioKitPCM::BytesPerSample(info.format) == 0)
            return kAudioKitErrFormat;
        // The record gives its length in bytes. With 16-bit stereo a frame is 4 bytes, so a length
        // of 10 makes 2 frames and the last 2 bytes are dropped.
        const int frameBytes = AudioKitPCM::BytesPerSample(info.format) * info.numChannels;
        sound->m_SoundType = kAudioKitSoundTypeRaw;
        sound->m_Format = info.format;
        sound->m_Channels = info.numChannels;
        sound->m_Frequency = static_cast<float>(info.defaultFrequency);
        sound->m_LengthFrames = info.length / static_cast<unsigned int>(frameBytes);
        AudioKitPCMFormat format{info.format, info.numChannels, sound->m_Frequency, sound->m_LengthFrames};
        auto decoder = std::make_unique<AudioKitUserDecoder>(sound, info, format, m_CallbackMutex);
        if (sound->m_Kind == AudioKitSound::kStream)
        {
            sound->m_StreamDecoder = std::move(decoder);
            // A user stream has no encoded bytes. The empty buffer makes its raw length 0.
            sound->m_Bytes = std::make_shared<std::vector<uint8_t>>();
            return kAudioKitOK;
        }
        // A user sample (or compressed sample) is filled now, on this thread.
        sound->m_Kind = AudioKitSound::kSample;
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        try
        {
            // The new bytes start at zero, so frames that the decoder leaves unwritten stay zero.
            // The length comes from the caller's record, and an allocation that fails because of
            // it becomes a result code.
            bytes->resize(static_cast<size_t>(sound->m_LengthFrames) * frameBytes);
        }
        catch (const std::bad_alloc&)
        {
            return kAudioKitErrMemory;
        }
        // Read takes its frame count as an int, hence the cap at the largest one.
        decoder->Read(bytes->data(), static_cast<int>(std::min<uint64_t>(sound->m_LengthFrames, 0x7fffffff)));
        sound->m_Bytes = std::move(bytes);
        return kAudioKitOK;
    }

    // The encoded bytes: from memory, or read from the named file.
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    if ((mode & kAudioKitOpenMemory) != 0)
    {
        if (nameOrData == nullptr && info.length > 0)
            return kAudioKitErrInvalidParameter;
        // The bytes are copied, so the caller may free its memory once createSound returns.
        if (info.length > 0)
            bytes->assign(reinterpret_cast<const uint8_t*>(nameOrData),
                          reinterpret_cast<const uint8_t*>(nameOrData) + info.length);
    }
    else
    {
        if (nameOrData == nullptr)
            return kAudioKitErrInvalidParameter;
        // Opening at the end makes tellg return the file's size.
        std::ifstream file(nameOrData, std::ios::binary | std::ios::ate);
        if (!file)
            return kAudioKitErrFileNotFound;
        // Offset and length come from stored data: checked against the
        // file's real length in 64 bits before anything is allocated.
        const std::streamoff end = file.tellg();
        if (end < 0)
            return kAudioKitErrFileRead;
        const uint64_t fileLength = static_cast<uint64_t>(end);
        const uint64_t offset = info.fileOffset;
        // Tested first so that the subtractions below cannot wrap. In a file of 100 bytes with
        // offset 40, a length of 0 means the remaining 60 and a length of 70 is refused.
        if (offset > fileLength)
            return kAudioKitErrFileRead;
        const uint64_t length = info.length > 0 ? info.length : fileLength - offset;
        if (length > fileLength - offset)
            return kAudioKitErrFileRead;
        file.seekg(static_cast<std::streamoff>(offset));
        bytes->resize(static_cast<size_t>(length));
        if (length > 0)
            file.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(length));
        // Catches a failed seek as well as a short read. With length 0 nothing was read and the
        // count is still 0.
        if (!file || static_cast<uint64_t>(file.gcount()) != length)
            return kAudioKitErrFileRead;
    }
    // Raw PCM carries no header, so the record must describe it completely before a decoder is
    // made.
    if (info.suggestedSoundType == kAudioKitSoundTypeRaw &&
        (info.numChannels < 1 || info.numChannels > kAudioKitMaxInputChannels || info.defaultFrequency <= 0 ||
         AudioKitPCM::BytesPerSample(info.format) == 0))
        return kAudioKitErrFormat;
    int result = kAudioKitOK;
    // A read-only view of the same vector, not a copy. The raw path below still resizes it through
    // the non-const pointer.
    std::shared_ptr<const std::vector<uint8_t>> shared = bytes;
    std::unique_ptr<AudioKitDecoder> decoder = AudioKitDecoder::Create(shared, info, mode, &result);
    if (!decoder)
        return result;
    const AudioKitPCMFormat& format = decoder->Format();
    // Written as a negated comparison so that a NaN frequency is refused too.
    if (format.channels < 1 || format.channels > kAudioKitMaxInputChannels || !(format.frequency > 0.0f) ||
        AudioKitPCM::BytesPerSample(format.format) == 0)
        return kAudioKitErrFormat;
    // The type the decoder found wins; the caller's suggestion is used only when the decoder
    // reports it as unknown.
    sound->m_SoundType = format.soundType != kAudioKitSoundTypeUnknown ? format.soundType : info.suggestedSoundType;
    sound->m_Format = format.format;
    sound->m_Channels = format.channels;
    sound->m_Frequency = format.frequency;
    sound->m_LengthFrames = format.lengthFrames;
    if (sound->m_Kind == AudioKitSound::kStream)
    {
        // A stream keeps this decoder together with the encoded bytes it reads. A compressed
        // sample keeps only the bytes, so its decoder ends with this call.
        sound->m_StreamDecoder = std::move(decoder);
        sound->m_Bytes = std::move(shared);
        return kAudioKitOK;
    }
    if (sound->m_Kind == AudioKitSound::kCompressedSample)
    {
        sound->m_Bytes = std::move(shared);
        return kAudioKitOK;
    }
    // A decompressed sample: the decoder's PCM, in its format.
    if (info.suggestedSoundType == kAudioKitSoundTypeRaw)
    {
        const size_t frameBytes = static_cast<size_t>(AudioKitPCM::BytesPerSample(format.format)) * format.channels;
        // The bytes already are the PCM, so they are trimmed to whole frames rather than decoded:
        // 10 bytes of 4-byte frames become 8.
        bytes->resize(static_cast<size_t>(format.lengthFrames) * frameBytes);
        sound->m_Bytes = std::move(shared);
        return kAudioKitOK;
    }
    const size_t frameBytes = static_cast<size_t>(AudioKitPCM::BytesPerSample(format.format)) * format.channels;
    // A claimed length past the cap is refused at once (a module that runs
    // for hours); a smaller claim sizes nothing: the sample grows with what
    // the decoder delivers, up to the cap.
    if (format.lengthFrames > kAudioKitMaxDecodedBytes / frameBytes)
        return kAudioKitErrFormat;
    auto pcm = std::make_shared<std::vector<uint8_t>>();
    // 4096 frames per read; for 16-bit stereo that is a buffer of 16384 bytes.
    std::vector<uint8_t> chunk(frameBytes * 4096);
    for (;;)
    {
        const int got = decoder->Read(chunk.data(), 4096);
        // A negative result ends the loop just like the end of the data, and the frames decoded so
        // far are kept.
        if (got <= 0)
            break;
        // Checked before the chunk is added, so the sample never grows past the cap, whatever
        // length the decoder claimed.
        if (pcm->size() + static_cast<size_t>(got) * frameBytes > kAudioKitMaxDecodedBytes)
            return kAudioKitErrFormat;
        pcm->insert(pcm->end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got * frameBytes));
    }
    // The length is taken from what was delivered and replaces the decoder's claim.
    sound->m_LengthFrames = pcm->size() / frameBytes;
    sound->m_Bytes = std::move(pcm);
    return kAudioKitOK;
}

// Works in three steps: check under the kit mutex, load without it, then publish under it. The
// caller's pointer is null until the sound is complete, so a failed call leaves no dangling sound
// behind.
int AudioKitSystem::createSound(const char* nameOrData, uint32_t mode, const AudioKitCreateSoundInfo* info,
                                AudioKitSound** sound)
{
    if (sound == nullptr)
        return kAudioKitErrInvalidParameter;
    *sound = nullptr;
    {
        AudioKitLock kitLock(this);
        if (!m_Initialized)
            return kAudioKitErrNotReady;
    }
    const AudioKitCreateSoundInfo empty;
    const AudioKitCreateSoundInfo& record = info != nullptr ? *info : empty;
    // A user sample's fill runs the PCM read callback under the callback
    // mutex, without the kit mutex (the sound is not visible yet); the kit
    // mutex is taken afterwards, only to publish.
    AudioKitSound* made = new AudioKitSound(this);
    int result = CreateSoundUnlocked(nameOrData, mode, record, made);
    AudioKitLock kitLock(this);
    // The system may have been closed while the mutex was free, so the state is checked again
    // before the sound joins a list that close has already emptied.
    if (result == kAudioKitOK && !m_Initialized)
        result = kAudioKitErrNotReady;
    if (result != kAudioKitOK)
    {
        // The sound was never listed or played, so it can be deleted directly, without the waiting
        // that release does.
        delete made;
        return result;
    }
    *sound = made;
    m_Sounds.push_back(made);
    return kAudioKitOK;
}

// Turns a handle into its slot, or null when the handle belongs to another system, lies outside
// the slots or has gone stale. Call it with the kit mutex held, and use the pointer only under
// that same hold, since the slot can be freed and reused afterwards.
AudioKitChannelSlot* AudioKitSystem::FindSlot(const AudioKitChannel& channel)
{
    if (channel.GetSystem() != this || channel.GetSlot() >= m_Slots.size())
        return nullptr;
    AudioKitChannelSlot& slot = m_Slots[channel.GetSlot()];
    return slot.active && slot.generation == channel.GetGeneration() ? &slot : nullptr;
}

const AudioKitChannelSlot* AudioKitSystem::FindSlot(const AudioKitChannel& channel) const
{
    return const_cast<AudioKitSystem*>(this)->FindSlot(channel);
}

// Resets the slot and moves its generation on. If the slot was at 7, handles carrying 7 no longer
// match once it is 8, even after the slot is active again. From 0xffffffff the sum wraps to 0 and
// is replaced by 1.
void AudioKitSystem::FreeSlot(uint32_t slot)
{
    AudioKitChannelSlot& record = m_Slots[slot];
    const uint32_t generation = record.generation + 1;
    record = AudioKitChannelSlot();
    // Generation 0 is never used: a default handle names nothing alive.
    record.generation = generation == 0 ? 1 : generation;
}

// The channel's volume times its largest gain, used to rank channels for stealing. Neither the
// group's volume nor the paused state is counted.
float AudioKitSystem::Audibility(const AudioKitChannelSlot& slot) const
{
    if (slot.mute)
        return 0.0f;
    float loudest = 0.0f;
    for (const auto& gains : slot.gains.gains)
        loudest = std::max({loudest, gains[0], gains[1]});
    return slot.volume * loudest;
}

// Prefers the first idle slot and steals one only when all are busy. The slot is returned still
// inactive, so the caller must fill it under the same hold of the kit mutex.
int AudioKitSystem::AllocateSlot(uint32_t* slot)
{
    for (uint32_t i = 0; i < m_Slots.size(); ++i)
        if (!m_Slots[i].active)
        {
            *slot = i;
            return kAudioKitOK;
        }
    // Every channel busy: the least important is stolen, the largest priority
    // number, then the quietest, then the oldest.
    int victim = -1;
    for (uint32_t i = 0; i < m_Slots.size(); ++i)
    {
        const AudioKitChannelSlot& candidate = m_Slots[i];
        // The first channel is the starting candidate; the others replace it only by losing a
        // comparison.
        if (victim < 0)
        {
            victim = static_cast<int>(i);
            continue;
        }
        const AudioKitChannelSlot& current = m_Slots[static_cast<size_t>(victim)];
        // A larger number means less important. With priorities 100, 200 and 200 the first is
        // spared, and the two at 200 are compared by loudness.
        if (candidate.priority != current.priority)
        {
            if (candidate.priority > current.priority)
                victim = static_cast<int>(i);
            continue;
        }
        const float a = Audibility(candidate), b = Audibility(current);
        if (a != b)
        {
            if (a < b)
                victim = static_cast<int>(i);
            continue;
        }
        // Sequence numbers grow with every start, so the smaller one has been playing longer.
        if (candidate.sequence < current.sequence)
            victim = static_cast<int>(i);
    }
    // A new channel does not displace more important ones: if the largest number found is 100,
    // nothing is stolen and the call fails.
    if (victim < 0 || m_Slots[static_cast<size_t>(victim)].priority < kNewChannelPriority)
        return kAudioKitErrNoFreeChannel;
    FreeSlot(static_cast<uint32_t>(victim));
    *slot = static_cast<uint32_t>(victim);
    return kAudioKitOK;
}

// Recomputes one slot's gains from its position, the listener and the 3D settings. The kit mutex
// must be held. StartChannel calls it for a new channel and update for the 3D ones.
void AudioKitSystem::ComputeGains(uint32_t index)
{
    AudioKitChannelSlot& slot = m_Slots[index];
    // A DSP channel has no sound to give a channel count, so it takes that of the output.
    const int channels = slot.sound != nullptr ? slot.sound->m_Channels : m_OutputChannels;
    slot.pan.channels = channels;
    slot.pan.is3D = (slot.mode & kAudioKit3D) != 0;
    float distanceGain = 1.0f;
    if (slot.pan.is3D)
    {
        const float distance = AudioKitPanner::Distance(slot.pan.position, m_Listener);
        if ((slot.mode & kAudioKit3DCustomRolloff) != 0 && m_RolloffCallback != nullptr)
        {
            // The user's callback runs with the kit mutex held and gets a handle to this slot. The
            // handle also records the generation, which the check after the call compares.
            AudioKitChannel channel(this, index, slot.generation);
            distanceGain = AudioKitPanner::Sanitize(m_RolloffCallback(&channel, distance), 0.0f, 1000.0f, 0.0f);
            // The callback may have stopped the channel.
            if (!slot.active || slot.generation != channel.GetGeneration())
                return;
        }
        else
            distanceGain = AudioKitPanner::InverseDistanceClamped(distance, slot.minDistance, slot.maxDistance,
                                                                  m_3DSettings.rolloffScale);
    }
    slot.gains = AudioKitPanner::Compute(slot.pan, m_Listener, m_3DSettings, distanceGain);
    // Raised after each completed computation, so a changed number means the gains were written
    // again.
    ++slot.gainsVersion;
}

// The common path of playSound and playDSP; one of the two pointers is null. It validates, claims
// a slot, fills it, computes the gains and hands out the handle, all under one hold of the kit
// mutex.
int AudioKitSystem::StartChannel(AudioKitSound* sound, AudioKitDSP* dsp, bool paused, AudioKitChannel* channel)
{
    AudioKitLock kitLock(this);
    if (channel == nullptr)
        return kAudioKitErrInvalidParameter;
    *channel = AudioKitChannel();
    if (!m_Initialized)
        return kAudioKitErrNotReady;
    // The pointer is only compared with the list, not followed, so a sound that was already
    // released is refused without its memory being read.
    if (sound != nullptr && std::find(m_Sounds.begin(), m_Sounds.end(), sound) == m_Sounds.end())
        return kAudioKitErrInvalidHandle;
    if (dsp != nullptr && std::find(m_DSPs.begin(), m_DSPs.end(), dsp) == m_DSPs.end())
        return kAudioKitErrInvalidHandle;
    // A stream plays on one channel at a time.
    if (sound != nullptr && sound->m_Kind == AudioKitSound::kStream)
        if (FindSlot(sound->m_StreamChannel) != nullptr)
            FreeSlot(sound->m_StreamChannel.GetSlot());
    uint32_t index = 0;
    // On failure the caller keeps the default handle assigned above.
    if (const int result = AllocateSlot(&index); result != kAudioKitOK)
        return result;
    AudioKitChannelSlot& slot = m_Slots[index];
    slot.active = true;
    slot.sound = sound;
    slot.dsp = dsp;
    slot.group = m_Master;
    slot.paused = paused;
    slot.everUnpaused = !paused;
    // Records the starting order that AllocateSlot uses to find the oldest channel.
    slot.sequence = m_NextSequence++;
    if (sound != nullptr)
    {
        // Copied from the sound, so each channel has its own mode and frequency from here on.
        slot.mode = sound->m_Mode;
        slot.frequency = sound->m_Frequency;
    }
    else
    {
        // A DSP has neither mode nor frequency of its own: it plays in 2D, without looping, at the
        // mixing rate.
        slot.mode = kAudioKitLoopOff | kAudioKit2D;
        slot.frequency = static_cast<float>(m_Rate);
    }
    // Must follow the assignments above, because the computation reads the slot's sound and mode.
    ComputeGains(index);
    *channel = AudioKitChannel(this, index, slot.generation);
    // Remembered so that the next start of this stream can find and free this channel.
    if (sound != nullptr && sound->m_Kind == AudioKitSound::kStream)
        sound->m_StreamChannel = *channel;
    return kAudioKitOK;
}

int AudioKitSystem::playSound(AudioKitSound* sound, bool paused, AudioKitChannel* channel)
{
    if (sound == nullptr)
        return kAudioKitErrInvalidParameter;
    return StartChannel(sound, nullptr, paused, channel);
}

int AudioKitSystem::playDSP(AudioKitDSP* dsp, bool paused, AudioKitChannel* channel)
{
    if (dsp == nullptr)
        return kAudioKitErrInvalidParameter;
    // Held over both steps, so the mixer sees no state between leaving the old place and starting
    // the new channel. StartChannel takes the mutex again, nested.
    AudioKitLock kitLock(this);
    // A DSP sits in one place at a time.
    if (std::find(m_DSPs.begin(), m_DSPs.end(), dsp) != m_DSPs.end())
        RemoveDSPFromGraph(dsp);
    return StartChannel(nullptr, dsp, paused, channel);
}

int AudioKitSystem::createDSP(const AudioKitDSPDescription* description, AudioKitDSP** dsp)
{
    AudioKitLock kitLock(this);
    if (description == nullptr || dsp == nullptr)
        return kAudioKitErrInvalidParameter;
    if (!m_Initialized)
        return kAudioKitErrNotReady;
    *dsp = new AudioKitDSP(this, *description, 0, 0);
    m_DSPs.push_back(*dsp);
    return kAudioKitOK;
}

int AudioKitSystem::createDSPByType(int type, AudioKitDSP** dsp)
{
    AudioKitLock kitLock(this);
    if (dsp == nullptr)
        return kAudioKitErrInvalidParameter;
    *dsp = nullptr;
    // The one built-in type: the SFX reverb.
    if (type != AudioKitSFXReverb::kDSPType)
        return kAudioKitErrUnsupportedType;
    if (!m_Initialized)
        return kAudioKitErrNotReady;
    AudioKitDSPDescription description;
    // The built-in reverb is reached through the same read callback as a user's DSP, so it needs
    // no separate path here.
    description.read = &AudioKitDSP::ReverbRead;
    auto* made = new AudioKitDSP(this, description, type, AudioKitSFXReverb::kParameterCount);
    // Uses the rate that init obtained, which is why the initialized check has to come first.
    made->m_Reverb = std::make_unique<AudioKitSFXReverb>(m_Rate);
    // Copies the reverb's starting values into the DSP's own parameter list, so both agree before
    // the first change.
    for (int i = 0; i < AudioKitSFXReverb::kParameterCount; ++i)
        made->m_Parameters[static_cast<size_t>(i)] = made->m_Reverb->GetParameter(i);
    m_DSPs.push_back(made);
    *dsp = made;
    return kAudioKitOK;
}

int AudioKitSystem::createReverb(AudioKitReverb** reverb)
{
    AudioKitLock kitLock(this);
    if (reverb == nullptr)
        return kAudioKitErrInvalidParameter;
    *reverb = nullptr;
    if (!m_Initialized)
        return kAudioKitErrNotReady;
    auto* made = new AudioKitReverb(this);
    m_Reverbs.push_back(made);
    *reverb = made;
    return kAudioKitOK;
}

int AudioKitSystem::ReleaseReverb(AudioKitReverb* reverb)
{
    // The mixer reads reverbs only under the kit mutex: no block holds one.
    AudioKitLock kitLock(this);
    // Comparing pointers refuses a reverb that was already released without touching its memory.
    auto found = std::find(m_Reverbs.begin(), m_Reverbs.end(), reverb);
    if (found == m_Reverbs.end())
        return kAudioKitErrInvalidHandle;
    m_Reverbs.erase(found);
    delete reverb;
    return kAudioKitOK;
}

// Waits until a use count drops to 0 and returns true. A caller that must not wait gets an
// immediate answer instead, and false then means that a block is still using the object.
bool AudioKitSystem::WaitForIdle(const std::atomic<int>& use)
{
    // The mixer thread itself (a callback) never waits for its own block.
    if (HeldByCaller() || std::this_thread::get_id() == m_MixerThreadID.load())
        return use.load() == 0;
    std::unique_lock<std::mutex> lock(m_UseMutex);
    // The count is tested before sleeping and again after every wake-up, so a signal meant for
    // another object only causes another look.
    m_UseReleased.wait(lock, [&use] { return use.load() == 0; });
    return true;
}

int AudioKitSystem::waitForDSPIdle(AudioKitDSP* dsp)
{
    {
        // This hold ends before the wait, because the mixer may need the kit mutex to finish the
        // block.
        AudioKitLock kitLock(this);
        if (dsp == nullptr || std::find(m_DSPs.begin(), m_DSPs.end(), dsp) == m_DSPs.end())
            return kAudioKitErrInvalidHandle;
    }
    // False comes back only when the caller was not allowed to wait and the DSP is still in use.
    return WaitForIdle(dsp->m_UseCount) ? kAudioKitOK : kAudioKitErrLockedByCaller;
}

// Takes the DSP out of its group's chain and frees the slots that play it. The kit mutex must be
// held. The object itself is not deleted.
void AudioKitSystem::RemoveDSPFromGraph(AudioKitDSP* dsp)
{
    if (dsp->m_Group != nullptr)
    {
        auto& chain = dsp->m_Group->m_Chain;
        chain.erase(std::remove(chain.begin(), chain.end(), dsp), chain.end());
        dsp->m_Group = nullptr;
    }
    for (uint32_t i = 0; i < m_Slots.size(); ++i)
        if (m_Slots[i].active && m_Slots[i].dsp == dsp)
            FreeSlot(i);
}

int AudioKitSystem::lockDSP()
{
    // The mutex stays held after the return, until unlockDSP is called on the same thread. In
    // between, close, release and renderLoopback are refused for this caller.
    Lock();
    return kAudioKitOK;
}

int AudioKitSystem::unlockDSP()
{
    // A mutex may be unlocked only by the thread that holds it, so a call without a matching
    // lockDSP is turned away.
    if (!HeldByCaller())
        return kAudioKitErrInvalidParameter;
    Unlock();
    return kAudioKitOK;
}

int AudioKitSystem::getDSPClock(unsigned int* high, unsigned int* low) const
{
    // Loaded once, so that both halves belong to the same moment: 0x100000005 gives high 1 and low
    // 5.
    const uint64_t clock = m_Clock.load();
    if (high != nullptr)
        *high = static_cast<unsigned int>(clock >> 32);
    if (low != nullptr)
        *low = static_cast<unsigned int>(clock & 0xffffffffu);
    return kAudioKitOK;
}

// Brings 3D channels in line with the current listener, positions and settings. Custom rolloff
// callbacks run on the calling thread during this call.
int AudioKitSystem::update()
{
    AudioKitLock kitLock(this);
    if (!m_Initialized)
        return kAudioKitErrNotReady;
    // 2D channels are skipped because no distance enters their gains. A callback may free slots
    // during the loop, so each slot is checked for being active just before it is used.
    for (uint32_t i = 0; i < m_Slots.size(); ++i)
        if (m_Slots[i].active && (m_Slots[i].mode & kAudioKit3D) != 0)
            ComputeGains(i);
    return kAudioKitOK;
}

int AudioKitSystem::getUserData(void** userData) const
{
    if (userData == nullptr)
        return kAudioKitErrInvalidParameter;
    *userData = m_UserData;
    return kAudioKitOK;
}

int AudioKitSystem::setUserData(void* userData)
{
    m_UserData = userData;
    return kAudioKitOK;
}
