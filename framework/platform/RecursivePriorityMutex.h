#pragma once

#include <pthread.h>

namespace hvk
{
    /** A recursive operating-system mutex with priority inheritance.

        Priority inheritance: while a higher-priority thread waits, the holder
        runs at its priority and cannot be starved by threads in between.
        Recursive, so that a callback reached while the lock is held may take
        it again on the same thread.

        Meets BasicLockable and Lockable, so std::lock_guard and
        std::unique_lock work with it. Any thread may lock it. */
    class RecursivePriorityMutex
    {
    public:
        RecursivePriorityMutex() noexcept;
        ~RecursivePriorityMutex();

        RecursivePriorityMutex (const RecursivePriorityMutex&) = delete;
        RecursivePriorityMutex& operator= (const RecursivePriorityMutex&) = delete;

        void lock() noexcept;
        bool try_lock() noexcept;
        void unlock() noexcept;

        /** True when the mutex was made with priority inheritance (some
            systems refuse the protocol; the mutex then works without it). */
        bool hasPriorityInheritance() const noexcept { return priorityInheritance; }

    private:
        pthread_mutex_t mutex;
        bool priorityInheritance = false;
    };
} // namespace hvk
