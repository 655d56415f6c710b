#pragma once

// The uniforms a GPU program expects, by shader property name: value
// parameters (vectors and matrices), texture parameters and the table of
// GL-state matrices the program reads. One record per program variant (and
// fog mode); filled once after linking, read before each draw. Lookups sort
// the values lazily.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class GpuProgramParameters
{
public:
    // A vector (1 row, 1 to 4 columns) or a matrix (3 × 3 or 4 × 4).
    struct ValueParameter
    {
        int m_Name;
        // Uniform location.
        int m_Index;
        int m_ArraySize;
        UInt8 m_RowCount;
        UInt8 m_ColCount;
    };
    struct TextureParameter
    {
        int m_Name;
        int m_Index;
        int m_Dim;
    };
    // A name ID and the position of its entry in the value array.
    struct NameToValueIndex
    {
        int m_Name;
        int m_ValueIndex;
    };

    typedef dynamic_array<ValueParameter> ValueParameterArray;
    typedef dynamic_array<TextureParameter> TextureParameterArray;
    typedef dynamic_array<NameToValueIndex> NameToValueIndexArray;

    enum Status
    {
        kStatusEmpty = 0,
        kStatusChanged = 1,
        kStatusSorted = 2,
    };

    GpuProgramParameters();

    void AddVectorParam(int location, int columnCount, const FastPropertyName& name);
    void AddVectorParam(int location, int columnCount, const char* name);
    // A GL-state matrix name fills its built-in entry and adds no value
    // parameter; true then. Otherwise appends a matrix; false.
    bool AddMatrixParam(int location, const char* name, int rowCount, int columnCount);
    void AddTextureParam(int location, const char* name, TextureDimension dimension);
    void AddTextureParam(int location, const FastPropertyName& name, TextureDimension dimension);

    // The entry of a vector (row count 1) or matrix parameter, or null.
    const ValueParameter* FindVectorParam(const FastPropertyName& name);
    const ValueParameter* FindMatrixParam(const FastPropertyName& name);
    // The values, sorted by name ID.
    const ValueParameterArray& GetValueParams();
    const TextureParameterArray& GetTextureParams() const { return m_TextureParams; }
    const BuiltinMatrixParam* GetBuiltinMatrixParams() const { return m_BuiltinParams; }
    // Bytes all values need: 16 per vector, 64 per matrix, 80 per texture.
    int GetValuesSize() const { return m_ValuesSize; }
    Status GetStatus() const { return m_Status; }

private:
    // Sorts by name ID (signed, so built-in matrix and texture IDs come
    // before ordinary ones) and rebuilds both indices when the values
    // changed since the last sort.
    void SortIfChanged();
    const ValueParameter* Find(const NameToValueIndexArray& index, const FastPropertyName& name);

    ValueParameterArray m_ValueParams;
    NameToValueIndexArray m_VectorIndex;
    NameToValueIndexArray m_MatrixIndex;
    TextureParameterArray m_TextureParams;
    BuiltinMatrixParam m_BuiltinParams[kShaderInstanceMatCount];
    int m_ValuesSize = 0;
    Status m_Status = kStatusEmpty;
};

static_assert(sizeof(GpuProgramParameters::ValueParameter) == 16, "value entries are 16 bytes");
static_assert(sizeof(GpuProgramParameters::TextureParameter) == 12, "texture entries are 12 bytes");

// Records a GL-state matrix uniform in table (16 entries); false for any
// other name.
bool CheckBuiltinMatrixParam(BuiltinMatrixParam* table, const char* name, int location, int rowCount, int columnCount);
