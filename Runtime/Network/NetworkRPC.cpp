/*
 * Brings remote calls from a network peer into script methods and keeps the names under which
 * peers accept them. Script loading adds names to one shared set guarded by a mutex, and the main
 * thread registers them with a peer, with ReceiveRPC as the handler. An arriving call is copied
 * into its own bit stream and its view ID and mode are read; it is then either passed on to one
 * player, or relayed and run here. InvokeRPC looks for a script with the method, and
 * UnpackRPCArguments turns the remaining bits into arguments and makes the call. Both need the
 * read offset to stand at the first argument.
 */
#include "Runtime/Network/NetworkRPC.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitCompressedString.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <map>
#include <new>
#include <set>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

namespace
{
// The names seen so far, and which peers registered them. Rebuilds on the
// loading thread only add names here; the peer is touched on the main
// thread.
struct KnownRPCNames
{
    Mutex mutex;
    std::set<std::string> names;
    // How many names each peer was given, not which ones. Names are never removed from the set, so
    // a count equal to its size means the peer has them all.
    std::map<const NetKitPeer*, size_t> registeredCount;
};

KnownRPCNames& GetKnownNames()
{
    static KnownRPCNames* known = new KnownRPCNames();
    return *known;
}

void ErrorWithObject(const std::string& message, int line, const Object* context)
{
    LogNetworkEntry(message, kLogEngineError, __FILE__, line, context != nullptr ? context->GetInstanceID() : 0);
}

// One argument value: a value type's bytes, or an object reference.
struct ArgumentSlot
{
    alignas(8) UInt8 bytes[32];

    template <class T> T* As()
    {
        static_assert(sizeof(T) <= sizeof(bytes), "argument too large");
        return reinterpret_cast<T*>(bytes);
    }
};

// The argument values of one call, in 1 KiB blocks from the temporary
// label, released together.
class ArgumentBlocks
{
public:
    ArgumentBlocks() = default;
    ~ArgumentBlocks()
    {
        for (void* block : m_Blocks)
            GetMemoryManager().Deallocate(block, kMemDefaultTemp);
    }
    ArgumentBlocks(const ArgumentBlocks&) = delete;
    ArgumentBlocks& operator=(const ArgumentBlocks&) = delete;

    // Answers a zeroed slot that keeps its address until all blocks are released: a full block
    // stays and a new one is added, so only the vector of block pointers moves. A slot takes 32
    // bytes and a block holds 32 of them; for the 33rd, 1024 + 32 exceeds the block size and a
    // second block starts.
    ArgumentSlot* NewSlot()
    {
        if (m_Blocks.empty() || m_Used + sizeof(ArgumentSlot) > kBlockSize)
        {
            m_Blocks.push_back(GetMemoryManager().Allocate(kBlockSize, alignof(ArgumentSlot), kMemDefaultTemp));
            m_Used = 0;
        }
        ArgumentSlot* slot = reinterpret_cast<ArgumentSlot*>(static_cast<UInt8*>(m_Blocks.back()) + m_Used);
        m_Used += sizeof(ArgumentSlot);
        std::memset(slot, 0, sizeof(ArgumentSlot));
        return slot;
    }

private:
    static constexpr size_t kBlockSize = 1024;
    std::vector<void*> m_Blocks;
    size_t m_Used = 0;
};

bool IsClass(MonoClass* klass, ScriptingClassIndex index)
{
    MonoClass* known = GetScriptingClassTable().GetClass(index);
    return known != nullptr && klass == known;
}

// Reads one parameter of the type into slot and answers the pointer the
// runtime takes for it; null when the type is not supported. A short read
// clears readOk.
void* ReadArgument(MonoType* type, StatePacker& packer, NetBitStream& stream, ArgumentSlot& slot,
                   const NetworkMessageInfo& info, bool& readOk)
{
    if (mono_type_is_byref(type))
        return nullptr;
    // The runtime takes value types by address, so their branches answer a pointer into the slot;
    // strings and arrays are answered as the object itself.
    MonoClass* klass = mono_class_from_mono_type(type);
    if (klass == mono_get_boolean_class())
    {
        packer.Serialize(*slot.As<bool>());
        return slot.As<bool>();
    }
    if (klass == mono_get_int32_class() || IsClass(klass, kScriptingNetworkPlayer))
    {
        packer.Serialize(*slot.As<SInt32>());
        return slot.As<SInt32>();
    }
    if (klass == mono_get_single_class())
    {
        packer.Serialize(*slot.As<float>(), kRemoteCallMaxDelta);
        return slot.As<float>();
    }
    if (klass == mono_get_string_class())
    {
        std::string text;
        // Strings and byte arrays are read straight from the stream and not through the packer, so
        // a short read has to be recorded in readOk. Once that is false, later strings and arrays
        // leave the stream alone.
        if (readOk && !ReadCompressedString(stream, kRPCMaximumStringCharacters, text))
            readOk = false;
        return CreateScriptingStringOrEmpty(text.c_str());
    }
    if (IsClass(klass, kScriptingNetworkViewID))
    {
        NetworkViewID* viewID = new (slot.bytes) NetworkViewID();
        packer.Serialize(*viewID);
        return viewID;
    }
    if (IsClass(klass, kScriptingVector3))
    {
        Vector3f value(0.0F, 0.0F, 0.0F);
        packer.Serialize(value, kRemoteCallMaxDelta);
        std::memcpy(slot.bytes, &value, sizeof(value));
        return slot.bytes;
    }
    if (IsClass(klass, kScriptingQuaternion))
    {
        Quaternionf value(0.0F, 0.0F, 0.0F, 1.0F);
        packer.Serialize(value, kRemoteCallMaxDelta);
        std::memcpy(slot.bytes, &value, sizeof(value));
        return slot.bytes;
    }
    if (IsClass(klass, kScriptingNetworkMessageInfo))
    {
        return new (slot.bytes) NetworkMessageInfo(info);
    }
    if (mono_type_get_type(type) == MONO_TYPE_SZARRAY &&
        IsClass(mono_class_get_element_class(klass), kScriptingByte))
    {
        UInt32 length = 0;
        // The length is checked against the bits left before the array is
        // made: a payload cannot make this system allocate what it did not
        // send.
        if (!readOk || !stream.Read32(length) || length > stream.GetNumberOfUnreadBits() / 8)
        {
            // With 80 unread bits a length of 10 passes and 11 ends here. An empty array is still
            // made, because a null answer would mean an unsupported type; readOk is what makes the
            // caller drop the call.
            readOk = false;
            length = 0;
        }
        MonoArray* array = mono_array_new(mono_domain_get(), GetScriptingClassTable().GetClass(kScriptingByte),
                                          readOk ? length : 0);
        if (readOk && length > 0)
            stream.ReadBytes(mono_array_addr_with_size(array, 1, 0), length);
        return array;
    }
    return nullptr;
}

// The method of that name with the RPC attribute, for the behaviour's
// script; found tells whether the name is known at all.
MonoMethod* FindRPCMethod(MonoBehaviour& behaviour, const char* name, bool& found, bool& hasAttribute)
{
    MonoMethod* method = behaviour.FindMethod(name);
    found = method != nullptr;
    // The left side keeps a null method away from the attribute check, and a non-null answer below
    // therefore means both found and marked.
    hasAttribute = found && MethodHasAttribute(method, GetScriptingClassTable().GetClass(kScriptingRPC));
    return hasAttribute ? method : nullptr;
}
} // namespace

void ForEachComponentOfClass(Orvex::GameObject& gameObject, int classID,
                             const std::function<bool(Orvex::Component&)>& visit)
{
    // The count is asked for again on each pass, so a component list that shrinks while visit runs
    // script code is not read past its end.
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        if (gameObject.GetComponentClassIDAtIndex(index) != classID)
            continue;
        Orvex::Component* component = gameObject.GetComponentPtrAtIndex(index);
        if (component != nullptr && !visit(*component))
            return;
    }
}

// Names ------------------------------------------------------------------------------------

void RegisterRPCName(MonoScript&, const char* methodName)
{
    KnownRPCNames& known = GetKnownNames();
    {
        // The lock ends with this block, before RegisterKnownRPCNames takes the same mutex below;
        // holding it across that call would lock it twice on one thread.
        MutexAutoLock lock(known.mutex);
        known.names.insert(methodName);
    }
    if (!Thread::CurrentThreadIsMainThread())
        return;
    if (NetworkManager* manager = GetNetworkManagerIfExists())
        RegisterKnownRPCNames(manager->GetPeer());
}

void InstallRPCNameHook()
{
    SetRegisterRPCFunction(&RegisterRPCName);
}

void RegisterKnownRPCNames(NetKitPeer& peer)
{
    KnownRPCNames& known = GetKnownNames();
    MutexAutoLock lock(known.mutex);
    // A peer seen for the first time starts with a count of 0. With 5 registered and 7 known, the
    // loop hands over all 7, since the sorted set does not tell which 2 are new.
    size_t& registered = known.registeredCount[&peer];
    if (registered == known.names.size())
        return;
    for (const std::string& name : known.names)
        peer.RegisterRpc(name, &ReceiveRPC);
    registered = known.names.size();
}

void ForgetRPCNamesOfPeer(const NetKitPeer& peer)
{
    KnownRPCNames& known = GetKnownNames();
    MutexAutoLock lock(known.mutex);
    // The map is keyed by address: a later peer created at the same address would inherit the old
    // count and could pass for fully registered, leaving its calls without a handler.
    known.registeredCount.erase(&peer);
}

std::vector<std::string> GetKnownRPCNames()
{
    KnownRPCNames& known = GetKnownNames();
    MutexAutoLock lock(known.mutex);
    return std::vector<std::string>(known.names.begin(), known.names.end());
}

// Arrival --------------------------------------------------------------------------------------

void ReceiveRPC(const NetKitRpcParameters& call)
{
    NetworkManager* manager = NetworkManager::ManagerOfPeer(call.recipient);
    if (manager == nullptr)
        return;
    NetBitStream payload;
    // This copy has its own read position, so it can be rewound for the relay below and then
    // brought back to the arguments.
    payload.WriteStreamBits(call.input, call.bitCount);
    NetworkViewID viewID;
    UInt8 mode = 0;
    if (!ReadViewID(payload, viewID) || !payload.ReadBitsOf(mode, 3))
    {
        manager->NetworkError("RPC '%s' from %s dropped: the call is cut short", call.functionName,
                              call.sender.ToString().c_str());
        return;
    }
    // The low two bits pick the target and the bit of value 4 marks a buffered call: mode 6 is 4 +
    // 2, so target is 2, all players. The relays below get the full mode, which keeps the buffered
    // mark.
    const int target = mode & 3;
    if (manager->GetDebugLevel() >= 2)
        manager->NetworkLog("Received RPC '%s'- mode %d - sender %s", call.functionName, target,
                            call.sender.ToString().c_str());
    const UInt64 timestamp = call.remoteTimestamp;
    if (target == kRPCOnePlayer)
    {
        bool relay = false;
        if (!payload.ReadBit(relay))
        {
            manager->NetworkError("RPC '%s' from %s dropped: the call is cut short", call.functionName,
                                  call.sender.ToString().c_str());
            return;
        }
        if (relay)
        {
            UInt32 playerID = 0;
            if (!payload.Read32(playerID))
            {
                manager->NetworkError("RPC '%s' from %s dropped: the call is cut short", call.functionName,
                                      call.sender.ToString().c_str());
                return;
            }
            // Rebuilds the call for its final receiver: same view ID and mode, relay flag cleared,
            // player ID left out, then the unread arguments. The cleared flag makes the receiver
            // run the call instead of relaying it again. All this comes before the view lookup, so
            // the relaying side does not need the view.
            NetBitStream relayed;
            WriteViewID(relayed, viewID);
            relayed.WriteBitsOf(mode, 3);
            relayed.WriteBit(false);
            relayed.WriteRest(payload);
            manager->RelayToPlayer(call.functionName, relayed, int(playerID));
            return;
        }
    }
    NetworkView* view = manager->FindView(viewID);
    if (view == nullptr)
    {
        manager->NetworkError("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                              call.functionName, ViewIDToString(viewID).c_str());
        return;
    }
    // The group comes from the view, so this check has to follow the lookup. A refused call is
    // neither relayed nor run.
    if (!manager->MayReceiveFromPlayer(call.sender, view->GetGroup()))
    {
        manager->NetworkInfo("RPC %s is ignored since the group of the network view is disabled.", call.functionName);
        return;
    }
    // The relay takes the payload from its first bit, view ID and mode included, while InvokeRPC
    // needs it at the first argument. Without restoring the offset, the view ID would be read as
    // the first parameter.
    const size_t argumentsStart = payload.GetReadOffset();
    payload.ResetReadPointer();
    manager->RelayRPC(call.functionName, mode, viewID, UInt32(view->GetGroup()), timestamp, call.sender, payload);
    payload.SetReadOffset(argumentsStart);
    InvokeRPC(view->GetGameObject(), call.functionName, payload, call.sender, viewID, timestamp, view);
}

void InvokeRPC(Orvex::GameObject& gameObject, const char* name, NetBitStream& stream, const SystemAddress& sender,
               const NetworkViewID& viewID, UInt64 timestamp, NetworkView* view)
{
    // Each script that is tried starts reading here, because a failed attempt has already used up
    // some of the arguments.
    const size_t start = stream.GetReadOffset();
    bool done = false;
    ForEachComponentOfClass(gameObject, kClassIDMonoBehaviour,
                            [&](Orvex::Component& component)
                            {
                                MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
                                bool found = false;
                                bool hasAttribute = false;
                                MonoMethod* method = FindRPCMethod(behaviour, name, found, hasAttribute);
                                // A method of that name without the attribute ends the search,
                                // even if a later script has a marked one. Setting done also holds
                                // back the general message at the end.
                                if (found && !hasAttribute)
                                {
                                    ErrorWithObject(
                                        Format("RPC call failed because the function '%s' in '%s' does not have the "
                                               "RPC attribute. You need to add the RPC attribute in front of the "
                                               "function declaration",
                                               name, behaviour.GetScriptClassName().c_str()),
                                        __LINE__, view);
                                    done = true;
                                    return false;
                                }
                                if (!found)
                                {
                                    // A loaded script that lacks the method is passed over.
                                    // Without an instance, the missing method is put down to a
                                    // script that did not load, and the search stops with its own
                                    // message.
                                    if (behaviour.GetInstance() != nullptr)
                                        return true;
                                    ErrorWithObject(Format("RPC call failed because the script couldn't be loaded. "
                                                           "The function was '%s'.",
                                                           name),
                                                    __LINE__, view);
                                    done = true;
                                    return false;
                                }
                                stream.SetReadOffset(start);
                                // An exception in the method counts like a mismatch: the answer is
                                // false and the next script gets its turn.
                                done = UnpackRPCArguments(behaviour, method, stream, sender, viewID, timestamp, view);
                                return !done;
                            });
    if (done)
        return;
    ErrorWithObject(Format("RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                           name, gameObject.GetName()),
                    __LINE__, view);
}

bool UnpackRPCArguments(MonoBehaviour& behaviour, MonoMethod* method, NetBitStream& stream,
                        const SystemAddress& sender, const NetworkViewID& viewID, UInt64 timestamp,
                        NetworkView* view)
{
    MonoObject* instance = behaviour.GetInstance();
    if (instance == nullptr || method == nullptr)
        return false;
    NetworkMessageInfo info;
    // Scripts get the timestamp divided by 1000 with its fraction: 2500 becomes 2.5, where an
    // integer division would give 2.
    info.timestamp = double(timestamp) / 1000.0;
    NetworkManager* manager = GetNetworkManagerIfExists();
    info.sender = manager != nullptr ? manager->GetPlayerID(sender) : -1;
    info.viewID = viewID;

    // Has to outlive the invoke below, since the entries of arguments for value types point into
    // these blocks.
    ArgumentBlocks blocks;
    StatePacker packer(stream, nullptr, nullptr, 0, true);
    MonoMethodSignature* signature = mono_method_signature(method);
    const int count = int(mono_signature_get_param_count(signature));
    std::vector<void*> arguments;
    arguments.reserve(size_t(count));
    bool supported = true;
    bool readOk = true;
    void* iterator = nullptr;
    while (MonoType* type = mono_signature_get_params(signature, &iterator))
    {
        void* argument = ReadArgument(type, packer, stream, *blocks.NewSlot(), info, readOk);
        if (argument == nullptr)
        {
            // How many bits an unsupported type takes is unknown, so no parameter after it could
            // be located and reading stops.
            supported = false;
            break;
        }
        arguments.push_back(argument);
    }
    // The whole signature is read before the invoke, so the method does not run with only part of
    // its arguments. Both flags are needed: readOk covers strings and byte arrays, IsReadOk what
    // the packer read.
    if (!supported || !readOk || !packer.IsReadOk())
    {
        MonoScript* script = behaviour.GetScript();
        ErrorWithObject(Format("Failed to invoke arriving RPC method because the parameters didn't match the function "
                               "declaration. '%s' of '%s'.",
                               mono_method_get_name(method), script != nullptr ? script->GetScriptClassName().c_str() : ""),
                        __LINE__, view);
        return false;
    }
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, instance, arguments.data(), &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, behaviour.GetInstanceID(), nullptr);
        return false;
    }
    // A void method gives null here; an object that comes back, such as an iterator, is handed on
    // to be started as a coroutine.
    if (result != nullptr)
        behaviour.StartCoroutineFromReturnValue(method, result);
    return true;
}
