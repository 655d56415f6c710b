using System.Collections;

namespace OrvexEngine
{
// The element tree of one script's (or window's) automatic layout: the
// current top-level container, the stack of open containers and the
// container of its windows.
public sealed class GUILayoutCache
{
    public GUILayoutContainer topLevel;
    public Stack containerStack;
    public GUILayoutContainer windowContainer;

    public GUILayoutCache()
    {
        topLevel = new GUILayoutContainer();
        containerStack = new Stack();
        windowContainer = new GUILayoutContainer();
        containerStack.Push(topLevel);
    }
}
}
