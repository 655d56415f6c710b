#pragma once

class AudioKitDSP;
class AudioSource;
class MonoBehaviour;

// What the audio sources and the listener need of script audio filters
// (behaviours with OnAudioFilterRead), filled by the code that runs those
// filters. A null member means there is no script filter: the sources and
// the listener then find only their built-in filters.
struct AudioCustomFilterSeams
{
    // The DSP of the behaviour's custom filter; with create set, the filter
    // is made first when the script reads audio and the behaviour is active.
    // Null when there is none.
    AudioKitDSP* (*getDSP)(MonoBehaviour& behaviour, bool create) = nullptr;
    // The custom filter a DSP carries as its user data is told which source
    // plays it as a channel; null forgets the source.
    void (*setPlayingSource)(void* customFilter, AudioSource* source) = nullptr;
    // Releases the DSP of the behaviour's custom filter, when it has one.
    void (*releaseDSP)(MonoBehaviour& behaviour) = nullptr;
};

AudioCustomFilterSeams& GetAudioCustomFilterSeams();
