#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <atomic>
#include <optional>

// The proof of work the lrclib server asks for before it takes lyrics: a
// decimal nonce such that SHA-256(prefix + nonce), read as bytes, is at most
// the target's bytes.

// The target as the server sends it, 64 hex digits; no value for anything else.
std::optional<QByteArray> challenge_target_bytes(QByteArrayView hex);

// The server's own test: compared byte by byte, the first byte that differs
// decides, and equal is good enough.
bool hash_meets_target(QByteArrayView hash, QByteArrayView target);

// SHA-256 of prefix + the nonce written in decimal.
QByteArray challenge_hash(QByteArrayView prefix, quint64 nonce);

struct ChallengeSearch {
    // Set by any thread to make every worker stop at its next check.
    std::atomic<bool> cancelled{false};
    // Hashes tried so far over all workers, for a progress bar; updated in
    // batches, so it lags a little.
    std::atomic<quint64> tried{0};
};

// Looks for a nonce on `threads` threads of its own (at least one), each
// counting up from its own start by the number of threads, until one meets
// the target or `search` is cancelled. Blocks the calling thread, which
// therefore must not be the GUI thread; `search` must outlive the call. Not
// necessarily the smallest nonce, but any the server accepts.
std::optional<quint64> solve_challenge(QByteArrayView prefix, QByteArrayView target, int threads,
                                       ChallengeSearch& search);

// The number of hashes a target needs on average: 2^256 / (target + 1),
// roughly, from its leading bytes. For a progress bar's scale only.
double expected_hashes(QByteArrayView target);
