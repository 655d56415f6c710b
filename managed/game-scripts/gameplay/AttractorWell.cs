using OrvexEngine;

// A force well that only ever pulls: every charge, whatever its sign, is
// accelerated towards the centre with the size of the signed strength.
public class AttractorWell : ForceWell
{
    public override Vector3 SignedAcceleration(Vector3 position, float charge)
    {
        float strength = SignedStrength(position, charge, this);
        return DirectionTo(position) * ScalarMath.Absolute(strength);
    }
}
