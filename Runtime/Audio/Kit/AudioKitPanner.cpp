/*
 * Turns a source's and the listener's positions, velocities and settings into a left and right
 * gain per input channel and a pitch ratio. Compute ties the parts together: it builds the 2D
 * gains first and returns them for a 2D sound; otherwise it pans by the direction to the source,
 * blends both by the pan level, and scales by the distance and cone gains. The caller works out
 * the distance gain beforehand and passes it in. The functions keep no state.
 */
#include "Runtime/Audio/Kit/AudioKitPanner.h"

#include <algorithm>
#include <cmath>

namespace
{
// Position and velocity components are kept within this range, so that
// differences and squares of them stay finite.
constexpr float kVectorLimit = 1e15f;

AudioKitVector Sub(const AudioKitVector& a, const AudioKitVector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Dot(const AudioKitVector& a, const AudioKitVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

AudioKitVector Cross(const AudioKitVector& a, const AudioKitVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const AudioKitVector& a)
{
    // In double: squares of large components do not overflow.
    const double x = a.x, y = a.y, z = a.z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}
} // namespace

float AudioKitPanner::Sanitize(float value, float lo, float hi, float fallback)
{
    // Tested first because a NaN fails both comparisons in std::clamp and would come back
    // unchanged.
    if (std::isnan(value))
        return fallback;
    return std::clamp(value, lo, hi);
}

AudioKitVector AudioKitPanner::Sanitize(const AudioKitVector& value)
{
    return {Sanitize(value.x, -kVectorLimit, kVectorLimit, 0.0f), Sanitize(value.y, -kVectorLimit, kVectorLimit, 0.0f),
            Sanitize(value.z, -kVectorLimit, kVectorLimit, 0.0f)};
}

float AudioKitPanner::Distance(const AudioKitVector& position, const AudioKitListener& listener)
{
    return Length(Sub(position, listener.position));
}

float AudioKitPanner::InverseDistanceClamped(float distance, float minDistance, float maxDistance, float rolloff)
{
    // A maximum below the minimum is raised to it, so the range is never reversed. With minimum 1,
    // maximum 500 and rolloff 1, a distance of 10 gives 1 / (1 + 9) = 0.1.
    const float d = std::min(std::max(distance, minDistance), std::max(maxDistance, minDistance));
    const float denominator = minDistance + rolloff * (d - minDistance);
    // Written as a negation so that a NaN denominator is caught along with zero and negative ones.
    if (!(denominator > 0.0f))
        return 1.0f;
    const float gain = minDistance / denominator;
    return std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 1.0f;
}

float AudioKitPanner::ConeGain(const AudioKitPanInput& input, const AudioKitListener& listener)
{
    const float orientationLength = Length(input.coneOrientation);
    const AudioKitVector toListener = Sub(listener.position, input.position);
    const float toListenerLength = Length(toListener);
    if (orientationLength <= 0.0f || toListenerLength < kNoDirectionDistance)
        return 1.0f;
    const float cosine =
        std::clamp(Dot(input.coneOrientation, toListener) / (orientationLength * toListenerLength), -1.0f, 1.0f);
    // The cone angles are full widths, so the angle off the axis is doubled: 45 degrees off the
    // axis counts as 90.
    const float angle = std::acos(cosine) * (360.0f / 3.14159265358979f);
    const float inside = input.coneInside;
    const float outside = std::max(input.coneOutside, inside);
    if (angle <= inside)
        return 1.0f;
    if (angle >= outside)
        return input.coneOutsideVolume;
    // Reached only when outside is greater than inside, so the divisor is positive. With a cone of
    // 60 to 120, an angle of 90 gives t = 0.5, and an outside volume of 0 then gives a gain of
    // 0.5.
    const float t = (angle - inside) / (outside - inside);
    return 1.0f + t * (input.coneOutsideVolume - 1.0f);
}

float AudioKitPanner::DopplerRatio(const AudioKitPanInput& input, const AudioKitListener& listener,
                                   const AudioKit3DSettings& settings)
{
    const float factor = settings.dopplerScale * input.dopplerLevel;
    const AudioKitVector sourceToListener = Sub(listener.position, input.position);
    const float distance = Length(sourceToListener);
    if (!(factor > 0.0f) || distance < kNoDirectionDistance)
        return 1.0f;
    const float speed = kSpeedOfSound * std::max(settings.distanceFactor, 1e-6f);
    const float limit = speed / factor;
    // Both speeds are measured along the line from source to listener: positive means the listener
    // is moving away, or the source is approaching. Capping them at the limit keeps the numerator
    // and denominator from going meaningfully below zero. At factor 1 and speed 343.3, a source
    // approaching a still listener at 171.65 gives a ratio of 2.
    const float listenerSpeed = std::min(Dot(sourceToListener, listener.velocity) / distance, limit);
    const float sourceSpeed = std::min(Dot(sourceToListener, input.velocity) / distance, limit);
    const float numerator = speed - factor * listenerSpeed;
    const float denominator = speed - factor * sourceSpeed;
    // A source approaching at or above the speed of sound ends up here.
    if (!(denominator > 0.0f))
        return kMaxDopplerRatio;
    const float ratio = numerator / denominator;
    if (std::isnan(ratio))
        return 1.0f;
    return std::clamp(ratio, 0.0f, kMaxDopplerRatio);
}

float AudioKitPanner::RightComponent(const AudioKitVector& position, const AudioKitListener& listener)
{
    const AudioKitVector direction = Sub(position, listener.position);
    const float distance = Length(direction);
    // Up × forward points right in these axes: (0, 1, 0) × (0, 0, 1) = (1, 0, 0). Parallel or zero
    // vectors give length 0, which the check below treats as centred.
    const AudioKitVector right = Cross(listener.up, listener.forward);
    const float rightLength = Length(right);
    if (distance < kNoDirectionDistance || !(rightLength > 0.0f))
        return 0.0f;
    const float x = Dot(direction, right) / (distance * rightLength);
    return std::isfinite(x) ? std::clamp(x, -1.0f, 1.0f) : 0.0f;
}

void AudioKitPanner::PanConstantPower(float x, float* left, float* right)
{
    // Maps -1..1 to 0..π/2, so the squared gains add up to 1: x = -1 is left only, and x = 0 gives
    // both sides about 0.707.
    const float angle = (std::clamp(x, -1.0f, 1.0f) + 1.0f) * (3.14159265358979f / 4.0f);
    *left = std::cos(angle);
    *right = std::sin(angle);
}

AudioKitPanResult AudioKitPanner::Compute(const AudioKitPanInput& input, const AudioKitListener& listener,
                                          const AudioKit3DSettings& settings, float distanceGain)
{
    AudioKitPanResult result;
    const int channels = std::clamp(input.channels, 1, kAudioKitMaxInputChannels);
    const float pan = std::clamp(input.pan, -1.0f, 1.0f);
    // 2D: constant power by the pan for mono; a balance for more channels,
    // even channels left, odd right (centre and LFE of 5.1 both sides).
    float gains2D[kAudioKitMaxInputChannels][2] = {};
    if (channels == 1)
        PanConstantPower(pan, &gains2D[0][0], &gains2D[0][1]);
    else
    {
        // Only the side away from the pan is lowered: a pan of 0.5 gives left 0.5 and right 1.
        const float left = pan <= 0.0f ? 1.0f : 1.0f - pan;
        const float right = pan >= 0.0f ? 1.0f : 1.0f + pan;
        for (int c = 0; c < channels; ++c)
        {
            if (channels == 6 && (c == 2 || c == 3))
            {
                gains2D[c][0] = left * 0.70710678f;
                gains2D[c][1] = right * 0.70710678f;
            }
            else if (c % 2 == 0)
                gains2D[c][0] = left;
            else
                gains2D[c][1] = right;
        }
    }
    if (!input.is3D)
    {
        std::copy(&gains2D[0][0], &gains2D[0][0] + kAudioKitMaxInputChannels * 2, &result.gains[0][0]);
        return result;
    }

    const float level = input.panLevel;
    const float x = RightComponent(input.position, listener);
    const float spread = input.spread / 360.0f;
    const float scale = distanceGain * ConeGain(input, listener);
    for (int c = 0; c < channels; ++c)
    {
        float channelX = x;
        // Spread pulls a mono source to the centre: 180 degrees halves x, and 360 makes it 0.
        if (channels == 1)
            channelX = x * (1.0f - spread);
        else if (!(channels == 6 && (c == 2 || c == 3)))
            channelX = std::clamp(c % 2 == 0 ? x - spread : x + spread, -1.0f, 1.0f);
        float left3D, right3D;
        PanConstantPower(channelX, &left3D, &right3D);
        // A pan level of 0 keeps the 2D panning, but distance and cone still apply because scale
        // covers both parts.
        result.gains[c][0] = scale * ((1.0f - level) * gains2D[c][0] + level * left3D);
        result.gains[c][1] = scale * ((1.0f - level) * gains2D[c][1] + level * right3D);
    }
    result.doppler = DopplerRatio(input, listener, settings);
    return result;
}
