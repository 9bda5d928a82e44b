#include "app/lrclib_challenge.h"

extern "C" {
#include <openssl/evp.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

std::optional<QByteArray> challenge_target_bytes(QByteArrayView hex) {
    if (hex.size() != 64)
        return std::nullopt;
    for (const char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(hex.toByteArray());
}

bool hash_meets_target(QByteArrayView hash, QByteArrayView target) {
    if (hash.size() != target.size())
        return false;
    for (qsizetype i = 0; i < hash.size(); ++i) {
        const auto h = static_cast<unsigned char>(hash[i]);
        const auto t = static_cast<unsigned char>(target[i]);
        if (h != t)
            return h < t;
    }
    return true;
}

namespace {

// OpenSSL's SHA-256, not QCryptographicHash: measured on this project's
// machines (bench/lrclib_challenge) Qt's own implementation runs at about a
// fifth of the speed per block, and the search is nothing but hashing.
struct DigestFreer {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    void operator()(EVP_MD* digest) const { EVP_MD_free(digest); }
};

class Sha256 {
  public:
    Sha256() : digest(EVP_MD_fetch(nullptr, "SHA256", nullptr)), context(EVP_MD_CTX_new()) {}
    bool ready() const { return digest && context; }
    // Empty when OpenSSL refuses, which it does only without memory.
    QByteArrayView of(QByteArrayView first, QByteArrayView second) {
        unsigned int size = 0;
        if (EVP_DigestInit_ex2(context.get(), digest.get(), nullptr) != 1 ||
            EVP_DigestUpdate(context.get(), first.data(), size_t(first.size())) != 1 ||
            EVP_DigestUpdate(context.get(), second.data(), size_t(second.size())) != 1 ||
            EVP_DigestFinal_ex(context.get(), out, &size) != 1)
            return {};
        return QByteArrayView(reinterpret_cast<const char*>(out), qsizetype(size));
    }

  private:
    std::unique_ptr<EVP_MD, DigestFreer> digest;
    std::unique_ptr<EVP_MD_CTX, DigestFreer> context;
    unsigned char out[EVP_MAX_MD_SIZE];
};

} // namespace

QByteArray challenge_hash(QByteArrayView prefix, quint64 nonce) {
    Sha256 hash;
    if (!hash.ready())
        return {};
    return hash.of(prefix, QByteArray::number(nonce)).toByteArray();
}

namespace {

// How many hashes a worker does between looks at the shared flags: often
// enough that a cancel is felt within milliseconds, rarely enough that the
// shared counter costs nothing.
constexpr quint64 HASHES_PER_CHECK = 4096;

void search_from(QByteArrayView prefix, QByteArrayView target, quint64 start, quint64 step,
                 ChallengeSearch& search, std::atomic<bool>& found, std::atomic<quint64>& answer) {
    Sha256 hash;
    if (!hash.ready())
        return;
    char digits[24];
    quint64 nonce = start;
    while (true) {
        for (quint64 i = 0; i < HASHES_PER_CHECK; ++i, nonce += step) {
            // Written by hand into a fixed buffer: QByteArray::number would
            // allocate once per hash.
            char* end = digits + sizeof digits;
            char* begin = end;
            quint64 rest = nonce;
            do {
                *--begin = char('0' + rest % 10);
                rest /= 10;
            } while (rest != 0);
            if (hash_meets_target(hash.of(prefix, QByteArrayView(begin, end - begin)), target)) {
                bool expected = false;
                if (found.compare_exchange_strong(expected, true))
                    answer.store(nonce);
                return;
            }
        }
        search.tried.fetch_add(HASHES_PER_CHECK, std::memory_order_relaxed);
        if (found.load(std::memory_order_relaxed) ||
            search.cancelled.load(std::memory_order_relaxed))
            return;
    }
}

} // namespace

std::optional<quint64> solve_challenge(QByteArrayView prefix, QByteArrayView target, int threads,
                                       ChallengeSearch& search) {
    if (target.size() != 32)
        return std::nullopt;
    const auto count = quint64(std::max(threads, 1));
    std::atomic<bool> found{false};
    std::atomic<quint64> answer{0};
    {
        std::vector<std::jthread> workers;
        for (quint64 start = 0; start < count; ++start)
            workers.emplace_back(
                [&, start] { search_from(prefix, target, start, count, search, found, answer); });
    }
    if (!found.load())
        return std::nullopt;
    return answer.load();
}

double expected_hashes(QByteArrayView target) {
    // The first eight bytes carry all the precision a progress bar can show.
    double value = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(target.size(), 8); ++i)
        value = value * 256 + static_cast<unsigned char>(target[i]);
    return std::pow(2.0, 64) / (value + 1);
}
