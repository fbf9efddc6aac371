// Libraries loaded on their first use rather than at the program's start, so that only the runs
// that need one pay for loading it: their calls are looked up by name.
#pragma once

#include <dlfcn.h>

// Sets call to library's function of that name; false (and call null) when it has none.
template <typename Call>
bool ResolveCall(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}
