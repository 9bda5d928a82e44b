// The lrclib publish challenge at the real base target (000000FF then zeros):
// how fast one thread hashes, against OpenSSL's own speed on one core, and
// how long both threads take to find a nonce, over 20 fresh prefixes.
//
// Usage: lrclib_challenge [openssl hashes per second] [challenges]

#include "app/lrclib_challenge.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

QByteArray random_prefix() {
    static const char alphabet[] = "0123456789abcdef";
    QByteArray prefix(32, '0');
    for (char& c : prefix)
        c = alphabet[QRandomGenerator::global()->bounded(16)];
    return prefix;
}

// The solver itself on one thread against a target nothing meets, stopped
// after `seconds`: the rate the real search runs at, not a kernel alone.
double hashes_per_second_one_thread(double seconds) {
    const QByteArray unreachable(32, '\0');
    ChallengeSearch search;
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] { solve_challenge(random_prefix(), unreachable, 1, search); });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    search.cancelled = true;
    worker.join();
    return double(search.tried.load()) / (double(clock.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char** argv) {
    const double openssl_hps = argc > 1 ? std::atof(argv[1]) : 0;
    const int challenges = argc > 2 ? std::atoi(argv[2]) : 20;
    const QByteArray target = *challenge_target_bytes("000000FF" + QByteArray(56, '0'));

    const double per_thread = hashes_per_second_one_thread(3.0);
    std::printf("per thread: %.0f hashes/s (OpenSSL EVP, %d-byte messages)\n", per_thread,
                int(32 + 8));
    if (openssl_hps > 0)
        std::printf("openssl speed sha256, 64-byte blocks, one core: %.0f hashes/s\n", openssl_hps);
    std::printf("expected hashes per challenge: %.0f\n", expected_hashes(target));

    std::vector<double> seconds;
    for (int i = 0; i < challenges; ++i) {
        ChallengeSearch search;
        const QByteArray prefix = random_prefix();
        QElapsedTimer clock;
        clock.start();
        const auto nonce = solve_challenge(prefix, target, 2, search);
        seconds.push_back(double(clock.nsecsElapsed()) / 1e9);
        if (!nonce || !hash_meets_target(challenge_hash(prefix, *nonce), target)) {
            std::fprintf(stderr, "challenge %d: no valid nonce\n", i);
            return 1;
        }
        std::printf("challenge %2d: nonce %llu after %.2f s\n", i + 1,
                    static_cast<unsigned long long>(*nonce), seconds.back());
        std::fflush(stdout);
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds.size() % 2 == 1
                              ? seconds[seconds.size() / 2]
                              : (seconds[seconds.size() / 2 - 1] + seconds[seconds.size() / 2]) / 2;
    std::printf("lrclib_challenge per_thread_vs_openssl=%.2f median_s=%.2f\n",
                openssl_hps > 0 ? per_thread / openssl_hps : 0.0, median);
    return 0;
}
