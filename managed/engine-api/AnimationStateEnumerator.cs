using System.Collections;

namespace OrvexEngine
{
// Walks an animation's states by index. The count is read at every step, so
// states added or removed meanwhile lengthen or shorten the walk.
internal sealed class AnimationStateEnumerator : IEnumerator
{
    private Animation m_Animation;
    private int m_CurrentIndex = -1;

    internal AnimationStateEnumerator(Animation animation) { m_Animation = animation; }

    public object Current
    {
        get { return m_Animation.GetStateAtIndex(m_CurrentIndex); }
    }

    public bool MoveNext()
    {
        int count = m_Animation.GetStateCount();
        m_CurrentIndex++;
        return m_CurrentIndex < count;
    }

    public void Reset() { m_CurrentIndex = -1; }
}
}
