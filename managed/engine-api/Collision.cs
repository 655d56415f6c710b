namespace OrvexEngine
{
// A contact report as the engine fills it in for OnCollision messages: the
// fields are written by the engine in this order.
public class Collision
{
    internal Vector3 m_RelativeVelocity;
    internal Rigidbody m_Rigidbody;
    internal Collider m_Collider;
    internal ContactPoint[] m_Contacts;

    public Collider collider { get { return m_Collider; } }
    // The other rigid body's game object, else the other collider's.
    public GameObject gameObject
    {
        get { return m_Rigidbody != null ? m_Rigidbody.gameObject : m_Collider.gameObject; }
    }
    public ContactPoint[] contacts { get { return m_Contacts; } }
}
}
