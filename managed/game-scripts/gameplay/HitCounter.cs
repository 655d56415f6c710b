using System;
using OrvexEngine;

// A count that level objects lower (a target, a block, a lock): every
// assignment is announced to the listeners with the new value, and the step
// from a positive count to zero or below spawns the zero effects and
// activates the prepared objects first. Lowering it further or setting 0
// again repeats nothing; raising it above zero re-arms it.
public class HitCounter : MonoBehaviour
{
    // Activated with their children when the count first reaches zero.
    public GameObject[] activateAtZero;
    // Copied at the counter's position, unrotated, when the count first
    // reaches zero.
    public GameObject[] spawnAtZero;
    // The current count (set in the scene).
    public int value;

    Action<int> valueChangedHandlers;

    // Raised with the new value after every assignment of Value.
    public event Action<int> valueChanged
    {
        add { valueChangedHandlers += value; }
        remove { valueChangedHandlers -= value; }
    }

    public void AddValueChanged(Action<int> handler) { valueChanged += handler; }

    public void RemoveValueChanged(Action<int> handler) { valueChanged -= handler; }

    public int Value
    {
        get { return value; }
        set
        {
            if (this.value > 0 && value <= 0)
                ReachZero();
            this.value = value;
            Action<int> handlers = valueChangedHandlers;
            if (handlers != null)
                handlers(value);
        }
    }

    void ReachZero()
    {
        if (spawnAtZero != null)
        {
            Vector3 position = transform.Position;
            foreach (GameObject prefab in spawnAtZero)
            {
                if (prefab)
                    CloneObjectAt(prefab, position, Quaternion.Identity);
            }
        }
        if (activateAtZero != null)
        {
            foreach (GameObject target in activateAtZero)
            {
                if (target)
                    target.SetActiveRecursively(true);
            }
        }
    }
}
