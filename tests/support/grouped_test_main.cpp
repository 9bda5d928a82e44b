// The main() of a folder's test executable: `<folder>_tests <folder>_test_<unit>
// [QTest options]` runs the test file tests/<folder>/test_<unit>.cpp alone, as
// its own executable did. Without a known name it lists the names and fails,
// so a CTest entry that names a file no longer built cannot pass.
#include "tests/support/grouped_test.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// A function's static: the test files register from their own static
// initialisers, whose order against this file's is unspecified.
std::map<std::string, kantrel_tests::TestMain>& registered() {
    static std::map<std::string, kantrel_tests::TestMain> tests;
    return tests;
}

} // namespace

kantrel_tests::GroupedTest::GroupedTest(const char* source_path, TestMain main) {
    const std::filesystem::path source(source_path);
    const std::string name =
        source.parent_path().filename().string() + "_" + source.stem().string();
    if (!registered().emplace(name, main).second) {
        std::fprintf(stderr, "Two test files are both named %s\n", name.c_str());
        std::exit(2);
    }
}

int main(int argc, char* argv[]) {
    const auto test = argc >= 2 ? registered().find(argv[1]) : registered().end();
    if (test == registered().end()) {
        std::fprintf(stderr, "Usage: %s TEST [QTest options]\nTests:\n", argv[0]);
        for (const auto& [name, main] : registered())
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // The test sees the name its own executable had: QCoreApplication takes
    // the application name from it, and with it the per-user folders that
    // QStandardPaths gives out.
    std::string own_name = (std::filesystem::path(argv[0]).parent_path() / test->first).string();
    std::vector<char*> args{own_name.data()};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    return test->second(argc - 1, args.data());
}
