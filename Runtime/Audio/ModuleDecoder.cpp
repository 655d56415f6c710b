/*
 * Renders tracker modules through libopenmpt as interleaved stereo 16-bit frames. Open loads the
 * module, turns its repeats off and fixes the rate in m_Rate; the length, Read and Seek all use
 * that one rate, so their frame numbers agree. Probe works without a decoder: it loads a temporary
 * module just to learn its type.
 */
#include "Runtime/Audio/ModuleDecoder.h"

#include "Runtime/Audio/AudioDecoders.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"

#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
openmpt_module* AsModule(void* module)
{
    return static_cast<openmpt_module*>(module);
}

// The engine's type for libopenmpt's "type" metadata; 0 for the other
// tracker formats.
int ModuleSoundType(openmpt_module* module)
{
    // The library allocates this string, so it is copied before being freed and each return below
    // is free of cleanup.
    const char* type = openmpt_module_get_metadata(module, "type");
    if (type == nullptr)
        return 0;
    const std::string name(type);
    openmpt_free_string(type);
    if (name == "it")
        return kAudioKitSoundTypeIT;
    if (name == "mod")
        return kAudioKitSoundTypeMOD;
    if (name == "s3m")
        return kAudioKitSoundTypeS3M;
    if (name == "xm")
        return kAudioKitSoundTypeXM;
    return 0;
}
} // namespace

ModuleDecoder::~ModuleDecoder()
{
    if (m_Module != nullptr)
        openmpt_module_destroy(AsModule(m_Module));
}

std::unique_ptr<AudioKitDecoder> ModuleDecoder::Open(const std::shared_ptr<const std::vector<uint8_t>>& bytes,
                                                     int* result)
{
    std::unique_ptr<ModuleDecoder> decoder(new ModuleDecoder());
    int error = 0;
    const char* message = nullptr;
    openmpt_module* module =
        openmpt_module_create_from_memory2(bytes->data(), bytes->size(), &openmpt_log_func_silent, nullptr,
                                           &openmpt_error_func_ignore, nullptr, &error, &message, nullptr);
    // A message can come with success or failure, so it is freed before the module is checked.
    if (message != nullptr)
        openmpt_free_string(message);
    if (module == nullptr)
    {
        *result = kAudioKitErrFormat;
        return nullptr;
    }
    decoder->m_Module = module;
    // Once, and no fade-out tail past the end: the length is the duration.
    openmpt_module_set_repeat_count(module, 0);
    openmpt_module_ctl_set_text(module, "play.at_end", "stop");
    // Read once per decoder: a later change of the module rate does not disturb frame numbers
    // already handed out.
    decoder->m_Rate = AudioDecoders::GetModuleRate();
    const double seconds = openmpt_module_get_duration_seconds(module);
    // A duration of hours is only a claim: the length bounds nothing that
    // is allocated, and rendering ends where the module does.
    const double frames = std::isfinite(seconds) && seconds > 0.0 ? std::floor(seconds * decoder->m_Rate) : 0.0;
    decoder->m_Format.format = kAudioKitFormatPCM16;
    decoder->m_Format.channels = 2;
    decoder->m_Format.frequency = static_cast<float>(decoder->m_Rate);
    // A double beyond the range of uint64_t (about 1.845e19) must not be cast, so such a length
    // becomes 0. In the normal case 90.5 seconds at 44100 give 3991050 frames.
    decoder->m_Format.lengthFrames = frames < 1.8e19 ? static_cast<uint64_t>(frames) : 0;
    const int type = ModuleSoundType(module);
    // Tracker formats without a type of their own are reported as MOD here, while Probe answers 0
    // for them.
    decoder->m_Format.soundType = type != 0 ? type : kAudioKitSoundTypeMOD;
    *result = kAudioKitOK;
    return decoder;
}

int ModuleDecoder::Probe(const uint8_t* data, size_t size)
{
    int error = 0;
    const char* message = nullptr;
    // The size is passed twice, as the bytes given and as the whole file's size, since all of the
    // file is at hand.
    const int probed =
        openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_MODULES, data, size, size, &openmpt_log_func_silent,
                                  nullptr, &openmpt_error_func_ignore, nullptr, &error, &message);
    if (message != nullptr)
        openmpt_free_string(message);
    if (probed != OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS)
        return 0;
    // The header matched; only loading tells which tracker wrote it.
    openmpt_module* module = openmpt_module_create_from_memory2(
        data, size, &openmpt_log_func_silent, nullptr, &openmpt_error_func_ignore, nullptr, &error, &message, nullptr);
    if (message != nullptr)
        openmpt_free_string(message);
    if (module == nullptr)
        return 0;
    // The type has to be read before the module is destroyed, as the metadata comes from it.
    const int type = ModuleSoundType(module);
    openmpt_module_destroy(module);
    return type;
}

int ModuleDecoder::Read(void* out, int frames)
{
    if (frames <= 0)
        return 0;
    // Needs room for two int16_t, 4 bytes, per frame. The answer is the number of frames rendered,
    // which drops to 0 once the module has ended.
    return static_cast<int>(openmpt_module_read_interleaved_stereo(
        AsModule(m_Module), m_Rate, static_cast<size_t>(frames), static_cast<int16_t*>(out)));
}

bool ModuleDecoder::Seek(uint64_t frame)
{
    // The library seeks by time: frame 66150 at a rate of 44100 is 1.5 seconds.
    openmpt_module_set_position_seconds(AsModule(m_Module), static_cast<double>(frame) / m_Rate);
    return true;
}
