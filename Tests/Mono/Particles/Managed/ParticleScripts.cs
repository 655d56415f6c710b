// Scripts for the tests of the line renderer, legacy emitter and particle
// system bindings: each check calls the engine from C# and hands back what
// it got, or text the test compares.
using System;
using System.Runtime.CompilerServices;
using OrvexEngine;

public static class Checks
{
    delegate void Call();

    // "ok" or the exception's class and message.
    static string Outcome(Call call)
    {
        try
        {
            call();
            return "ok";
        }
        catch (Exception e)
        {
            return e.GetType().Name + "(" + e.Message + ")";
        }
    }

    public static void SetWidth(LineRenderer line, float start, float end) { line.SetWidth(start, end); }
    public static void SetColors(LineRenderer line, Color start, Color end) { line.SetColors(start, end); }
    public static void SetVertexCount(LineRenderer line, int count) { line.SetVertexCount(count); }
    public static string SetPosition(LineRenderer line, int index, Vector3 position)
    {
        return Outcome(delegate { line.SetPosition(index, position); });
    }

    public static void SetEmit(ParticleEmitter emitter, bool emit) { emitter.emit = emit; }
    // Sets both rates, then reads them back as "min max".
    public static string SetEmission(ParticleEmitter emitter, float min, float max)
    {
        emitter.minEmission = min;
        emitter.maxEmission = max;
        return emitter.minEmission + " " + emitter.maxEmission;
    }
    public static void EmitCount(ParticleEmitter emitter, int count) { emitter.EmitParticles(count); }
    public static void EmitRandom(ParticleEmitter emitter) { emitter.EmitParticles(); }

    public static Color SetStartColor(ParticleSystem system, Color color)
    {
        system.startColor = color;
        return system.startColor;
    }
    public static void Play(ParticleSystem system) { system.Play(); }
    public static void PlayWith(ParticleSystem system, bool withChildren) { system.Play(withChildren); }
    public static void StopWith(ParticleSystem system, bool withChildren) { system.Stop(withChildren); }
    public static void Clear(ParticleSystem system) { system.Clear(); }
    public static void ClearWith(ParticleSystem system, bool withChildren) { system.Clear(withChildren); }
    public static string PlayOutcome(ParticleSystem system) { return Outcome(delegate { system.Play(); }); }

    // Every binding reached through each component, one "name=outcome" line
    // each; the lines after a raise show the caller carried on.
    public static string EachBinding(LineRenderer line, ParticleEmitter emitter, ParticleSystem system)
    {
        Color color = new Color(1, 1, 1, 1);
        Call[] calls = {
            delegate { line.SetWidth(1, 2); },
            delegate { line.SetColors(color, color); },
            delegate { line.SetVertexCount(2); },
            delegate { line.SetPosition(0, new Vector3(1, 2, 3)); },
            delegate { emitter.emit = true; },
            delegate { float unused = emitter.minEmission; },
            delegate { emitter.minEmission = 1; },
            delegate { float unused = emitter.maxEmission; },
            delegate { emitter.maxEmission = 1; },
            delegate { emitter.EmitParticles(1); },
            delegate { system.Play(false); },
            delegate { system.Stop(false); },
            delegate { system.Clear(false); },
            delegate { Color unused = system.startColor; },
            delegate { system.startColor = color; },
        };
        string[] names = {
            "SetWidth", "SetColors", "SetVertexCount", "SetPosition", "set_emit", "get_minEmission",
            "set_minEmission", "get_maxEmission", "set_maxEmission", "Emit2", "Internal_Play", "Internal_Stop",
            "Internal_Clear", "INTERNAL_get_startColor", "INTERNAL_set_startColor",
        };
        string lines = "";
        for (int i = 0; i < calls.Length; ++i)
            lines += names[i] + "=" + Outcome(calls[i]) + "\n";
        return lines + "end";
    }
}

// The benchmark's loops: frames of 32 line points from C#, through the
// binding and through an empty internal call of the same arguments.
public static class LineLoops
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void EmptySetPosition(LineRenderer line, int index, ref Vector3 position);

    public static void Positions(LineRenderer line, int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
            for (int i = 0; i < 32; ++i)
                line.SetPosition(i, new Vector3(i, frame, 0));
    }

    public static void EmptyCalls(LineRenderer line, int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
            for (int i = 0; i < 32; ++i)
            {
                Vector3 position = new Vector3(i, frame, 0);
                EmptySetPosition(line, i, ref position);
            }
    }
}
