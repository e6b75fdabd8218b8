/*
 * Hashes one buffer in a single pass through OpenSSL's EVP interface. The program's algorithm name
 * is first mapped to OpenSSL's name, and the digest is fetched to learn its size. Only then is the
 * data hashed into the caller's buffer. The digest and its context are held in unique_ptrs with
 * the OpenSSL free functions, so every early return releases them.
 */
#include "streams/Hash.h"

#include <openssl/evp.h>

#include <memory>

namespace {

// The hash algorithm names the program asks for, and OpenSSL's name of each.
const char *OpenSslName(const QString &algorithm)
{
    static constexpr struct
    {
        const char16_t *name;
        const char *openssl;
    } Names[] = {
        {u"SHA256", "SHA2-256"}, {u"SHA1", "SHA1"}, {u"SHA384", "SHA2-384"}, {u"SHA512", "SHA2-512"}, {u"MD5", "MD5"},
    };
    for (const auto &entry : Names) {
        // Matching ignores case, so "sha256" also works; a name not listed gives null and
        // ComputeHash fails.
        if (algorithm.compare(QString::fromUtf16(entry.name), Qt::CaseInsensitive) == 0) {
            return entry.openssl;
        }
    }
    return nullptr;
}

struct MdFree
{
    void operator()(EVP_MD *md) const { EVP_MD_free(md); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

} // namespace

bool ComputeHash(const QString &algorithm, const void *data, std::size_t dataLength, std::uint8_t *digest,
                 std::size_t digestCapacity, std::size_t &digestLength)
{
    digestLength = 0;
    // This holds for the size-only query too, which still needs a nonzero data length and
    // capacity.
    if (algorithm.isEmpty() || dataLength == 0 || digestCapacity == 0) {
        return false;
    }
    const char *name = OpenSslName(algorithm);
    if (name == nullptr) {
        return false;
    }
    const std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, name, nullptr));
    if (!md) {
        return false;
    }
    const int size = EVP_MD_get_size(md.get());
    if (size <= 0) {
        return false;
    }
    digestLength = static_cast<std::size_t>(size);
    if (digestCapacity < digestLength) {
        return false;
    }
    if (data == nullptr && digest == nullptr) {
        return true;
    }
    if (data == nullptr || digest == nullptr) {
        return false;
    }
    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    unsigned int written = 0;
    // A digest of any length other than the fetched size counts as a failure.
    if (!ctx || EVP_DigestInit_ex2(ctx.get(), md.get(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data, dataLength) != 1 || EVP_DigestFinal_ex(ctx.get(), digest, &written) != 1 ||
        written != digestLength) {
        return false;
    }
    return true;
}
