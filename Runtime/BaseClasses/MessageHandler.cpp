/*
 * Numbers the ordinary messages and records which class takes which message, so that senders can
 * ask before they dispatch. InitializeMessageIdentifiers has to run before Initialize, which takes
 * the matrix's message count from the name map and checks the numbered identifiers against each
 * class's table. A query then goes to the matrix, or through the copied table when the answer
 * depends on the receiver; HandleMessage calls the handler found there.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

MessageHandler& GetMessageHandler()
{
    static MessageHandler handler;
    return handler;
}

// Handlers are registered by message ID, and SetHandler drops a negative one, so tables filled
// while the IDs are still -1 stay empty.
void MessageHandler::InitializeMessageIdentifiers()
{
    MessageIdentifierSet selected = SelectMessageIdentifiers(false);

    m_Identifiers.clear();
    m_NameToID.clear();
    m_Identifiers.reserve(selected.size());
    int messageID = 0;
    for (MessageIdentifierSet::const_iterator it = selected.begin(); it != selected.end(); ++it, ++messageID)
    {
        m_NameToID[(*it)->name] = messageID;
        m_Identifiers.push_back(**it);
        // The source identifier may still hold -1 when copied, so the copy gets its number here;
        // position and ID stay equal, as the lookups by ID need.
        m_Identifiers.back().messageID = messageID;
    }

    // Repeated declarations of one name share its ID.
    for (MessageIdentifier* identifier : MessageIdentifier::GetRegisteredMessages())
    {
        std::map<std::string, int>::const_iterator found = m_NameToID.find(identifier->name);
        if (found != m_NameToID.end())
            identifier->messageID = found->second;
    }
}

void MessageHandler::Initialize(const std::vector<MessageHandlerTable>& tables)
{
    m_Tables = tables;
    m_ClassCount = int(m_Tables.size());
    m_MessageCount = int(m_NameToID.size());
    m_SupportedMessages.Initialize(size_t(m_ClassCount) * size_t(m_MessageCount));

    for (int classID = 0; classID < m_ClassCount; ++classID)
    {
        const MessageHandlerTable& table = m_Tables[classID];
        for (int messageID = 0; messageID < m_MessageCount; ++messageID)
        {
            const MessageIdentifier& message = m_Identifiers[messageID];
            if (!table.CanHandle(message))
                continue;
            // Zero, which is also the default for an entry never set, passes the check below.
            const int handlerType = table.GetParameterType(messageID);
            if (handlerType != 0 && handlerType != message.parameterType)
            {
                ErrorString(Format("The message: %s in the class with classID: %d uses a parameter type that is "
                                   "different from the message's parameter type: %d != %d.",
                                   message.name, classID, handlerType, message.parameterType));
                continue;
            }
            // With 3 classes, class 2 and message 4 meet at bit 2 + 4 * 3 = 14; HasMessageCallback
            // computes the same index.
            m_SupportedMessages.Set(size_t(classID) + size_t(messageID) * size_t(m_ClassCount));
        }
    }
}

void MessageHandler::SetMessageEnabled(ClassID classID, int messageID, bool enabled)
{
    // A negative ID turns into a huge unsigned value, so one comparison rejects both ends of the
    // range.
    if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageID) >= unsigned(m_MessageCount))
        return;
    m_SupportedMessages.Assign(size_t(classID) + size_t(messageID) * size_t(m_ClassCount), enabled);
}

const MessageHandlerTable* MessageHandler::GetHandlerTable(ClassID classID) const
{
    if (unsigned(classID) >= unsigned(m_ClassCount))
        return nullptr;
    return &m_Tables[classID];
}

bool MessageHandler::WillHandle(Object* receiver, ClassID classID, int messageID) const
{
    const MessageHandlerTable* table = GetHandlerTable(classID);
    if (table == nullptr || unsigned(messageID) >= unsigned(m_MessageCount))
        return false;
    return table->WillHandle(receiver, m_Identifiers[messageID]);
}

// The matrix is not consulted: a bit cleared by SetMessageEnabled holds a message back only when
// the sender tests HasMessageCallback first.
void MessageHandler::HandleMessage(Object* receiver, ClassID classID, int messageID, MessageData& data) const
{
    if (const MessageHandlerTable* table = GetHandlerTable(classID))
        table->Dispatch(receiver, messageID, data);
}

MessageIdentifier MessageHandler::MessageIDToMessageIdentifier(int messageID) const
{
    return m_Identifiers[messageID];
}

const char* MessageHandler::GetMessageName(int messageID) const
{
    return m_Identifiers[messageID].name;
}

int MessageHandler::GetMessageParameterType(int messageID) const
{
    return m_Identifiers[messageID].parameterType;
}

int MessageHandler::MessageNameToID(const std::string& name) const
{
    std::map<std::string, int>::const_iterator found = m_NameToID.find(name);
    return found != m_NameToID.end() ? found->second : -1;
}
