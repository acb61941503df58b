#pragma once

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kestrova::ui {

/// Gives the heap's free pages back to the system. The heap keeps what reading a list of a
/// million keys freed (the keys read before, the buffers they grew through, a search's matches)
/// unless told, so the window's memory would follow the largest lists it ever read. Called after
/// such reads only: what is given back costs page faults when it is taken again.
inline void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace kestrova::ui
