using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A particle system. Play, Stop and Clear act on this system and, unless
// told otherwise, on every particle system below it: the children whose
// game objects have a particle system, depth first in child order, and
// below those only.
public sealed class ParticleSystem : Component
{
    // The internal calls, in the order the engine registers them; each acts
    // on this one system.
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Internal_Play();
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Internal_Stop();
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Internal_Clear();
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_startColor(out Color value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_set_startColor(ref Color value);

    // Kept as a byte per channel: what is read back is quantised to 1/255.
    public Color startColor
    {
        get
        {
            Color value;
            INTERNAL_get_startColor(out value);
            return value;
        }
        set { INTERNAL_set_startColor(ref value); }
    }

    public void Play() { Play(true); }
    public void Play(bool withChildren)
    {
        ParticleSystem[] systems = SystemsToWalk(withChildren);
        for (int i = 0; i < systems.Length; ++i)
            systems[i].Internal_Play();
    }

    public void Stop(bool withChildren)
    {
        ParticleSystem[] systems = SystemsToWalk(withChildren);
        for (int i = 0; i < systems.Length; ++i)
            systems[i].Internal_Stop();
    }

    public void Clear() { Clear(true); }
    public void Clear(bool withChildren)
    {
        ParticleSystem[] systems = SystemsToWalk(withChildren);
        for (int i = 0; i < systems.Length; ++i)
            systems[i].Internal_Clear();
    }

    // This system alone, or this system and the systems below it; null when
    // this system is no longer alive, so that the walk raises
    // NullReferenceException before it touches any system.
    private ParticleSystem[] SystemsToWalk(bool withChildren)
    {
        if (!withChildren)
            return new ParticleSystem[] { this };
        if (!this)
            return null;
        List<ParticleSystem> systems = new List<ParticleSystem>();
        systems.Add(this);
        AddChildSystems(transform, systems);
        return systems.ToArray();
    }

    private static void AddChildSystems(Transform parent, List<ParticleSystem> systems)
    {
        int count = parent.childCount;
        for (int i = 0; i < count; ++i)
        {
            Transform child = parent.GetChild(i);
            ParticleSystem system = child.GetComponent<ParticleSystem>();
            if (system == null)
                continue;
            systems.Add(system);
            AddChildSystems(child, systems);
        }
    }
}
}
