using System;
using OrvexEngine;

// Shows its target while the stepped wells of at least one group all stand at
// wanted steps, and hides it otherwise; no groups, or a group without
// conditions, count as met. It re-evaluates on every step change of the wells
// it names, from start until it is destroyed, so it keeps following while it
// hides its own object.
public class GoalGroupCheck : MonoBehaviour
{
    // Shown or hidden; its own object, set when it wakes.
    public GameObject target;
    public WellGroup[] groups;
    // Show and hide the target with its children, else its own flag alone.
    public bool recursive;

    void Awake() { target = gameObject; }

    void Start()
    {
        Evaluate(0);
        Subscribe(true);
    }

    void OnDestroy() { Subscribe(false); }

    // Once per condition: a well named by several conditions hears each step
    // change once per condition.
    void Subscribe(bool subscribe)
    {
        if (groups == null)
            return;
        foreach (WellGroup group in groups)
        {
            if (group == null || group.conditions == null)
                continue;
            foreach (WellCondition condition in group.conditions)
            {
                if (condition == null || !condition.well)
                    continue;
                if (subscribe)
                    condition.well.stepChanged += Evaluate;
                else
                    condition.well.stepChanged -= Evaluate;
            }
        }
    }

    // The key is ignored: every condition is read anew.
    public void Evaluate(int key)
    {
        bool met = IsAnyGroupMet();
        if (!target)
            return;
        if (recursive)
            target.SetActiveRecursively(met);
        else
            target.active = met;
    }

    bool IsAnyGroupMet()
    {
        if (groups == null || groups.Length == 0)
            return true;
        foreach (WellGroup group in groups)
        {
            if (IsMet(group))
                return true;
        }
        return false;
    }

    // A missing group, like one without conditions, is met; a condition
    // without a well never holds.
    static bool IsMet(WellGroup group)
    {
        if (group == null || group.conditions == null)
            return true;
        foreach (WellCondition condition in group.conditions)
        {
            if (condition == null || !condition.well || condition.keys == null ||
                Array.IndexOf(condition.keys, condition.well.currentStep) < 0)
                return false;
        }
        return true;
    }
}
