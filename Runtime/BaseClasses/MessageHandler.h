#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/DynamicBitSet.h"
#include "Runtime/BaseClasses/MessageHandlerTable.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <map>
#include <string>
#include <vector>

// The message dispatcher: message IDs, the per-class handler tables and the
// class-by-message support matrix, so that whether a class handles a message
// is one bit test. One per process.
class MessageHandler
{
public:
    // Numbers every non-notification message 0, 1, ... in name order and
    // writes the number into every identifier of that name. Start-up, once.
    void InitializeMessageIdentifiers();
    // Copies the tables (indexed by class ID) and builds the support matrix.
    // Runs once, after the classes' init functions registered their handlers.
    void Initialize(const std::vector<MessageHandlerTable>& tables);

    // The matrix bit of (class, message); false outside the matrix.
    bool HasMessageCallback(ClassID classID, int messageID) const
    {
        if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageID) >= unsigned(m_MessageCount))
            return false;
        return m_SupportedMessages.Test(size_t(classID) + size_t(messageID) * size_t(m_ClassCount));
    }
    // Switches a class's matrix bit; while clear, the message does not reach
    // objects of that class.
    void SetMessageEnabled(ClassID classID, int messageID, bool enabled);
    bool WillHandle(Object* receiver, ClassID classID, int messageID) const;
    // Dispatches through the class's table.
    void HandleMessage(Object* receiver, ClassID classID, int messageID, MessageData& data) const;
    // The class's table, or null outside the copied tables.
    const MessageHandlerTable* GetHandlerTable(ClassID classID) const;

    // The three below take a message ID below GetMessageCount().
    // A copy of the identifier of a message ID.
    MessageIdentifier MessageIDToMessageIdentifier(int messageID) const;
    const char* GetMessageName(int messageID) const;
    int GetMessageParameterType(int messageID) const;
    // -1 for a name that is not a (non-notification) message.
    int MessageNameToID(const std::string& name) const;

    // The number of message IDs handed out.
    int GetMessageCount() const { return int(m_Identifiers.size()); }
    int GetClassCount() const { return m_ClassCount; }

private:
    // Bit (class + message * class count).
    DynamicBitSet m_SupportedMessages;
    std::vector<MessageHandlerTable> m_Tables;
    // The matrix's dimensions.
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    std::vector<MessageIdentifier> m_Identifiers;
    std::map<std::string, int> m_NameToID;
};

MessageHandler& GetMessageHandler();
