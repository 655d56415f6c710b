#pragma once

// Compile-time facts the transfer kinds need about a field type: which shape
// it has (number, string, sequence, set, map, pair, record), the type name a
// type tree gives it, and the fewest bytes it can take in the binary layout.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <concepts>
#include <iterator>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

template <class T> class PPtr;

// Shapes --------------------------------------------------------------------

template <class T> struct IsSerializeString : std::false_type
{
};
template <class Traits, class Alloc> struct IsSerializeString<std::basic_string<char, Traits, Alloc>> : std::true_type
{
};

template <class T> struct IsSerializePair : std::false_type
{
};
template <class A, class B> struct IsSerializePair<std::pair<A, B>> : std::true_type
{
};

template <class T> struct IsSerializeDynamicArray : std::false_type
{
};
template <class T> struct IsSerializeDynamicArray<dynamic_array<T>> : std::true_type
{
};

template <class T>
concept SerializeBasicType = std::is_arithmetic_v<T>;

template <class T>
concept SerializeStringType = IsSerializeString<T>::value;

template <class T>
concept SerializePairType = IsSerializePair<T>::value;

template <class T>
concept SerializeDynamicArrayType = IsSerializeDynamicArray<T>::value;

// std::map and its kin: entries are "first" (the key) then "second".
template <class T>
concept SerializeMapType = requires(T& container, typename T::value_type value)
{
    typename T::key_type;
    typename T::mapped_type;
    container.insert(value);
    container.clear();
    container.size();
};

// std::set and its kin.
template <class T>
concept SerializeSetType = !SerializeMapType<T> && requires(T & container, typename T::value_type value)
{
    typename T::key_type;
    container.insert(value);
    container.clear();
    container.size();
};

// std::vector, std::list, dynamic_array: resizable sequences.
template <class T>
concept SerializeSequenceType = SerializeDynamicArrayType<T> ||
    (!SerializeStringType<T> && !SerializeMapType<T> && !SerializeSetType<T> &&
     requires(T & container, std::size_t count) {
         typename T::value_type;
         container.size();
         container.resize(count);
         container.begin();
         container.end();
     });

// Sequences whose elements lie side by side in memory.
template <class T>
concept SerializeContiguousType = SerializeSequenceType<T> && requires(T& container)
{
    {
        container.data()
        } -> std::same_as<typename T::value_type*>;
};

template <class T>
concept SerializePPtrType = requires(T& reference, InstanceID id)
{
    {
        reference.GetInstanceID()
        } -> std::convertible_to<InstanceID>;
    reference.SetInstanceID(id);
};

// Type names ------------------------------------------------------------------

namespace SerializeDetail
{
template <class T> constexpr std::string_view RawTypeProbe()
{
    return __PRETTY_FUNCTION__;
}

// Removes leading namespace qualifiers outside template arguments.
constexpr std::string_view StripNamespaces(std::string_view name)
{
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t index = 0; index + 1 < name.size(); ++index)
    {
        if (name[index] == '<')
            ++depth;
        else if (name[index] == '>')
            --depth;
        else if (depth == 0 && name[index] == ':' && name[index + 1] == ':')
            start = index + 2;
    }
    return name.substr(start);
}

// T's C++ name without namespaces ("Orvex::GameObject" gives "GameObject"),
// taken from the compiler's text for RawTypeProbe<T> ("... [with T = Name]"
// or "... [T = Name]").
template <class T> constexpr std::string_view CompilerTypeName()
{
    constexpr std::string_view text = RawTypeProbe<T>();
    constexpr std::size_t marker = text.find("T = ");
    static_assert(marker != std::string_view::npos, "unknown __PRETTY_FUNCTION__ format");
    constexpr std::size_t begin = marker + 4;
    constexpr std::size_t end = text.find_first_of(";]", begin);
    return StripNamespaces(text.substr(begin, end - begin));
}

template <class T> const char* CompilerTypeNameString()
{
    static const std::string name(CompilerTypeName<T>());
    return name.c_str();
}

template <class T> const char* BasicTypeName()
{
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, char>)
        return "char";
    else if constexpr (std::is_same_v<T, signed char>)
        return "SInt8";
    else if constexpr (std::is_same_v<T, unsigned char>)
        return "UInt8";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else if constexpr (std::is_same_v<T, double>)
        return "double";
    else if constexpr (std::is_signed_v<T> && sizeof(T) == 2)
        return "SInt16";
    else if constexpr (std::is_unsigned_v<T> && sizeof(T) == 2)
        return "UInt16";
    else if constexpr (std::is_signed_v<T> && sizeof(T) == 4)
        return "SInt32";
    else if constexpr (std::is_unsigned_v<T> && sizeof(T) == 4)
        return "UInt32";
    else if constexpr (std::is_signed_v<T> && sizeof(T) == 8)
        return "SInt64";
    else
        return "UInt64";
}

// Math value records whose type-tree names, flags or binary form are fixed.
// Their memory is exactly their binary form (fields in transfer order).
struct ValueRecordInfo
{
    std::string_view cppName;
    const char* typeName;
    int typeTreeMetaFlags;
    std::size_t plainSize;
};
inline constexpr ValueRecordInfo kValueRecords[] = {
    {"Vector2f", "Vector2f", 0x200000, 8},     {"Vector3f", "Vector3f", 0x200000, 12},
    {"Vector4f", "Vector4f", 0x200000, 16},    {"Quaternionf", "Quaternionf", 0x200000, 16},
    {"ColorRGBAf", "ColorRGBA", 0x200000, 16}, {"ColorRGBA32", "ColorRGBA", 0, 4},
    {"Rectf", "Rectf", 0, 16},                 {"BitField", "BitField", 0, 4},
    {"PlainBitField", "BitField", 0, 4},
};

// Index of T in kValueRecords, -1 when T is none of them.
template <class T> constexpr int FindValueRecord()
{
    if constexpr (std::is_class_v<T>)
    {
        for (int index = 0; index < int(std::size(kValueRecords)); ++index)
        {
            if (kValueRecords[index].cppName == CompilerTypeName<T>())
                return index;
        }
    }
    return -1;
}
} // namespace SerializeDetail

// The class name of an engine class: its registered name when the class
// offers GetClassStringStatic(), else its C++ name without namespaces.
template <class T> const char* GetSerializeClassName()
{
    if constexpr (requires { T::GetClassStringStatic(); })
    {
        static const std::string name(T::GetClassStringStatic());
        return name.c_str();
    }
    else
        return SerializeDetail::CompilerTypeNameString<T>();
}

// The type name a type tree gives a field of type T. Records name themselves
// with a static GetTypeString(), else their C++ name is used.
template <class T> const char* GetSerializeTypeName()
{
    constexpr int valueRecord = SerializeDetail::FindValueRecord<T>();
    if constexpr (SerializeBasicType<T>)
        return SerializeDetail::BasicTypeName<T>();
    else if constexpr (SerializeStringType<T>)
        return "string";
    else if constexpr (SerializeMapType<T>)
        return "map";
    else if constexpr (SerializeSetType<T>)
        return "set";
    else if constexpr (SerializeSequenceType<T>)
        return "vector";
    else if constexpr (SerializePairType<T>)
        return "pair";
    else if constexpr (valueRecord >= 0)
        return SerializeDetail::kValueRecords[valueRecord].typeName;
    else if constexpr (requires { T::GetTypeString(); })
        return T::GetTypeString();
    else
        return SerializeDetail::CompilerTypeNameString<T>();
}

// "PPtr<" class name ">", built the first time a reference to the class is
// described and kept.
template <class T> struct SerializePPtrTypeName
{
    static const char* Get()
    {
        static const std::string name = std::string("PPtr<") + GetSerializeClassName<T>() + ">";
        return name.c_str();
    }
};
template <class T> const char* GetSerializeTypeNameFor(PPtr<T>*)
{
    return SerializePPtrTypeName<T>::Get();
}
template <class T> const char* GetSerializeTypeNameFor(T*)
{
    return GetSerializeTypeName<T>();
}

// Metaflags the type-tree kind adds on the node of a field of type T.
template <class T> constexpr int GetSerializeTypeTreeMetaFlags()
{
    constexpr int valueRecord = SerializeDetail::FindValueRecord<T>();
    if constexpr (valueRecord >= 0)
        return SerializeDetail::kValueRecords[valueRecord].typeTreeMetaFlags;
    else
        return 0;
}

// True when an array of T may be read and written as one raw block: numbers
// (not bool, whose stored bytes are not trusted) and the math value records.
template <class T> constexpr bool IsSerializePlainBlock()
{
    constexpr int valueRecord = SerializeDetail::FindValueRecord<T>();
    if constexpr (SerializeBasicType<T>)
        return !std::is_same_v<T, bool>;
    else if constexpr (valueRecord >= 0)
        return std::is_trivially_copyable_v<T> && sizeof(T) == SerializeDetail::kValueRecords[valueRecord].plainSize;
    else
        return false;
}

// The fewest bytes one value of T takes in the binary layout. Used to reject
// element counts that cannot fit in what is left of an object. Records of
// other shapes count as one byte.
template <class T> constexpr std::size_t SerializeMinimumSize()
{
    constexpr int valueRecord = SerializeDetail::FindValueRecord<T>();
    if constexpr (SerializeBasicType<T>)
        return sizeof(T);
    else if constexpr (SerializeStringType<T> || SerializeSequenceType<T> || SerializeSetType<T> || SerializeMapType<T>)
        return 4;
    else if constexpr (SerializePairType<T>)
        return SerializeMinimumSize<std::remove_const_t<typename T::first_type>>() +
               SerializeMinimumSize<typename T::second_type>();
    else if constexpr (valueRecord >= 0)
        return SerializeDetail::kValueRecords[valueRecord].plainSize;
    else if constexpr (SerializePPtrType<T>)
        return 8;
    else
        return 1;
}
