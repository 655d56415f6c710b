namespace OrvexEngine
{
// The engine's AudioClip. A clip fed by a script reads its samples through
// the reader and hears of position changes through the position setter, both
// called by the engine on the audio mixer thread. The rest of its members
// come with the bindings of its own area.
public sealed class AudioClip : Object
{
    // Fills data with the next samples, interleaved by channel.
    public delegate void PCMReaderCallback(float[] data);
    // Told the new position, in sample frames.
    public delegate void PCMSetPositionCallback(int position);

    private PCMReaderCallback m_PCMReaderCallback = null;
    private PCMSetPositionCallback m_PCMSetPositionCallback = null;

    private void InvokePCMReaderCallback_Internal(float[] data)
    {
        if (m_PCMReaderCallback != null)
            m_PCMReaderCallback(data);
    }

    private void InvokePCMSetPositionCallback_Internal(int position)
    {
        if (m_PCMSetPositionCallback != null)
            m_PCMSetPositionCallback(position);
    }
}
}
