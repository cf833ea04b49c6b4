#pragma once

// A shared library opened by its soname when a call first needs it, and its
// functions found by name: libraries that only some calls use (decoding
// compressed sound, drawing a PNG, reading iXML, a checksum) cost a header
// check nothing at start. Opened once, kept to the process's end. Linux
// only: the Windows programs link what they use.
namespace kelvorin {

// The library, or null when it is not there.
void* OpenSharedLibrary(const char* soname);

// The address of `name` in `library`, or null.
void* FindSharedFunction(void* library, const char* name);

// Sets *call to `name` of `library`; whether it was found.
template <typename Call>
bool FindCall(void* library, const char* name, Call* call)
{
    *call = reinterpret_cast<Call>(FindSharedFunction(library, name));
    return *call != nullptr;
}

}  // namespace kelvorin
