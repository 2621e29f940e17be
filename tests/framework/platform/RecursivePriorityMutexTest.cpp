/*
 * Checks that a RecursivePriorityMutex reports priority inheritance, lets its holding thread lock
 * it again, and refuses another thread while held.
 */
#include "platform/RecursivePriorityMutex.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

TEST (RecursivePriorityMutex, TheHolderMayLockAgainOthersMayNot)
{
    hvk::RecursivePriorityMutex mutex;
    EXPECT_TRUE (mutex.hasPriorityInheritance());

    const std::lock_guard<hvk::RecursivePriorityMutex> outer (mutex);
    ASSERT_TRUE (mutex.try_lock()); // same thread: recursive
    mutex.unlock();

    // Starts true, so the expectation passes only if the other thread's try_lock ran and failed.
    bool otherThreadGotIt = true;
    std::thread other ([&] {
        otherThreadGotIt = mutex.try_lock();
        if (otherThreadGotIt)
            mutex.unlock();
    });
    other.join();

    EXPECT_FALSE (otherThreadGotIt);
}
