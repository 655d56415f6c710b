/*
 * Converts between quaternions, rotation matrices, Euler angles and direction pairs, and
 * interpolates between two rotations. Matrices are the common route: vector rotation and Euler
 * extraction first expand the quaternion into a matrix, while the from-to and look rotations build
 * a matrix and pass it to MatrixToQuaternion. Slerp hands nearly equal rotations to Lerp. The
 * conversions to a matrix expect unit quaternions and do not normalise their input.
 */
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

// At or above this cosine the two rotations are close enough for the
// normalised linear interpolation, which avoids dividing by a tiny sine.
static const float kSlerpLinearThreshold = 0.95F;

// Column-major rotation of a unit quaternion into a matrix whose columns are
// stride floats apart.
static void QuaternionToRotationColumns(const Quaternionf& q, float* data, int stride)
{
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    const float w = q.w;
    float* column0 = data;
    float* column1 = data + stride;
    float* column2 = data + 2 * stride;
    // For 90 degrees about z, z = w = 0.7071, so column0 becomes (0, 1, 0) and column1 (-1, 0, 0):
    // the x axis turns onto y.
    column0[0] = 1.0F - 2.0F * (y * y + z * z);
    column0[1] = 2.0F * (x * y + z * w);
    column0[2] = 2.0F * (x * z - y * w);
    column1[0] = 2.0F * (x * y - z * w);
    column1[1] = 1.0F - 2.0F * (x * x + z * z);
    column1[2] = 2.0F * (y * z + x * w);
    column2[0] = 2.0F * (x * z + y * w);
    column2[1] = 2.0F * (y * z - x * w);
    column2[2] = 1.0F - 2.0F * (x * x + y * y);
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out)
{
    QuaternionToRotationColumns(q, out.GetPtr(), 3);
}

void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out)
{
    float* data = out.GetPtr();
    QuaternionToRotationColumns(q, data, 4);
    // With a stride of 4 the helper writes three floats per column, so the other seven elements
    // must be set here or out keeps its old contents.
    data[3] = 0.0F;
    data[7] = 0.0F;
    data[11] = 0.0F;
    data[12] = 0.0F;
    data[13] = 0.0F;
    data[14] = 0.0F;
    data[15] = 1.0F;
}

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(q, rotation);
    return rotation.MultiplyVector3(v);
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    const float halfX = euler.x * 0.5F;
    const float halfY = euler.y * 0.5F;
    const float halfZ = euler.z * 0.5F;
    const Quaternionf qx(std::sin(halfX), 0.0F, 0.0F, std::cos(halfX));
    const Quaternionf qy(0.0F, std::sin(halfY), 0.0F, std::cos(halfY));
    const Quaternionf qz(0.0F, 0.0F, std::sin(halfZ), std::cos(halfZ));
    return (qy * qx) * qz;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(q, rotation);
    Vector3f euler;
    MatrixToEuler(rotation, euler);
    return euler;
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0F)
    {
        // For a rotation matrix trace + 1 is 4w^2, so root is 2|w|. The identity has trace 3,
        // giving root 2, w 1 and s 0.25.
        const float root = std::sqrt(trace + 1.0F);
        q.w = root * 0.5F;
        const float s = 0.5F / root;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // Here w may be near zero, so the largest diagonal element picks the component to solve
        // first, which keeps root well away from zero in the division below. A half turn about x
        // has the diagonal (1, -1, -1): i = 0, root = 2, x = 1 and w = 0.
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // j and k follow i cyclically (i = 1 gives 2 and 0); the sign of w depends on this order.
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        const float root = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0F);
        float* components[3] = {&q.x, &q.y, &q.z};
        *components[i] = root * 0.5F;
        const float s = 0.5F / root;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        *components[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        *components[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    q = NormalizeQuaternion(q);
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f rotation;
    rotation.SetFromToRotation(from, to);
    Quaternionf q;
    MatrixToQuaternion(rotation, q);
    return q;
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to)
{
    const float fromMagnitude = Magnitude(from);
    const float toMagnitude = Magnitude(to);
    if (fromMagnitude < kEpsilon || toMagnitude < kEpsilon)
        return Quaternionf::identity;
    return FromToQuaternion(from / fromMagnitude, to / toMagnitude);
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f rotation;
    if (!LookRotationToMatrix(view, up, &rotation))
        return false;
    MatrixToQuaternion(rotation, *out);
    return true;
}

Quaternionf Lerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    // q and -q are the same rotation; flipping q2 on a negative dot product keeps the path on the
    // shorter arc.
    const Quaternionf target = Dot(q1, q2) < 0.0F ? -q2 : q2;
    return NormalizeQuaternion(q1 + (target - q1) * t);
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    float cosine = Dot(q1, q2);
    Quaternionf target = q2;
    if (cosine < 0.0F)
    {
        cosine = -cosine;
        target = -q2;
    }

    // The negated test also sends a not-a-number cosine to Lerp, and a cosine rounded above 1
    // never reaches acos.
    if (!(cosine < kSlerpLinearThreshold))
        return Lerp(q1, target, t);

    const float angle = std::acos(cosine);
    // The weights keep unit length: a cosine of 0.5 gives 60 degrees, and t = 0.5 weighs both ends
    // by 0.5 / 0.866 = 0.577.
    return (q1 * std::sin((1.0F - t) * angle) + target * std::sin(t * angle)) / std::sin(angle);
}
