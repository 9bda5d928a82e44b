#include "app/lrclib_challenge.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cctype>
#include <cmath>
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

QByteArray challenge_hash(QByteArrayView prefix, quint64 nonce) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(prefix);
    hash.addData(QByteArray::number(nonce));
    return hash.result();
}

namespace {

// How many hashes a worker does between looks at the shared flags: often
// enough that a cancel is felt within milliseconds, rarely enough that the
// shared counter costs nothing.
constexpr quint64 BATCH = 4096;

void search_from(QByteArrayView prefix, QByteArrayView target, quint64 start, quint64 step,
                 ChallengeSearch& search, std::atomic<bool>& found, std::atomic<quint64>& answer) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char digits[24];
    quint64 nonce = start;
    while (true) {
        for (quint64 i = 0; i < BATCH; ++i, nonce += step) {
            // Written by hand into a fixed buffer: QByteArray::number would
            // allocate once per hash.
            char* end = digits + sizeof digits;
            char* begin = end;
            quint64 rest = nonce;
            do {
                *--begin = char('0' + rest % 10);
                rest /= 10;
            } while (rest != 0);
            hash.reset();
            hash.addData(prefix);
            hash.addData(QByteArrayView(begin, end - begin));
            if (hash_meets_target(hash.resultView(), target)) {
                bool expected = false;
                if (found.compare_exchange_strong(expected, true))
                    answer.store(nonce);
                return;
            }
        }
        search.tried.fetch_add(BATCH, std::memory_order_relaxed);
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
