#pragma once

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <vector>

class Object;

// A class's handler for one message.
typedef void (*MessageHandlerFunction)(Object* receiver, int messageID, MessageData& data);
// Asked before a generic handler is used for a message.
typedef bool (*CanHandleMessageFunction)(Object* receiver, int messageID, MessageData& data);

// The message handlers of one class, indexed by message ID, plus an optional
// generic handler for messages that reach scripts.
class MessageHandlerTable
{
public:
    // parameterType: the MessageParameterType the handler expects; 0 accepts
    // any.
    void SetHandler(int messageID, MessageHandlerFunction handler, int parameterType);
    void SetGenericHandler(MessageHandlerFunction genericHandler, CanHandleMessageFunction canHandle);
    // Takes the base's handler and parameter type for every message without a
    // handler of its own, and the base's generic handler when it has none.
    void InheritFrom(const MessageHandlerTable& base);

    // A handler for the message, or a generic handler and a message that
    // reaches scripts.
    bool CanHandle(const MessageIdentifier& message) const;
    // CanHandle, asking the can-handle check when only the generic handler
    // would take the message.
    bool WillHandle(Object* receiver, const MessageIdentifier& message) const;
    // The message's handler, else the generic handler.
    void Dispatch(Object* receiver, int messageID, MessageData& data) const;

    MessageHandlerFunction GetHandler(int messageID) const;
    // 0 when the table records none.
    int GetParameterType(int messageID) const;
    MessageHandlerFunction GetGenericHandler() const { return m_GenericHandler; }
    CanHandleMessageFunction GetCanHandleCheck() const { return m_CanHandleCheck; }
    int GetHandlerCount() const { return int(m_Handlers.size()); }

private:
    std::vector<MessageHandlerFunction> m_Handlers;
    std::vector<int> m_ParameterTypes;
    MessageHandlerFunction m_GenericHandler = nullptr;
    CanHandleMessageFunction m_CanHandleCheck = nullptr;
};
