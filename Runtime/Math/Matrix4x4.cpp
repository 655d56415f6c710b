/*
 * Builds, multiplies, inverts and applies column-major 4x4 transforms. The setters lay down
 * identity, zero or a quaternion's rotation first and then overwrite the elements that differ, so
 * their order of writes matters. The products and inverses work on local copies and store to the
 * output afterwards, which is what lets an output alias an input. A failed inverse or perspective
 * divide returns false with a zeroed output. The strided loops at the end run the header's inline
 * point and vector multiplies over vertex streams.
 */
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Matrix3x3.h"

// |w| at or below this is treated as a point at infinity.
static const float kPerspectiveDivideLimit = 0.0000001F;
// det^2 of the upper 3x3 below this makes an affine matrix singular.
static const double kAffineSingularLimit = 1e-25;

// m_Data has no initializer here, so the body must assign all sixteen elements.
Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
        Get(3, column) = 0.0F;
    }
    // Indices 12 to 15 are column 3, which the loop above does not reach.
    m_Data[12] = 0.0F;
    m_Data[13] = 0.0F;
    m_Data[14] = 0.0F;
    m_Data[15] = 1.0F;
}

Matrix4x4f::Matrix4x4f(const float* data)
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    std::memset(m_Data, 0, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    *this = identity;
    return SetPosition(translation);
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    *this = identity;
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    // The position goes in last, replacing whatever the conversion left in column 3.
    QuaternionToMatrix4x4(rotation, *this);
    return SetPosition(position);
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    QuaternionToMatrix4x4(rotation, *this);
    // Rows 0 ... 2 only: the bottom row stays exactly 0 0 0 1 whatever the
    // sign of the scale.
    for (int row = 0; row < 3; ++row)
    {
        // Scaling columns rather than rows applies the scale before the rotation: scale (2, 1, 1)
        // doubles column 0, the image of the x axis, however the object is turned. Column 3 is not
        // touched, so the translation is never scaled.
        Get(row, 0) *= scale.x;
        Get(row, 1) *= scale.y;
        Get(row, 2) *= scale.z;
    }
    return SetPosition(position);
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    // The inverse of p -> R * p + t is p -> R^-1 * p - R^-1 * t. The conjugate equals the inverse
    // rotation only for a unit quaternion, so rotation must be normalised.
    QuaternionToMatrix4x4(Conjugate(rotation), *this);
    // Uses the inverse rotation just written; MultiplyVector3 ignores column 3, so it can run
    // before the translation is set. With position (1, 0, 0) and a quarter turn taking x to y,
    // rotated is (0, -1, 0) and the stored translation (0, 1, 0).
    const Vector3f rotated = MultiplyVector3(position);
    return SetPosition(-rotated);
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    *this = identity;
    // Each of the three spans is a divisor below and must not be zero.
    const float deltaX = right - left;
    const float deltaY = top - bottom;
    const float deltaZ = zFar - zNear;
    Get(0, 0) = 2.0F / deltaX;
    Get(0, 3) = -(right + left) / deltaX;
    Get(1, 1) = 2.0F / deltaY;
    Get(1, 3) = -(top + bottom) / deltaY;
    // The view looks down negative z, hence the minus sign. With zNear 1 and zFar 3 this is -1 and
    // the offset is -2, so z = -1 maps to 1 - 2 = -1 and z = -3 to 3 - 2 = 1.
    Get(2, 2) = -2.0F / deltaZ;
    Get(2, 3) = -(zFar + zNear) / deltaZ;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovY, float aspect, float zNear, float zFar)
{
    // Half the angle, turned from degrees to radians: 90 gives pi / 4 and a cotangent of 1.
    const float halfAngle = fovY * 0.5F / 360.0F * 2.0F * kPI;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // Must follow SetPerspectiveCotan, which clears the matrix and puts the plain cotangent on
    // both axes. Dividing x by the aspect fits a wider view into the same -1 ... 1 range.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    // Negative when zNear is less than zFar. With 1 and 3 it is -2, giving -2 and -3 in row 2: z =
    // -1 yields -1 over w = 1, and z = -3 yields 3 over w = 3, so depth runs from -1 to 1.
    const float deltaZ = zNear - zFar;
    SetZero();
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zFar + zNear) / deltaZ;
    Get(2, 3) = 2.0F * zNear * zFar / deltaZ;
    // Makes w equal to -z, the distance in front of the viewer; element (3, 3) has to stay 0 for
    // that.
    Get(3, 2) = -1.0F;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int row = 0; row < 4; ++row)
    {
        // Starts right of the diagonal so each pair is swapped once; visiting both halves would
        // swap everything back.
        for (int column = row + 1; column < 4; ++column)
        {
            const float temp = Get(row, column);
            Get(row, column) = Get(column, row);
            Get(column, row) = temp;
        }
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& translation)
{
    for (int row = 0; row < 4; ++row)
        Get(row, 3) =
            Get(row, 0) * translation.x + Get(row, 1) * translation.y + Get(row, 2) * translation.z + Get(row, 3);
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    // Row 3 is scaled too, unlike in SetTRS, so the product also holds for a projection matrix.
    for (int row = 0; row < 4; ++row)
    {
        Get(row, 0) *= scale.x;
        Get(row, 1) *= scale.y;
        Get(row, 2) *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    MultiplyMatrices4x4(this, &other, this);
    return *this;
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const
{
    // A local result satisfies the no-alias assertion in MultiplyPoint3 and keeps p intact for the
    // w sum, so out may be p.
    Vector3f result;
    MultiplyPoint3(p, result);
    const float w = m_Data[3] * p.x + m_Data[7] * p.y + m_Data[11] * p.z + m_Data[15];
    // The test is on magnitude, so a negative w is divided through as well, and a NaN w takes the
    // failure path.
    if (Abs(w) > kPerspectiveDivideLimit)
    {
        out = result / w;
        return true;
    }
    out = Vector3f::zero;
    return false;
}

void MultiplyMatrices4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out)
{
    const float* a = lhs->m_Data;
    const float* b = rhs->m_Data;
    // The whole result is formed before out is touched, so out may alias
    // either operand.
    float result[16];
    for (int column = 0; column < 4; ++column)
    {
        const float b0 = b[column * 4 + 0];
        const float b1 = b[column * 4 + 1];
        const float b2 = b[column * 4 + 2];
        const float b3 = b[column * 4 + 3];
        for (int row = 0; row < 4; ++row)
            result[column * 4 + row] = a[row] * b0 + a[4 + row] * b1 + a[8 + row] * b2 + a[12 + row] * b3;
    }
    std::memcpy(out->m_Data, result, sizeof(result));
}

void MultiplyMatrixArray4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
        MultiplyMatrices4x4(lhs + i, rhs + i, out + i);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* lhs, const Matrix4x4f* rhs,
                                    Matrix4x4f* out, int count)
{
    // Copied so that writes to out cannot change the base midway.
    const Matrix4x4f root = *base;
    for (int i = 0; i < count; ++i)
    {
        Matrix4x4f product;
        MultiplyMatrices4x4(lhs + i, rhs + i, &product);
        MultiplyMatrices4x4(&root, &product, out + i);
    }
}

void CopyMatrix(const float* source, float* destination)
{
    // memmove rather than memcpy, so overlapping ranges copy correctly.
    std::memmove(destination, source, 16 * sizeof(float));
}

void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    Matrix4x4f result = *source;
    result.Transpose();
    *destination = result;
}

void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out)
{
    // Copies first, so out may alias either operand.
    float a[16];
    float b[16];
    std::memcpy(a, lhs.m_Data, sizeof(a));
    std::memcpy(b, rhs.m_Data, sizeof(b));
    float* result = out.m_Data;
    // All four rows are formed so the loops map onto vector lanes; the bottom
    // row is then replaced by 0 0 0 1.
    for (int column = 0; column < 4; ++column)
    {
        // The fourth element of rhs's column is not read, since its bottom row is taken to be 0 0
        // 0 1.
        const float b0 = b[column * 4 + 0];
        const float b1 = b[column * 4 + 1];
        const float b2 = b[column * 4 + 2];
        for (int row = 0; row < 4; ++row)
            result[column * 4 + row] = a[row] * b0 + a[4 + row] * b1 + a[8 + row] * b2;
    }
    // Adds lhs's translation, the term that the assumed 1 at the bottom of rhs's column 3 would
    // have contributed.
    for (int row = 0; row < 4; ++row)
        result[12 + row] += a[12 + row];
    result[3] = 0.0F;
    result[7] = 0.0F;
    result[11] = 0.0F;
    result[15] = 1.0F;
}

bool InvertMatrix4x4Full(const float* in, float* out)
{
    // Rows of [M | I], reduced to [I | M^-1]. Rows are swapped through the
    // pointers only.
    float rows[4][8];
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // The input is column-major while the work rows are row-major, so indices are
            // exchanged here and again when the result is written.
            rows[row][column] = in[column * 4 + row];
            rows[row][4 + column] = row == column ? 1.0F : 0.0F;
        }
    }
    float* r[4] = {rows[0], rows[1], rows[2], rows[3]};

    for (int pivot = 0; pivot < 4; ++pivot)
    {
        // Bubble the row of largest magnitude up to the pivot position from
        // below; a strict comparison keeps the upper row on equal magnitudes
        // and the other rows in their order.
        for (int row = 3; row > pivot; --row)
        {
            // Magnitudes 1, 3, 2, 5 become 5, 1, 3, 2: the 5 climbs one place per step and the
            // others keep their order.
            if (Abs(r[row][pivot]) > Abs(r[row - 1][pivot]))
            {
                float* temp = r[row];
                r[row] = r[row - 1];
                r[row - 1] = temp;
            }
        }
        const float pivotValue = r[pivot][pivot];
        // The pivot is the largest magnitude left in its column, so zero here means no remaining
        // row can supply one. The test is exact: a nearly singular matrix still gets inverted,
        // with large elements.
        if (pivotValue == 0.0F)
        {
            std::memset(out, 0, 16 * sizeof(float));
            return false;
        }

        float factors[4];
        for (int row = pivot + 1; row < 4; ++row)
            factors[row] = r[row][pivot] / pivotValue;
        // Starts past the pivot column: the entries below the pivot are not cleared and hold stale
        // values, but no later step reads them.
        for (int column = pivot + 1; column < 4; ++column)
        {
            const float s = r[pivot][column];
            for (int row = pivot + 1; row < 4; ++row)
                r[row][column] -= factors[row] * s;
        }
        // The identity half is sparse: skip the zero entries.
        for (int column = 4; column < 8; ++column)
        {
            const float s = r[pivot][column];
            if (s != 0.0F)
            {
                for (int row = pivot + 1; row < 4; ++row)
                    r[row][column] -= factors[row] * s;
            }
        }
    }

    // Back substitution: scale each row by its pivot, then remove its
    // multiple from the rows above.
    const float s3 = 1.0F / r[3][3];
    for (int column = 4; column < 8; ++column)
        r[3][column] *= s3;

    // On entry, row + 1 is final and the contributions of rows further down have already been
    // removed, so only column row + 1 is left to eliminate. The inner loop then takes row + 1 out
    // of the higher rows to keep that true for the next pass.
    for (int row = 2; row >= 0; --row)
    {
        const float m = r[row][row + 1];
        const float s = 1.0F / r[row][row];
        for (int column = 4; column < 8; ++column)
            r[row][column] = s * (r[row][column] - r[row + 1][column] * m);
        for (int above = row - 1; above >= 0; --above)
        {
            const float mAbove = r[above][row + 1];
            for (int column = 4; column < 8; ++column)
                r[above][column] -= r[row + 1][column] * mAbove;
        }
    }

    // Reads through r, not rows, so that the row swaps take effect.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[column * 4 + row] = r[row][4 + column];
    return true;
}

bool InvertAffineMatrix(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);
    const Vector3f translation = in.GetPosition();

    // The six triple products of the determinant, positive and negative
    // values summed apart to limit cancellation.
    const float products[6] = {m00 * m11 * m22,  m01 * m12 * m20,  m02 * m10 * m21,
                               -m02 * m11 * m20, -m01 * m10 * m22, -m00 * m12 * m21};
    float positive = 0.0F;
    float negative = 0.0F;
    for (float product : products)
    {
        if (product >= 0.0F)
            positive += product;
        else
            negative += product;
    }
    const float det = positive + negative;
    const float detSquared = det * det;
    // The limit corresponds to |det| of about 3.2e-13, so small uniform scales can fall under it:
    // 0.0001 gives a squared determinant of 1e-24 and passes, 0.00005 gives about 1.6e-26 and is
    // rejected.
    if (static_cast<double>(detSquared) < kAffineSingularLimit)
    {
        out.SetZero();
        return false;
    }

    // Adjugate (transposed cofactors) divided by the determinant.
    Matrix4x4f result;
    result.Get(0, 0) = (m11 * m22 - m12 * m21) / det;
    result.Get(0, 1) = -(m01 * m22 - m02 * m21) / det;
    result.Get(0, 2) = (m01 * m12 - m02 * m11) / det;
    result.Get(1, 0) = -(m10 * m22 - m12 * m20) / det;
    result.Get(1, 1) = (m00 * m22 - m02 * m20) / det;
    result.Get(1, 2) = -(m00 * m12 - m02 * m10) / det;
    result.Get(2, 0) = (m10 * m21 - m11 * m20) / det;
    result.Get(2, 1) = -(m00 * m21 - m01 * m20) / det;
    result.Get(2, 2) = (m00 * m11 - m01 * m10) / det;
    for (int row = 0; row < 3; ++row)
    {
        // Needs this row's three inverse elements already in place. A scale of 2 with translation
        // 6 on x inverts to 0.5 and -3: 1 goes to 8, and 8 * 0.5 - 3 returns 1.
        result.Get(row, 3) = -(result.Get(row, 0) * translation.x + result.Get(row, 1) * translation.y +
                               result.Get(row, 2) * translation.z);
        result.Get(3, row) = 0.0F;
    }
    result.Get(3, 3) = 1.0F;
    out = result;
    return true;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        // Written as a negated less-than so that a NaN difference counts as unequal. The
        // comparison is strict, so an epsilon of 0 rejects even identical matrices.
        if (!(Abs(a[i] - b[i]) < epsilon))
            return false;
    }
    return true;
}

// Strided element access: vertex streams need not be 4-byte aligned, so the
// floats are copied rather than read through a cast pointer.
static inline Vector3f LoadVector(const void* base, size_t stride, int index)
{
    Vector3f v;
    std::memcpy(&v, static_cast<const char*>(base) + stride * static_cast<size_t>(index), sizeof(v));
    return v;
}

static inline void StoreVector(void* base, size_t stride, int index, const Vector3f& v)
{
    std::memcpy(static_cast<char*>(base) + stride * static_cast<size_t>(index), &v, sizeof(v));
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    TransformPoints3x3(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The whole vector is loaded before anything is stored, which is why equal strides work in
        // place. With in-place strides of 12 in and 16 out, storing element 1 at bytes 16 to 27
        // would overwrite the start of element 2, not yet read.
        const Vector3f v = LoadVector(in, inStride, i);
        StoreVector(out, outStride, i, m.MultiplyVector3(v));
    }
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        int count)
{
    for (int i = 0; i < count; ++i)
    {
        const Vector3f p = LoadVector(in, inStride, i);
        StoreVector(out, outStride, i, m.MultiplyPoint3(p));
    }
}
