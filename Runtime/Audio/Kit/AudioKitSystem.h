#pragma once

// The audio kit's system: outputs, channels, groups, sounds and DSPs, and the
// mixer thread with its 64-bit sample clock.
//
// Threads: every operation is called from the main thread, except that sounds
// are also made on the loading thread. One kit mutex, recursive for its
// holder, is taken by every operation; the mixer takes it only at the start
// of a block (pending changes, the clock advanced past the block) and at its
// end (positions and ended channels). Decoding, PCM read callbacks and DSP
// read callbacks run without it. PCM read callbacks run one at a time under
// a second, callback mutex; the lock order is the callback mutex, then the
// kit mutex.

#include "Runtime/Audio/Kit/AudioKitChannel.h"
#include "Runtime/Audio/Kit/AudioKitChannelSlot.h"
#include "Runtime/Audio/Kit/AudioKitPanner.h"
#include "Runtime/Audio/Kit/AudioKitTypes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AudioKitChannelGroup;
class AudioKitDSP;
class AudioKitMixer;
class AudioKitOutput;
class AudioKitReverb;
class AudioKitSound;

// What a mixer thread tells the hook of its callbacks' caller.
enum class AudioKitMixerThreadEvent
{
    // The thread starts; no block is mixed yet.
    Started,
    // A block is mixed: every callback of the block has returned.
    BlockMixed,
    // The thread ends; no callback runs on it any more.
    Ending,
};
typedef void (*AudioKitMixerThreadHook)(AudioKitMixerThreadEvent event);

class AudioKitSystem
{
public:
    static int create(AudioKitSystem** system);
    // Called on every mixer thread started afterwards, on that thread, for
    // the per-thread state of the code its callbacks run (the engine keeps the
    // scripting runtime's attachment of the thread there). Null: none.
    static void SetMixerThreadHook(AudioKitMixerThreadHook hook);
    // The debug level is accepted and has no effect.
    static int setDebugLevel(unsigned int level);
    // Stops the mixer thread of every live system (installed with atexit at
    // the first create); the systems stay and can be released afterwards.
    static void StopAllMixers();

    int setOutput(int outputType);
    int getOutput(int* outputType) const;
    int getNumDrivers(int* count);
    int getDriver(int* driver) const;
    int getDriverInfo(int driver, std::string* name);
    // Caps are 0; OpenAL Soft devices report stereo.
    int getDriverCaps(int driver, unsigned int* caps, int* minFrequency, int* maxFrequency, int* speakerMode);
    int setDriver(int driver);
    int setSpeakerMode(int speakerMode);
    int getSpeakerMode(int* speakerMode) const;
    int setDSPBufferSize(unsigned int blockFrames, int blockCount);
    int getDSPBufferSize(unsigned int* blockFrames, int* blockCount) const;
    int setStreamBufferSize(unsigned int size, unsigned int timeUnit);
    int getStreamBufferSize(unsigned int* size, unsigned int* timeUnit) const;
    // The rate of a loopback output (a device gives its own).
    int setLoopbackRate(int rate);
    // Starts output and mixer. The platform record is accepted and ignored.
    int init(int maxChannels, unsigned int flags, void* platformRecord);
    // Stops the mixer and the output and frees every sound, group and DSP;
    // the system stays.
    int close();
    // close, then frees the system.
    int release();

    int setCallback(AudioKitSystemCallback callback);
    int set3DRolloffCallback(AudioKitRolloffCallback callback);
    int set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    int get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const;
    // Listener 0 only.
    int set3DListenerAttributes(int listener, const AudioKitVector* position, const AudioKitVector* velocity,
                                const AudioKitVector* forward, const AudioKitVector* up);
    // Listener 0's attributes, for tests.
    int get3DListenerAttributes(int listener, AudioKitVector* position, AudioKitVector* velocity,
                                AudioKitVector* forward, AudioKitVector* up) const;
    int getMasterChannelGroup(AudioKitChannelGroup** group);
    int createChannelGroup(const char* name, AudioKitChannelGroup** group);
    // Output rate, output channels and the largest input channel count (6).
    int getSoftwareFormat(int* rate, int* outputChannels, int* maxInputChannels) const;

    // nameOrData: a file path, or the bytes (open memory) or null (open user).
    int createSound(const char* nameOrData, uint32_t mode, const AudioKitCreateSoundInfo* info, AudioKitSound** sound);
    int playSound(AudioKitSound* sound, bool paused, AudioKitChannel* channel);
    int playDSP(AudioKitDSP* dsp, bool paused, AudioKitChannel* channel);
    int createDSP(const AudioKitDSPDescription* description, AudioKitDSP** dsp);
    // Built-in DSP types: 17, the SFX reverb (AudioKitSFXReverb).
    int createDSPByType(int type, AudioKitDSP** dsp);
    // A 3D reverb, inactive and "off" until set (AudioKitReverb).
    int createReverb(AudioKitReverb** reverb);
    // Returns once no block being mixed uses the DSP (a running read callback
    // has finished), without releasing anything.
    int waitForDSPIdle(AudioKitDSP* dsp);

    // Hold the kit mutex: no block starts meanwhile.
    int lockDSP();
    int unlockDSP();
    // The first frame of the next block the mixer starts.
    int getDSPClock(unsigned int* high, unsigned int* low) const;
    // Per-frame work on the main thread: 3D gains of every 3D channel.
    int update();

    // Loopback output: mixes frames (a whole number of blocks) on the mixer
    // thread and copies what OpenAL Soft rendered to out (frames × output
    // channels floats).
    int renderLoopback(float* out, unsigned int frames);

    int getUserData(void** userData) const;
    int setUserData(void* userData);

private:
    friend class AudioKitChannel;
    friend class AudioKitChannelGroup;
    friend class AudioKitDSP;
    friend class AudioKitSound;
    friend class AudioKitMixer;
    friend class AudioKitLock;
    friend class AudioKitUserDecoder;
    friend class AudioKitReverb;

    AudioKitSystem();
    ~AudioKitSystem();

    // The kit mutex, with its holder and depth (a release that waits for the
    // mixer must not run under it).
    void Lock();
    void Unlock();
    bool HeldByCaller() const;

    // Channel helpers, under the kit mutex.
    AudioKitChannelSlot* FindSlot(const AudioKitChannel& channel);
    const AudioKitChannelSlot* FindSlot(const AudioKitChannel& channel) const;
    void FreeSlot(uint32_t slot);
    int AllocateSlot(uint32_t* slot);
    void ComputeGains(uint32_t slot);
    float Audibility(const AudioKitChannelSlot& slot) const;
    int StartChannel(AudioKitSound* sound, AudioKitDSP* dsp, bool paused, AudioKitChannel* channel);
    // Waits until use reaches 0; false when the caller holds the kit mutex.
    bool WaitForIdle(const std::atomic<int>& use);
    void RemoveDSPFromGraph(AudioKitDSP* dsp);
    void ReleaseSoundNow(AudioKitSound* sound);
    void ReleaseGroupNow(AudioKitChannelGroup* group);
    int ReleaseReverb(AudioKitReverb* reverb);
    int CreateSoundUnlocked(const char* nameOrData, uint32_t mode, const AudioKitCreateSoundInfo& info,
                            AudioKitSound* sound);

    void MixerThreadMain();
    void StopMixer();

    // Configuration.
    int m_OutputType = kAudioKitOutputAutoDetect;
    int m_Driver = 0;
    int m_SpeakerMode = kAudioKitSpeakerModeStereo;
    unsigned int m_BlockFrames = 1024;
    int m_BlockCount = 4;
    unsigned int m_StreamBufferSize = 16384;
    unsigned int m_StreamBufferUnit = kAudioKitTimeUnitPCMBytes;
    int m_LoopbackRate = 44100;
    bool m_Initialized = false;
    int m_Rate = 44100;
    int m_OutputChannels = 2;
    std::unique_ptr<AudioKitOutput> m_Output;
    void* m_UserData = nullptr;

    AudioKitSystemCallback m_Callback = nullptr;
    AudioKitRolloffCallback m_RolloffCallback = nullptr;
    AudioKit3DSettings m_3DSettings;
    AudioKitListener m_Listener;

    // Objects.
    std::vector<AudioKitChannelSlot> m_Slots;
    uint64_t m_NextSequence = 0;
    AudioKitChannelGroup* m_Master = nullptr;
    std::vector<AudioKitChannelGroup*> m_Groups;
    uint32_t m_NextGroupID = 1;
    std::vector<AudioKitSound*> m_Sounds;
    std::vector<AudioKitDSP*> m_DSPs;
    std::vector<AudioKitReverb*> m_Reverbs;

    // The sample clock: the first frame of the next block.
    std::atomic<uint64_t> m_Clock{0};

    // Locks.
    mutable std::recursive_mutex m_KitMutex;
    std::atomic<std::thread::id> m_KitHolder{};
    int m_KitDepth = 0;
    std::recursive_mutex m_CallbackMutex;
    // Use counts reaching 0.
    std::mutex m_UseMutex;
    std::condition_variable m_UseReleased;

    // The mixer thread and its requests (loopback).
    std::unique_ptr<AudioKitMixer> m_Mixer;
    std::thread m_MixerThread;
    std::atomic<std::thread::id> m_MixerThreadID{};
    std::mutex m_RequestMutex;
    std::condition_variable m_RequestChanged;
    bool m_StopMixer = false;
    unsigned int m_RequestedBlocks = 0;
    float* m_RequestOut = nullptr;
};
