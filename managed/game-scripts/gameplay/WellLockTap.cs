using OrvexEngine;

// A tap on its object's collider locks or unlocks a lockable stepped well:
// the well on its own object, else on the nearest parent that has one. The
// tap that toggles resets the input axes, so that no other tap target acts on
// the same press.
public class WellLockTap : MonoBehaviour
{
    // World units from the main camera.
    const float TapRayLength = 1000.0f;

    // Found at start.
    public SteppedWell well;

    void Start()
    {
        for (Transform current = transform; current; current = current.parent)
        {
            well = current.GetComponent(typeof(SteppedWell)) as SteppedWell;
            if (well)
                return;
        }
    }

    void Update()
    {
        if (!ButtonInput.ButtonDown(GameTexts.FireButton))
            return;
        Camera mainCamera = Camera.main;
        Collider ownCollider = collider;
        if (!mainCamera || !ownCollider || !well)
            return;
        RaycastHit hit;
        if (!ownCollider.CastRay(mainCamera.ScreenPointToRay(Input.mousePosition), out hit, TapRayLength))
            return;
        if (!well.lockable)
            return;
        well.SetLocked(!well.locked);
        ButtonInput.ResetAxes();
    }
}
