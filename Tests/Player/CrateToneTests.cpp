// The default data listened to: a headless run under OpenAL Soft's wave
// writer leaves the crate's half-second tone in the file, at the level its
// rolloff and 3D panning give at its place relative to the camera, halved by
// the camera's script filter on the master group.
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
struct Placement
{
    bool seen = false;
    Vector3f crate;
    Vector3f camera;
    Vector3f forward;
    Vector3f up;
    float minDistance = 0.0f;
};
Placement gPlacement;

void ReadPlacement(int)
{
    Orvex::GameObject* crate = FindGameObject("Crate A");
    Orvex::GameObject* camera = FindGameObject("Main Camera");
    if (crate == nullptr || camera == nullptr)
        return;
    const Transform& listener = *camera->QueryTransform();
    gPlacement.seen = true;
    gPlacement.crate = crate->QueryTransform()->GetPosition();
    gPlacement.camera = listener.GetPosition();
    gPlacement.forward = NormalizeSafe(listener.TransformDirection(Vector3f(0, 0, 1)));
    gPlacement.up = NormalizeSafe(listener.TransformDirection(Vector3f(0, 1, 0)));
    if (const auto* source = static_cast<const AudioSource*>(crate->FindComponent(kClassIDAudioSource)))
        gPlacement.minDistance = source->GetMinDistance();
}

// The float stereo frames of the wave writer's file (its "data" chunk).
std::vector<float> ReadWaveFrames(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            const size_t available = std::min<size_t>(size, bytes.size() - at - 8);
            std::vector<float> samples(available / 4);
            std::memcpy(samples.data(), &bytes[at + 8], samples.size() * 4);
            return samples;
        }
        at += 8 + size + (size & 1u);
    }
    return {};
}
} // namespace

TEST(CrateTone, TheWaveFileHoldsTheCratesToneAtItsPlace)
{
    RunInFreshProcess(
        []
        {
            const std::filesystem::path folder = MakeTemporaryFolder("crate-tone");
            const std::string wavePath = (folder / "out.wav").string();
            const std::string confPath = (folder / "alsoft.conf").string();
            std::ofstream(confPath) << "[general]\nchannels=stereo\nsample-type=float32\nfrequency=44100\n"
                                    << "[wave]\nfile=" << wavePath << "\n";
            setenv("ALSOFT_DRIVERS", "wave", 1);
            setenv("ALSOFT_CONF", confPath.c_str(), 1);
            AppController::SetFrameHook(&ReadPlacement);
            RunDefaultDataHeadless(60);
            ASSERT_TRUE(gPlacement.seen);

            const std::vector<float> samples = ReadWaveFrames(wavePath);
            const int rate = 44100;
            const size_t frames = samples.size() / 2;
            ASSERT_GT(frames, size_t(rate));
            // The tone's frames (a late block may leave a gap: count them).
            std::vector<size_t> toneFrames;
            for (size_t i = 0; i < frames; ++i)
                if (samples[2 * i] != 0.0f || samples[2 * i + 1] != 0.0f)
                    toneFrames.push_back(i);
            // Half a second: the tone ends well before frame 30 loads level 1
            // (a second of display ticks), which destroys the crate.
            const long expectedFrames = rate / 2;
            EXPECT_NEAR(double(toneFrames.size()), double(expectedFrames), 1024.0) << "one DSP block";
            ASSERT_GT(toneFrames.size(), size_t(rate) / 4);

            // Frequency from the upward zero crossings of the left channel
            // over the tone's frames, and the level of each channel as RMS.
            int crossings = 0;
            double leftSquares = 0.0;
            double rightSquares = 0.0;
            for (size_t k = 0; k < toneFrames.size(); ++k)
            {
                const size_t i = toneFrames[k];
                leftSquares += double(samples[2 * i]) * samples[2 * i];
                rightSquares += double(samples[2 * i + 1]) * samples[2 * i + 1];
            }
            // A quantised sine meets exact zeros near its crossings: every
            // frame between the first and the last tone frame counts.
            for (size_t i = toneFrames.front() + 1; i <= toneFrames.back(); ++i)
                if (samples[2 * (i - 1)] < 0.0f && samples[2 * i] >= 0.0f)
                    ++crossings;
            EXPECT_NEAR(crossings * double(rate) / double(toneFrames.size()), 440.0, 4.0)
                << crossings << " crossings over " << toneFrames.size() << " frames from " << toneFrames.front()
                << " to " << toneFrames.back();

            // Logarithmic rolloff from the source's MinDistance (farther than
            // the crate is, so that the tone is heard), constant-power panning
            // by the listener-relative right component, a clip at amplitude
            // 0.8 (the sine's RMS is 0.8 / sqrt 2), halved by the filter.
            const Vector3f toCrate = gPlacement.crate - gPlacement.camera;
            const float distance = Magnitude(toCrate);
            const Vector3f right = Cross(gPlacement.up, gPlacement.forward);
            const double x = Dot(toCrate, right) / (distance * Magnitude(right));
            const double angle = (x + 1.0) * M_PI / 4.0;
            ASSERT_GT(gPlacement.minDistance, 1.0f);
            ASSERT_GT(distance, gPlacement.minDistance);
            const double gain = gPlacement.minDistance / distance;
            // The camera's OnAudioFilterRead halves the master group's output.
            const double sineRMS = 0.5 * 0.8 / std::sqrt(2.0);
            const double leftRMS = std::sqrt(leftSquares / double(toneFrames.size()));
            const double rightRMS = std::sqrt(rightSquares / double(toneFrames.size()));
            EXPECT_NEAR(leftRMS, sineRMS * gain * std::cos(angle), 0.01 * sineRMS * gain * std::cos(angle));
            EXPECT_NEAR(rightRMS, sineRMS * gain * std::sin(angle), 0.01 * sineRMS * gain * std::sin(angle));
            std::filesystem::remove_all(folder);
        });
}
