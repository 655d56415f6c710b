#pragma once

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"

// The ear: while enabled and active it gives the kit's listener the
// position, velocity and orientation of its game object, and puts the audio
// filters of its game object on the master group, where they act on
// everything. Sources measure their distance curves from the position it
// recorded last. Main thread only.
class AudioListener : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour, kClassIDAudioListener, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioListener(MemLabel label, ObjectCreationMode mode);
    // Leaves the manager's list.
    ~AudioListener() override;

    // Behaviour: UpdateListener in the step the velocity mode chose.
    void Update() override;
    void FixedUpdate() override;

    // Position, velocity (position difference over the step), up and
    // forward to the kit's listener; then the last position.
    void UpdateListener();
    // Each filter DSP of the game object, in component order, moved onto the
    // master group.
    void ApplyFilters();
    // The built-in filters' DSPs are released (script filters own theirs).
    void ReleaseFilterDSPs();

    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    AudioVelocityStep GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    AudioListenerNode& GetListenerNode() { return m_Node; }

    static void RegisterClass();
    static void InitializeClass();

protected:
    // The last position, the manager's list, the filters.
    void AddToManager() override;
    // Out of the list; the filters stay on the master group.
    void RemoveFromManager() override;

private:
    void DecideVelocityUpdateMode();

    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    AudioVelocityStep m_VelocityUpdateMode = kAudioVelocityUnknown;
    AudioListenerNode m_Node;
};

template <class TransferFunction> void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
