using OrvexEngine;

// Shows a sprite when a press that began on the toggle ends on the toggle's
// own collider (within 50 units of the camera), restarting the sprite's
// current clip; a press that ends off it, or any release while the game is
// paused, hides the sprite. A release on the toggle with the sprite shown
// changes nothing.
public class TapToggle : MonoBehaviour
{
    // How far from the camera the toggle's collider is tested.
    const float TapRange = 50.0f;

    // The camera whose ray through the pointer is tested; the main camera
    // when unset.
    public Camera viewCamera;
    public AnimatedShapeMesh clipMesh;
    public GameObject target;

    void Start()
    {
        if (clipMesh)
            target = clipMesh.gameObject;
        if (!viewCamera)
            viewCamera = Camera.GetMainCamera();
    }

    // The touch router's release message: the finger that pressed the toggle
    // was lifted.
    void OnFingerRelease()
    {
        if (GameState.paused)
        {
            Hide();
            return;
        }
        if (!PointerOnToggle())
        {
            Hide();
            return;
        }
        if (target && !target.active)
        {
            target.active = true;
            if (clipMesh)
                clipMesh.Play(clipMesh.clipIndex);
        }
    }

    public void Hide()
    {
        if (target)
            target.active = false;
    }

    bool PointerOnToggle()
    {
        Collider own = collider;
        if (!viewCamera || !own)
            return false;
        RaycastHit hit;
        return own.CastRay(viewCamera.ScreenPointToRay(Input.mousePosition), out hit, TapRange);
    }
}
