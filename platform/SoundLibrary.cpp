/*
 * Gives the five libsndfile calls as one table: on Windows the linked functions, on Linux
 * addresses looked up once in libsndfile.so.1.
 */
#include "SoundLibrary.h"

#ifndef _WIN32
#include "SharedLibrary.h"
#endif

namespace kelvorin {

namespace {

#ifdef _WIN32

SoundLibrary LinkedLibrary()
{
    return {sf_open_virtual, sf_open_fd, sf_readf_short, sf_readf_float, sf_close};
}

#else

// The soname the package depends on: a later major version may change the
// calls' meaning.
constexpr const char* kSoundLibraryName = "libsndfile.so.1";

SoundLibrary* OpenLibrary()
{
    void* library = OpenSharedLibrary(kSoundLibraryName);
    if (library == nullptr)
        return nullptr;
    // The table is static so the returned pointer outlives this call; a failed lookup returns
    // null, with fields possibly set.
    static SoundLibrary calls{};
    const bool found = FindCall(library, "sf_open_virtual", &calls.openVirtual) &&
                       FindCall(library, "sf_open_fd", &calls.openDescriptor) &&
                       FindCall(library, "sf_readf_short", &calls.readShortFrames) &&
                       FindCall(library, "sf_readf_float", &calls.readFloatFrames) &&
                       FindCall(library, "sf_close", &calls.close);
    return found ? &calls : nullptr;
}

#endif

}  // namespace

const SoundLibrary* LoadSoundLibrary()
{
#ifdef _WIN32
    static const SoundLibrary calls = LinkedLibrary();
    return &calls;
#else
    // A local static is set up once even when threads race; a failed load stays null and is never
    // retried.
    static const SoundLibrary* const calls = OpenLibrary();
    return calls;
#endif
}

}  // namespace kelvorin
