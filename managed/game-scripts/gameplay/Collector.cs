using System;
using System.Collections.Generic;
using OrvexEngine;

// Holds collectables in order of arrival: a thrown body's catch, the goal's
// count, a pad's or a hit target's payload. Items hear when they are taken
// and let go; moving items between collectors (GiveItemsTo, TakeItemsFrom,
// reached by the give-items and take-items messages) tells them nothing.
// An item may be held by several collectors, and Add takes duplicates.
public class Collector : MonoBehaviour
{
    // The items accepted when acceptAll is false (engine object equality).
    public OrvexEngine.Object[] acceptOnly;
    // The held items, in order of arrival.
    public List<Collectable> items = new List<Collectable>();
    // Accept every item.
    public bool acceptAll = true;

    EventHandler changedHandlers;

    // Raised with this collector and empty arguments after the item list
    // changed.
    public event EventHandler changed
    {
        add { changedHandlers += value; }
        remove { changedHandlers -= value; }
    }

    // Appends the item, tells it, raises changed. Nothing for none.
    public void Add(Collectable item)
    {
        if (IsNone(item))
            return;
        items.Add(item);
        item.OnCollected(this);
        RaiseChanged();
    }

    // Removes the item's first occurrence, if held; the item hears of its
    // release and changed is raised whether it was held or not. Nothing for
    // none.
    public void Remove(Collectable item)
    {
        if (IsNone(item))
            return;
        items.Remove(item);
        item.OnReleased(this);
        RaiseChanged();
    }

    public bool Accepts(OrvexEngine.Object item)
    {
        if (acceptAll)
            return true;
        if (acceptOnly == null)
            return false;
        foreach (OrvexEngine.Object accepted in acceptOnly)
        {
            if (accepted == item)
                return true;
        }
        return false;
    }

    // Adds the item when it is accepted; whether it was.
    public bool TryAdd(Collectable item)
    {
        if (!Accepts(item as OrvexEngine.Object))
            return false;
        Add(item);
        return true;
    }

    // The held items of type T, in list order.
    public T[] GetItems<T>() where T : class
    {
        List<T> found = new List<T>(items.Count);
        foreach (Collectable item in items)
        {
            T typed = item as T;
            if (typed != null)
                found.Add(typed);
        }
        return found.ToArray();
    }

    // Tells every held item, in order, where to go when it is next released.
    public void RedirectAll(Collector next)
    {
        foreach (Collectable item in items)
        {
            if (!IsNone(item))
                item.OnRedirected(next);
        }
    }

    // Lets every item go, in order, and raises changed. While a scene is
    // loading nothing happens: an unloading level keeps its items where they
    // are. Items destroyed meanwhile are dropped without being told, as their
    // objects are gone.
    public void ReleaseAll()
    {
        if (Application.isLoadingLevel)
            return;
        List<Collectable> released = new List<Collectable>(items);
        items.Clear();
        foreach (Collectable item in released)
        {
            if (!IsNone(item))
                item.OnReleased(this);
        }
        RaiseChanged();
    }

    // Moves every held item to the end of other's list without telling the
    // items; only other raises changed. Nothing without other, and nothing
    // when other is this collector (the items would be lost).
    public void GiveItemsTo(Collector other)
    {
        if (!other || other == this)
            return;
        other.items.AddRange(items);
        items.Clear();
        other.RaiseChanged();
    }

    // other's items move here (other.GiveItemsTo(this)).
    public void TakeItemsFrom(Collector other)
    {
        if (other)
            other.GiveItemsTo(this);
    }

    void RaiseChanged()
    {
        EventHandler handlers = changedHandlers;
        if (handlers != null)
            handlers(this, EventArgs.Empty);
    }

    // A null reference, or an engine object that does not exist (destroyed).
    static bool IsNone(Collectable item)
    {
        if (item == null)
            return true;
        OrvexEngine.Object engineObject = item as OrvexEngine.Object;
        return !object.ReferenceEquals(engineObject, null) && !engineObject;
    }
}
