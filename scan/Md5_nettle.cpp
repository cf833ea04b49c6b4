#include "Md5.h"

#include "platform/SharedLibrary.h"

#include <nettle/md5.h>

namespace kelvorin {

// nettle's calls, loaded the first time a scan hashes: a header check
// never does. Named outside the unnamed namespace, as Md5::State holds it.
struct NettleCalls {
    decltype(&md5_init) init;
    decltype(&md5_update) update;
    decltype(&md5_digest) digest;
};

namespace {

// The soname the package depends on.
constexpr const char* kNettleLibraryName = "libnettle.so.8";

const NettleCalls* OpenNettleLibrary()
{
    void* library = OpenSharedLibrary(kNettleLibraryName);
    if (library == nullptr)
        return nullptr;
    static NettleCalls calls{};
    // The header's names are macros for these.
    const bool found = FindCall(library, "nettle_md5_init", &calls.init) &&
                       FindCall(library, "nettle_md5_update", &calls.update) &&
                       FindCall(library, "nettle_md5_digest", &calls.digest);
    return found ? &calls : nullptr;
}

const NettleCalls* LoadNettleLibrary()
{
    static const NettleCalls* const calls = OpenNettleLibrary();
    return calls;
}

}  // namespace

struct Md5::State {
    const NettleCalls* calls = LoadNettleLibrary();
    md5_ctx context;
};

Md5::Md5() : state_(std::make_unique<State>())
{
    if (state_->calls != nullptr)
        state_->calls->init(&state_->context);
}

Md5::~Md5() = default;

void Md5::Update(const std::uint8_t* bytes, std::size_t size)
{
    if (state_->calls != nullptr)
        state_->calls->update(&state_->context, size, bytes);
}

std::optional<Md5Digest> Md5::Finish()
{
    if (state_->calls == nullptr)
        return std::nullopt;
    Md5Digest digest{};
    state_->calls->digest(&state_->context, digest.size(), digest.data());
    return digest;
}

}  // namespace kelvorin
