using System;
using System.Collections.Generic;
using OrvexEngine;

// An asset that keeps three de-duplicated lists of objects for level
// authoring; scenes and assets carry it and the engine makes it from their
// data. No game logic calls it. The two lists of engine objects count a
// destroyed object as none; the plain list holds any reference (the stored
// data cannot hold such references, so it starts empty after each load).
public class ObjectRegistry : ScriptableObject
{
    public List<OrvexEngine.Object> primary;
    public List<OrvexEngine.Object> secondary;
    public List<object> plain;

    // The predicates of the removing operations, one each, made on first use.
    static Predicate<OrvexEngine.Object> primaryCleanTest;
    static Predicate<OrvexEngine.Object> secondaryCleanTest;
    static Predicate<object> plainCleanTest;
    static Predicate<OrvexEngine.Object> primaryAddTest;
    static Predicate<OrvexEngine.Object> secondaryAddTest;

    public ObjectRegistry()
    {
        primary = new List<OrvexEngine.Object>();
        secondary = new List<OrvexEngine.Object>();
        plain = new List<object>();
    }

    // Removes every none entry (null or destroyed), then trims the list's
    // storage to its entries.
    public void CleanPrimary()
    {
        if (primaryCleanTest == null)
            primaryCleanTest = IsNone;
        Clean(primary, primaryCleanTest);
    }

    public void CleanSecondary()
    {
        if (secondaryCleanTest == null)
            secondaryCleanTest = IsNone;
        Clean(secondary, secondaryCleanTest);
    }

    // Removes every null entry (a destroyed engine object stays), then trims
    // the list's storage to its entries.
    public void CleanPlain()
    {
        if (plainCleanTest == null)
            plainCleanTest = IsNull;
        Clean(plain, plainCleanTest);
    }

    // Drops the none entries, then appends the item unless an entry equals
    // it by engine equality.
    public void AddPrimary(OrvexEngine.Object item)
    {
        if (primaryAddTest == null)
            primaryAddTest = IsNone;
        Add(primary, primaryAddTest, item);
    }

    public void AddSecondary(OrvexEngine.Object item)
    {
        if (secondaryAddTest == null)
            secondaryAddTest = IsNone;
        Add(secondary, secondaryAddTest, item);
    }

    // Kept for the authoring tools that call it after an edit; there is
    // nothing to bring up to date.
    public void Refresh() {}

    static bool IsNone(OrvexEngine.Object entry) { return entry == null; }

    static bool IsNull(object entry) { return entry == null; }

    static void Clean<T>(List<T> list, Predicate<T> isEmpty)
    {
        list.RemoveAll(isEmpty);
        list.TrimExcess();
    }

    static void Add(List<OrvexEngine.Object> list, Predicate<OrvexEngine.Object> isNone, OrvexEngine.Object item)
    {
        list.RemoveAll(isNone);
        bool present = false;
        foreach (OrvexEngine.Object entry in list)
        {
            if (entry == item)
            {
                present = true;
                break;
            }
        }
        if (!present)
            list.Add(item);
    }
}
