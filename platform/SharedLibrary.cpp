/*
 * RTLD_NOW binds every symbol at open, RTLD_LOCAL hides them from later libraries.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>

namespace kelvorin {

void* OpenSharedLibrary(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

void* FindSharedFunction(void* library, const char* name) { return library != nullptr ? dlsym(library, name) : nullptr; }

}  // namespace kelvorin
