/*
 * Builds, multiplies and inverts 3x3 matrices and converts rotations to and from other forms, with
 * angles in radians. The bool results differ in what false leaves behind: MatrixToEuler still
 * delivers usable angles, LookRotationToMatrix leaves its output untouched, and the two inversions
 * overwrite the matrix either way.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

// Limits of the conversions: m(1,2) = -sin(x) at or beyond +-0.999 counts as
// gimbal lock; dot products beyond +-0.999999 count as parallel vectors.
static const float kGimbalThreshold = 0.999F;
// As a cosine this is an angle of about 0.0014 radians; directions closer than that are treated as
// equal.
static const float kParallelThreshold = 0.999999F;
static const float kHalfPI = 1.5707964F;
static const float kMakePositiveMargin = 0.0001F;

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    *this = zero;
    m_Data[0] = scale.x;
    m_Data[4] = scale.y;
    m_Data[8] = scale.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasis(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis)
{
    m_Data[0] = xAxis.x;
    m_Data[1] = xAxis.y;
    m_Data[2] = xAxis.z;
    m_Data[3] = yAxis.x;
    m_Data[4] = yAxis.y;
    m_Data[5] = yAxis.z;
    m_Data[6] = zAxis.x;
    m_Data[7] = zAxis.y;
    m_Data[8] = zAxis.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    float rows[3][3];
    FromToRotation(from, to, rows);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            Get(row, column) = rows[row][column];
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    float temp = m_Data[1];
    m_Data[1] = m_Data[3];
    m_Data[3] = temp;
    temp = m_Data[2];
    m_Data[2] = m_Data[6];
    m_Data[6] = temp;
    temp = m_Data[5];
    m_Data[5] = m_Data[7];
    m_Data[7] = temp;
    return *this;
}

bool Matrix3x3f::Invert()
{
    // The 4x4 inversion works in place on the embedded copy, and its upper 3x3 part is copied back
    // before success is known. A caller that needs the old matrix after a failure must keep its
    // own copy.
    Matrix4x4f embedded(*this);
    const bool success = InvertMatrix4x4Full(embedded.GetPtr(), embedded.GetPtr());
    *this = Matrix3x3f(embedded);
    return success;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool success = Invert();
    Transpose();
    return success;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    // Each entry needs a whole row of the old matrix, so the product is collected apart; this also
    // allows other to be *this.
    Matrix3x3f result;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            result.Get(row, column) = Get(row, 0) * other.Get(0, column) + Get(row, 1) * other.Get(1, column) +
                                      Get(row, 2) * other.Get(2, column);
    *this = result;
    return *this;
}

void MakePositive(Vector3f& euler)
{
    // At most one turn is added or removed, so the input should already lie within one turn of the
    // target range. The margin lets a rounding error such as -0.00005 stay near 0 instead of
    // jumping to almost 2 pi.
    const float negativeLimit = -kMakePositiveMargin;
    const float positiveLimit = k2PI - kMakePositiveMargin;
    for (int i = 0; i < 3; ++i)
    {
        if (euler[i] < negativeLimit)
            euler[i] += k2PI;
        else if (euler[i] > positiveLimit)
            euler[i] -= k2PI;
    }
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler)
{
    const float m12 = m.Get(1, 2);
    if (m12 < kGimbalThreshold)
    {
        if (m12 > -kGimbalThreshold)
        {
            // The threshold checks keep the argument inside asin's domain. Both arguments of each
            // atan2 below carry the factor cos(x), which is positive here and cancels out.
            euler.x = std::asin(-m12);
            euler.y = std::atan2(m.Get(0, 2), m.Get(2, 2));
            euler.z = std::atan2(m.Get(1, 0), m.Get(1, 1));
            MakePositive(euler);
            return true;
        }
        // Looking straight up or down: only y - z is determined; z is 0.
        euler.x = kHalfPI;
        euler.y = std::atan2(m.Get(0, 1), m.Get(0, 0));
        euler.z = 0.0F;
        MakePositive(euler);
        return false;
    }
    // At this end only y + z is determined, hence the negated m(0, 1). MakePositive then turns x
    // from -pi/2 into 3 pi/2, about 4.712389.
    euler.x = -kHalfPI;
    euler.y = std::atan2(-m.Get(0, 1), m.Get(0, 0));
    euler.z = 0.0F;
    MakePositive(euler);
    return false;
}

void FromToRotation(const Vector3f& from, const Vector3f& to, float rows[3][3])
{
    // Both vectors must have unit length: e is used as the cosine of the angle between them, by
    // the thresholds and by the formula below.
    const float e = Dot(from, to);
    if (e > kParallelThreshold)
    {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                rows[row][column] = row == column ? 1.0F : 0.0F;
        return;
    }

    if (e < -kParallelThreshold)
    {
        // Opposite directions: a half turn about an axis perpendicular to
        // from, taken from the x axis (the y axis when from lies along x).
        // With u, w, from orthonormal the half turn about w is
        // w wT - u uT - from fromT.
        Vector3f axis = Vector3f::xAxis;
        // Crossing from with a nearly parallel axis would give a vector too short to normalize.
        if (from.y * from.y + from.z * from.z < 0.000001F)
            axis = Vector3f::yAxis;
        // For from = (1, 0, 0) the axis is y, u is (0, 0, 1) and w is (0, 1, 0), giving the
        // diagonal (-1, 1, -1): a half turn about y.
        const Vector3f u = NormalizeVector3(Cross(from, axis));
        const Vector3f w = Cross(u, from);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                rows[row][column] = w[row] * w[column] - u[row] * u[column] - from[row] * from[column];
        return;
    }

    // Moller and Hughes: e I + h v vT + [v]x with v = from x to and
    // h = (1 - e) / (v . v).
    const Vector3f v = Cross(from, to);
    // The two early returns keep v . v away from 0. For from = x and to = y, e is 0, v is (0, 0,
    // 1) and h is 1, which gives the rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
    const float h = (1.0F - e) / Dot(v, v);
    const float hvx = h * v.x;
    const float hvz = h * v.z;
    const float hvxy = hvx * v.y;
    const float hvxz = hvx * v.z;
    const float hvyz = hvz * v.y;
    rows[0][0] = e + hvx * v.x;
    rows[0][1] = hvxy - v.z;
    rows[0][2] = hvxz + v.y;
    rows[1][0] = hvxy + v.z;
    rows[1][1] = e + h * v.y * v.y;
    rows[1][2] = hvyz - v.x;
    rows[2][0] = hvxz - v.y;
    rows[2][1] = hvyz + v.x;
    rows[2][2] = e + hvz * v.z;
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out)
{
    Vector3f z = view;
    float magnitude = Magnitude(z);
    if (magnitude < kEpsilon)
        return false;
    z /= magnitude;

    Vector3f x = Cross(up, z);
    magnitude = Magnitude(x);
    // The cross product vanishes when up is zero or parallel to view, since no sideways direction
    // is then defined.
    if (magnitude < kEpsilon)
        return false;
    x /= magnitude;

    // up need not be perpendicular to view: it only fixes x, and y is rebuilt from z and x.
    const Vector3f y = Cross(z, x);
    // A not-a-number length passes both epsilon checks above, because comparing it is false; the
    // negated form here rejects it before out is written.
    if (!(Abs(SqrMagnitude(y) - 1.0F) < 0.000001F))
        return false;

    out->SetBasis(x, y, z);
    return true;
}
