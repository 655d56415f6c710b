#pragma once

// The managed runtime's handle types, declared exactly as the runtime's own
// headers declare them, so that engine headers can name them without pulling
// those headers in.
typedef struct _MonoDomain MonoDomain;
typedef struct _MonoImage MonoImage;
typedef struct _MonoAssembly MonoAssembly;
typedef struct _MonoClass MonoClass;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoClassField MonoClassField;
typedef struct MonoVTable MonoVTable;
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoArray MonoArray;
typedef struct _MonoException MonoException;
typedef struct _MonoThread MonoThread;
typedef struct _MonoType MonoType;

// Field names of the engine assembly's wrapper classes. The host finds each
// field's offset by name at load time (managed layouts are not the native
// ones), so these names are the one contract between the two sides.
//
// OrvexEngine.Object: the engine object's instance ID (int) and its native
// pointer (IntPtr, zero when unbound or destroyed).
inline constexpr const char kScriptingInstanceIDField[] = "m_InstanceID";
inline constexpr const char kScriptingCachedPtrField[] = "m_CachedPtr";
// Wrappers of native records that are not engine objects (IDList,
// AsyncOperation, ...): the record's address (IntPtr).
inline constexpr const char kScriptingNativePtrField[] = "m_Ptr";

// Metadata flags (ECMA-335) the runtime's public headers do not define: the
// interface bit of a type's attributes and the static bit of a method's.
inline constexpr unsigned kTypeAttributeInterface = 0x20;
inline constexpr unsigned kMethodAttributeStatic = 0x10;
