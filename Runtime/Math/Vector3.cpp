#include "Runtime/Math/Vector3.h"

// |n.z| above this (sin 45°) means n lies closer to the z axis than to the xy
// plane, so the perpendicular is built in the yz plane.
static const float kOrthoNormalThreshold = 0.70710677F;

Vector3f OrthoNormalVector(const Vector3f& n)
{
    if (Abs(n.z) > kOrthoNormalThreshold)
    {
        const float k = InvSqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0F, -n.z * k, n.y * k);
    }
    const float k = InvSqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0F);
}

void OrthoNormalize(Vector3f* normal, Vector3f* tangent)
{
    float magnitude = Magnitude(*normal);
    if (magnitude > kEpsilon)
        *normal /= magnitude;
    else
        *normal = Vector3f::xAxis;

    const float projection = Dot(*normal, *tangent);
    *tangent -= *normal * projection;
    magnitude = Magnitude(*tangent);
    if (magnitude < kEpsilon)
        *tangent = OrthoNormalVector(*normal);
    else
        *tangent /= magnitude;
}

Vector3f NormalizeRobust(const Vector3f& v, float& inverseLength)
{
    float components[3] = {v.x, v.y, v.z};
    float magnitudes[3];
    for (int i = 0; i < 3; ++i)
    {
        if (Abs(components[i]) < kEpsilon)
            components[i] = 0.0F;
        magnitudes[i] = Abs(components[i]);
    }

    int largest = 0;
    if (magnitudes[1] > magnitudes[largest])
        largest = 1;
    if (magnitudes[2] > magnitudes[largest])
        largest = 2;

    const float maximum = magnitudes[largest];
    if (maximum <= 0.0F)
    {
        inverseLength = 0.0F;
        return Vector3f::yAxis;
    }

    // Scaled by the largest magnitude the squared length lies in 1 ... 3, so
    // neither tiny nor huge vectors lose precision in the square.
    float scaled[3];
    float sum = 1.0F;
    for (int i = 0; i < 3; ++i)
    {
        if (i == largest)
            continue;
        scaled[i] = components[i] / maximum;
        sum += scaled[i] * scaled[i];
    }
    const float inverseScaledLength = InvSqrt(sum);

    Vector3f result;
    for (int i = 0; i < 3; ++i)
        result[i] = i == largest ? std::copysign(inverseScaledLength, components[i]) : scaled[i] * inverseScaledLength;
    inverseLength = inverseScaledLength / maximum;
    return result;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Magnitude(Cross(b - a, c - a)) * 0.5F;
}
