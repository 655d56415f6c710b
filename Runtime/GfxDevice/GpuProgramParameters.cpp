/*
 * Collects the uniforms of a program and finds them again by name ID. Adding a value only appends
 * it and marks the record as changed; the first lookup afterwards sorts the values and rebuilds
 * two indices, one for vectors and one for matrices, which are then searched by bisection.
 * Built-in matrices bypass all this and go to a table of their own, and textures stay in the order
 * they were added.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <algorithm>

namespace
{
// Uniform records are renderer data.
const MemLabel kParamsLabel = kMemRenderer;

template <class T> bool NameLess(const T& a, const T& b)
{
    return a.m_Name < b.m_Name;
}
} // namespace

GpuProgramParameters::GpuProgramParameters()
    : m_ValueParams(kParamsLabel), m_VectorIndex(kParamsLabel), m_MatrixIndex(kParamsLabel),
      m_TextureParams(kParamsLabel)
{
}

void GpuProgramParameters::AddVectorParam(int location, int columnCount, const FastPropertyName& name)
{
    m_ValueParams.push_back({name.index, location, 1, UInt8(1), UInt8(columnCount)});
    // Four floats are reserved whatever columnCount says, so a 2-column vector also takes 16
    // bytes.
    m_ValuesSize += 16;
    m_Status = kStatusChanged;
}

void GpuProgramParameters::AddVectorParam(int location, int columnCount, const char* name)
{
    AddVectorParam(location, columnCount, FastPropertyName(name));
}

bool GpuProgramParameters::AddMatrixParam(int location, const char* name, int rowCount, int columnCount)
{
    if (CheckBuiltinMatrixParam(m_BuiltinParams, name, location, rowCount, columnCount))
        return true;
    m_ValueParams.push_back({FastPropertyName(name).index, location, 1, UInt8(rowCount), UInt8(columnCount)});
    // Room for 16 floats, so a 3 × 3 matrix takes 64 bytes too.
    m_ValuesSize += 64;
    m_Status = kStatusChanged;
    return false;
}

void GpuProgramParameters::AddTextureParam(int location, const FastPropertyName& name, TextureDimension dimension)
{
    m_TextureParams.push_back({name.index, location, int(dimension)});
    // The status stays as it is, because textures are neither sorted nor indexed.
    m_ValuesSize += 80;
}

void GpuProgramParameters::AddTextureParam(int location, const char* name, TextureDimension dimension)
{
    AddTextureParam(location, FastPropertyName(name), dimension);
}

void GpuProgramParameters::SortIfChanged()
{
    if (m_Status != kStatusChanged)
        return;
    // Stable, so entries sharing a name keep the order they were added in, and a lookup returns
    // the first of them.
    std::stable_sort(m_ValueParams.begin(), m_ValueParams.end(), NameLess<ValueParameter>);
    m_VectorIndex.clear();
    m_MatrixIndex.clear();
    for (UInt32 i = 0; i < m_ValueParams.size(); ++i)
    {
        const ValueParameter& param = m_ValueParams[i];
        NameToValueIndexArray& index = param.m_RowCount == 1 ? m_VectorIndex : m_MatrixIndex;
        // Added as vector 7, matrix 3, vector 5, the values become 3, 5, 7; the vector index then
        // holds (5, 1) and (7, 2), the matrix index (3, 0).
        index.push_back({param.m_Name, int(i)});
    }
    // Built from the sorted values, both indices are sorted already; the
    // sort keeps that true should the build order ever change.
    std::stable_sort(m_VectorIndex.begin(), m_VectorIndex.end(), NameLess<NameToValueIndex>);
    std::stable_sort(m_MatrixIndex.begin(), m_MatrixIndex.end(), NameLess<NameToValueIndex>);
    m_Status = kStatusSorted;
}

const GpuProgramParameters::ValueParameter* GpuProgramParameters::Find(const NameToValueIndexArray& index,
                                                                       const FastPropertyName& name)
{
    const NameToValueIndex* found =
        std::lower_bound(index.begin(), index.end(), name.index,
                         [](const NameToValueIndex& entry, int key) { return entry.m_Name < key; });
    // The bisection stops at the first ID not below the wanted one, so that ID must still be
    // compared.
    if (found == index.end() || found->m_Name != name.index)
        return nullptr;
    // The pointer refers into the value array, where a later add and sort can put another entry in
    // its place.
    return &m_ValueParams[UInt32(found->m_ValueIndex)];
}

const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindVectorParam(const FastPropertyName& name)
{
    SortIfChanged();
    return Find(m_VectorIndex, name);
}

const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindMatrixParam(const FastPropertyName& name)
{
    SortIfChanged();
    return Find(m_MatrixIndex, name);
}

const GpuProgramParameters::ValueParameterArray& GpuProgramParameters::GetValueParams()
{
    SortIfChanged();
    return m_ValueParams;
}

bool CheckBuiltinMatrixParam(BuiltinMatrixParam* table, const char* name, int location, int rowCount, int columnCount)
{
    int index = 0;
    if (!IsBuiltinMatrixParamName(name, &index))
        return false;
    table[index].location = location;
    table[index].rows = UInt16(rowCount);
    table[index].cols = UInt16(columnCount);
    return true;
}
