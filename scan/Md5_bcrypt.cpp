#include "Md5.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <climits>

namespace kelvorin {

// The hash object lives in the handle; BCrypt allocates it. A provider that
// cannot be opened leaves both null, and no digest.
struct Md5::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

Md5::Md5() : state_(std::make_unique<State>())
{
    if (BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0) != 0) {
        state_->algorithm = nullptr;
        return;
    }
    if (BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0) != 0)
        state_->hash = nullptr;
}

Md5::~Md5()
{
    if (state_->hash != nullptr)
        BCryptDestroyHash(state_->hash);
    if (state_->algorithm != nullptr)
        BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

void Md5::Update(const std::uint8_t* bytes, std::size_t size)
{
    // BCryptHashData takes a 32-bit length.
    while (size > 0 && state_->hash != nullptr) {
        const auto part = static_cast<ULONG>(std::min<std::size_t>(size, ULONG_MAX / 2));
        BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes), part, 0);
        bytes += part;
        size -= part;
    }
}

std::optional<Md5Digest> Md5::Finish()
{
    Md5Digest digest{};
    if (state_->hash == nullptr ||
        BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0) != 0)
        return std::nullopt;
    return digest;
}

}  // namespace kelvorin
