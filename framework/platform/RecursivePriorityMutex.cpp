/*
 * Wraps one POSIX mutex, made recursive and priority-inheriting where the system allows it; lock,
 * try_lock and unlock pass straight to the matching pthread calls.
 */
#include "platform/RecursivePriorityMutex.h"

namespace hvk
{
    RecursivePriorityMutex::RecursivePriorityMutex() noexcept
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init (&attributes);
        pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);
        // Records whether the system accepted the protocol; if init later fails, this is reset to
        // false.
        priorityInheritance = pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT) == 0;

        if (pthread_mutex_init (&mutex, &attributes) != 0)
        {
            // Without the protocol the lock still excludes; only the priority help is lost.
            priorityInheritance = false;
            pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_NONE);
            pthread_mutex_init (&mutex, &attributes);
        }

        pthread_mutexattr_destroy (&attributes);
    }

    RecursivePriorityMutex::~RecursivePriorityMutex()
    {
        pthread_mutex_destroy (&mutex);
    }

    void RecursivePriorityMutex::lock() noexcept
    {
        pthread_mutex_lock (&mutex);
    }

    bool RecursivePriorityMutex::try_lock() noexcept
    {
        // Returns false at once when another thread holds it; the owning thread gets true again
        // and must unlock once for each success.
        return pthread_mutex_trylock (&mutex) == 0;
    }

    void RecursivePriorityMutex::unlock() noexcept
    {
        pthread_mutex_unlock (&mutex);
    }
} // namespace hvk
