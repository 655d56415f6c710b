#pragma once

#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Shaders/Shader.h"

#include <map>
#include <string>

// The script mapper's stored table of shaders and names.
struct ShaderTable
{
    std::map<PPtr<Shader>, std::string> m_ObjectToName;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    }
};

// Gives mapper the table, as reading it from a file would.
inline void StoreShaderTable(ScriptMapper& mapper, ShaderTable& table)
{
    dynamic_array<UInt8> buffer(kMemSerializationTemp);
    MemoryCacheWriter writer(buffer);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(writer, 0);
    table.Transfer(transfer);
    transfer.CompleteWriting();
    ReadObjectFromBuffer(mapper, buffer, 0);
}
