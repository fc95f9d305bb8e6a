#include "Platform/System/CriticalSection.h"

namespace Platform::System
{

CriticalSection::CriticalSection()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CriticalSection::~CriticalSection()
{
    pthread_mutex_destroy(&mutex);
}

void CriticalSection::Enter()
{
    pthread_mutex_lock(&mutex);
}

bool CriticalSection::TryEnter()
{
    return pthread_mutex_trylock(&mutex) == 0;
}

void CriticalSection::Leave()
{
    pthread_mutex_unlock(&mutex);
}

} // namespace Platform::System
