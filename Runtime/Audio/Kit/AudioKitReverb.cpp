/*
 * Keeps the settings of one reverb zone and computes how strongly a listener hears it. The setters
 * and getters copy values under the system's kit lock, so a block never sees half a record. Weight
 * takes no lock itself, so its caller has to hold it.
 */
#include "Runtime/Audio/Kit/AudioKitReverb.h"

#include "Runtime/Audio/Kit/AudioKitLock.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"

#include <algorithm>
#include <cmath>

AudioKitReverb::AudioKitReverb(AudioKitSystem* system) : m_System(system), m_Properties(kAudioKitReverbOff) {}

int AudioKitReverb::setProperties(const AudioKitReverbProperties* properties)
{
    if (properties == nullptr)
        return kAudioKitErrInvalidParameter;
    AudioKitLock kitLock(m_System);
    m_Properties = *properties;
    return kAudioKitOK;
}

int AudioKitReverb::getProperties(AudioKitReverbProperties* properties) const
{
    if (properties == nullptr)
        return kAudioKitErrInvalidParameter;
    AudioKitLock kitLock(m_System);
    *properties = m_Properties;
    return kAudioKitOK;
}

int AudioKitReverb::set3DAttributes(const AudioKitVector* position, float minDistance, float maxDistance)
{
    AudioKitLock kitLock(m_System);
    // A null position keeps the stored one, while both distances are overwritten on every call.
    if (position != nullptr)
        m_Position = *position;
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    return kAudioKitOK;
}

int AudioKitReverb::get3DAttributes(AudioKitVector* position, float* minDistance, float* maxDistance) const
{
    AudioKitLock kitLock(m_System);
    if (position != nullptr)
        *position = m_Position;
    if (minDistance != nullptr)
        *minDistance = m_MinDistance;
    if (maxDistance != nullptr)
        *maxDistance = m_MaxDistance;
    return kAudioKitOK;
}

int AudioKitReverb::setActive(bool active)
{
    AudioKitLock kitLock(m_System);
    m_Active = active;
    return kAudioKitOK;
}

int AudioKitReverb::getActive(bool* active) const
{
    if (active == nullptr)
        return kAudioKitErrInvalidParameter;
    AudioKitLock kitLock(m_System);
    *active = m_Active;
    return kAudioKitOK;
}

int AudioKitReverb::release()
{
    // The system deletes this object during the call, so no member may be touched afterwards.
    return m_System->ReleaseReverb(this);
}

float AudioKitReverb::Weight(const AudioKitVector& listener) const
{
    const float dx = listener.x - m_Position.x;
    const float dy = listener.y - m_Position.y;
    const float dz = listener.z - m_Position.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as negated comparisons so that a NaN distance gives 0. Testing the minimum too keeps
    // the weight at 1 inside it even when the maximum is smaller: minimum 10, maximum 5, distance
    // 8 still gives 1.
    if (!(distance <= m_MaxDistance) && !(distance <= m_MinDistance))
        return 0.0f;
    if (distance <= m_MinDistance)
        return 1.0f;
    // Between the two: linear from 1 at the minimum to 0 at the maximum.
    const float span = m_MaxDistance - m_MinDistance;
    // With minimum 10, maximum 30 and distance 15 this is 15 / 20 = 0.75. A NaN minimum fails the
    // span test and gives 0.
    return span > 0.0f ? std::clamp((m_MaxDistance - distance) / span, 0.0f, 1.0f) : 0.0f;
}
