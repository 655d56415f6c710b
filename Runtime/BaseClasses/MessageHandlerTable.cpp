/*
 * Finds the function that takes a message for one class: the handler stored under the message's
 * ID, else the generic one. The handler and parameter-type arrays grow together and keep equal
 * lengths, so one index serves both. InheritFrom fills gaps from a base class, and since it
 * copies, handlers set on the base afterwards do not reach the derived table.
 */
#include "Runtime/BaseClasses/MessageHandlerTable.h"

#include <algorithm>

void MessageHandlerTable::SetHandler(int messageID, MessageHandlerFunction handler, int parameterType)
{
    if (messageID < 0)
        return;
    // Grows to fit the highest ID set: ID 5 in an empty table makes six entries, with 0 to 4 null.
    if (m_Handlers.size() < size_t(messageID) + 1)
    {
        m_Handlers.resize(size_t(messageID) + 1, nullptr);
        m_ParameterTypes.resize(size_t(messageID) + 1, 0);
    }
    m_Handlers[messageID] = handler;
    m_ParameterTypes[messageID] = parameterType;
}

void MessageHandlerTable::SetGenericHandler(MessageHandlerFunction genericHandler, CanHandleMessageFunction canHandle)
{
    m_GenericHandler = genericHandler;
    m_CanHandleCheck = canHandle;
}

void MessageHandlerTable::InheritFrom(const MessageHandlerTable& base)
{
    const size_t size = std::max(m_Handlers.size(), base.m_Handlers.size());
    m_Handlers.resize(size, nullptr);
    m_ParameterTypes.resize(size, 0);
    for (size_t messageID = 0; messageID < base.m_Handlers.size(); ++messageID)
    {
        // A handler of the class's own wins together with its parameter type; the two are taken
        // over as a pair.
        if (m_Handlers[messageID] == nullptr)
        {
            m_Handlers[messageID] = base.m_Handlers[messageID];
            m_ParameterTypes[messageID] = base.m_ParameterTypes[messageID];
        }
    }
    if (m_GenericHandler == nullptr)
    {
        // The check travels with its generic handler, so a class with its own generic handler and
        // no check does not pick up the base's.
        m_GenericHandler = base.m_GenericHandler;
        m_CanHandleCheck = base.m_CanHandleCheck;
    }
}

MessageHandlerFunction MessageHandlerTable::GetHandler(int messageID) const
{
    if (messageID < 0 || size_t(messageID) >= m_Handlers.size())
        return nullptr;
    return m_Handlers[messageID];
}

int MessageHandlerTable::GetParameterType(int messageID) const
{
    if (messageID < 0 || size_t(messageID) >= m_ParameterTypes.size())
        return 0;
    return m_ParameterTypes[messageID];
}

bool MessageHandlerTable::CanHandle(const MessageIdentifier& message) const
{
    if (GetHandler(message.messageID) != nullptr)
        return true;
    return m_GenericHandler != nullptr && (message.options & kSendToScripts) != 0;
}

bool MessageHandlerTable::WillHandle(Object* receiver, const MessageIdentifier& message) const
{
    if (GetHandler(message.messageID) != nullptr)
        return true;
    if (m_GenericHandler == nullptr || (message.options & kSendToScripts) == 0)
        return false;
    if (m_CanHandleCheck == nullptr)
        return true;
    // The check sees a payload of type 0 and value 0, not the one that will be sent.
    MessageData empty;
    return m_CanHandleCheck(receiver, message.messageID, empty);
}

void MessageHandlerTable::Dispatch(Object* receiver, int messageID, MessageData& data) const
{
    if (MessageHandlerFunction handler = GetHandler(messageID))
        handler(receiver, messageID, data);
    else if (m_GenericHandler != nullptr)
        m_GenericHandler(receiver, messageID, data);
}
