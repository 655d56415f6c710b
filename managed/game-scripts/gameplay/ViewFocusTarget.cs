using OrvexEngine;

// Offers a transform to the view focus every frame with its priority.
public class ViewFocusTarget : MonoBehaviour
{
    // Defaults to this object's transform.
    public Transform focusTransform;
    public int focusPriority;

    void Start()
    {
        if (focusTransform == null)
            focusTransform = transform;
    }

    void Update() { ViewFocus.Offer(focusPriority, focusTransform); }
}
