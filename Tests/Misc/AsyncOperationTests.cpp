/*
 * Checks the lifetime and the coroutine callback of an asynchronous operation. A test operation
 * reports its own deletion through a flag in the fixture, so reference counting can be observed
 * from outside. A Waiter passed as user data collects the resume and cleanup calls. The callback
 * tests register a continuation, then invoke, cancel or clear it and compare the two records. The
 * fixture holds the first reference and gives it up in TearDown unless the test already has.
 */
#include "Runtime/Misc/AsyncOperation.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// An operation that tells when it is deleted.
class TestOperation : public AsyncOperation
{
public:
    explicit TestOperation(bool* deleted) : m_Deleted(deleted) {}
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0F; }

protected:
    // Protected, so outside code has to go through Release to delete the operation. It writes to
    // the fixture's flag, which must therefore outlive the operation.
    ~TestOperation() override { *m_Deleted = true; }

private:
    bool* m_Deleted;
};

struct Waiter
{
    std::vector<InstanceID> resumedWith;
    int cleanups = 0;
};

void Resume(Object* behaviour, void* userData)
{
    static_cast<Waiter*>(userData)->resumedWith.push_back(behaviour->GetInstanceID());
}

void Cleanup(void* userData)
{
    ++static_cast<Waiter*>(userData)->cleanups;
}

class AsyncOperationTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }

    void SetUp() override { m_Operation = new TestOperation(&m_Deleted); }
    void TearDown() override
    {
        // A test may already have dropped the last reference, and calling Release then would touch
        // a deleted object.
        if (!m_Deleted)
            m_Operation->Release();
    }

    bool m_Deleted = false;
    TestOperation* m_Operation = nullptr;
};

TEST_F(AsyncOperationTest, TheLastReleaseDeletes)
{
    EXPECT_EQ(m_Operation->GetRetainCount(), 1);
    // The count goes from 1 to 2 and back to 1, which must not delete. The Release after that
    // takes it to 0 and does.
    m_Operation->Retain();
    m_Operation->Release();
    EXPECT_FALSE(m_Deleted);
    EXPECT_EQ(m_Operation->GetRetainCount(), 1);
    m_Operation->Release();
    EXPECT_TRUE(m_Deleted);
}

TEST_F(AsyncOperationTest, CountChangesFromTwoThreadsBalance)
{
    // Both threads run 20000 balanced pairs on top of the fixture's own reference, so a correct
    // count stays at 1 or above. A lost update would leave a count other than 1 or delete the
    // operation early.
    auto hold = [this]
    {
        for (int i = 0; i < 20000; ++i)
        {
            m_Operation->Retain();
            m_Operation->Release();
        }
    };
    std::thread loader(hold);
    hold();
    loader.join();
    EXPECT_FALSE(m_Deleted);
    EXPECT_EQ(m_Operation->GetRetainCount(), 1);
}

TEST_F(AsyncOperationTest, TheContinuationRunsOnceThenTheCleanup)
{
    ObjectHandle<EditorExtension> behaviour = ProduceForTest<EditorExtension>();
    Waiter waiter;
    m_Operation->SetCoroutineCallback(&Resume, behaviour.get(), &waiter, &Cleanup);
    EXPECT_TRUE(m_Operation->HasCoroutineCallback());

    // The first call resumes the behaviour, cleans up and drops the registration. The second call
    // and the cancel then find nothing to run, so both records stay at one.
    m_Operation->InvokeCoroutine();
    m_Operation->InvokeCoroutine();
    m_Operation->CancelCoroutine();
    EXPECT_EQ(waiter.resumedWith, (std::vector<InstanceID>{behaviour->GetInstanceID()}));
    EXPECT_EQ(waiter.cleanups, 1);
    EXPECT_FALSE(m_Operation->HasCoroutineCallback());
}

TEST_F(AsyncOperationTest, AMissingBehaviourIsNotResumedButCleanedUp)
{
    Waiter withoutBehaviour;
    m_Operation->SetCoroutineCallback(&Resume, nullptr, &withoutBehaviour, &Cleanup);
    m_Operation->InvokeCoroutine();
    EXPECT_TRUE(withoutBehaviour.resumedWith.empty());
    EXPECT_EQ(withoutBehaviour.cleanups, 1);

    ObjectHandle<EditorExtension> behaviour = ProduceForTest<EditorExtension>();
    Waiter destroyed;
    m_Operation->SetCoroutineCallback(&Resume, behaviour.get(), &destroyed, &Cleanup);
    // Destroys the behaviour while it is still registered. The operation has to notice this,
    // because Resume would otherwise read the instance ID of a dead object. Cleanup is still due,
    // as the user data needs releasing either way.
    behaviour.reset();
    m_Operation->InvokeCoroutine();
    EXPECT_TRUE(destroyed.resumedWith.empty());
    EXPECT_EQ(destroyed.cleanups, 1);
}

TEST_F(AsyncOperationTest, CancelCleansUpWithoutResuming)
{
    ObjectHandle<EditorExtension> behaviour = ProduceForTest<EditorExtension>();
    Waiter waiter;
    m_Operation->SetCoroutineCallback(&Resume, behaviour.get(), &waiter, &Cleanup);
    m_Operation->CancelCoroutine();
    m_Operation->InvokeCoroutine();
    EXPECT_TRUE(waiter.resumedWith.empty());
    EXPECT_EQ(waiter.cleanups, 1);
}

TEST_F(AsyncOperationTest, ClearingTheCallbackLeavesNothingToRun)
{
    ObjectHandle<EditorExtension> behaviour = ProduceForTest<EditorExtension>();
    Waiter waiter;
    m_Operation->SetCoroutineCallback(&Resume, behaviour.get(), &waiter, &Cleanup);
    // The coroutine went away: the host clears the continuation with nulls.
    m_Operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    m_Operation->InvokeCoroutine();
    m_Operation->CancelCoroutine();
    EXPECT_TRUE(waiter.resumedWith.empty());
    // Clearing with nulls skips the cleanup, unlike CancelCoroutine, which runs it once.
    EXPECT_EQ(waiter.cleanups, 0);
}

// A continuation that waits on the same operation again (a coroutine that
// yields it a second time) keeps its new registration.
AsyncOperation* gOperation = nullptr;

// The callback is a plain function and its user data is the Waiter, so it reaches the operation
// through gOperation.
void ResumeAndWaitAgain(Object* behaviour, void* userData)
{
    Resume(behaviour, userData);
    gOperation->SetCoroutineCallback(&Resume, behaviour, userData, &Cleanup);
}

TEST_F(AsyncOperationTest, AContinuationMayRegisterAgain)
{
    ObjectHandle<EditorExtension> behaviour = ProduceForTest<EditorExtension>();
    Waiter waiter;
    gOperation = m_Operation;
    m_Operation->SetCoroutineCallback(&ResumeAndWaitAgain, behaviour.get(), &waiter, &Cleanup);
    // Inside this call the continuation registers Resume, and the cleanup of the first
    // registration follows. That must not wipe the new one, so a callback is still set. The second
    // call runs Resume and its cleanup, which brings both counts to 2.
    m_Operation->InvokeCoroutine();
    EXPECT_TRUE(m_Operation->HasCoroutineCallback());
    m_Operation->InvokeCoroutine();
    EXPECT_EQ(waiter.resumedWith.size(), 2u);
    EXPECT_EQ(waiter.cleanups, 2);
    // TearDown releases the operation, so the global must not keep pointing at it.
    gOperation = nullptr;
}
} // namespace
