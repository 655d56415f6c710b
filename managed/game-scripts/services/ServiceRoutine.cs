using System;
using System.Collections;

// A coroutine of the client written as an enumerator object: state 0 before
// the first step, -1 once finished (the routines give their own numbers in
// between); Current is the value last yielded, which the engine waits on. The
// engine alone advances a routine; it cannot be rewound.
public abstract class ServiceRoutine : IEnumerator, IDisposable
{
    protected int state;
    protected object current;

    public object Current { get { return current; } }

    public int State { get { return state; } }

    public abstract bool MoveNext();

    public void Reset()
    {
        throw new NotSupportedException();
    }

    public void Dispose()
    {
        state = -1;
    }

    // The routine's name in log lines: its class, after the class it is
    // nested in ("LeaderboardApi.ListRoutine").
    protected string RequestName { get { return GetType().FullName.Replace('+', '.'); } }

    // Ends the routine: state -1, nothing more to yield.
    protected bool Finish()
    {
        state = -1;
        return false;
    }
}
