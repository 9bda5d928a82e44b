#pragma once

// Force-included (-include) before every test file that is linked into its
// folder's one test executable. The test files keep their usual last line
// (QTEST_MAIN and its siblings); here those macros no longer define main() but
// hand the same body to grouped_test_main.cpp, which runs the one file that
// the command line names. Each file still runs in a process of its own, with
// the application object its macro asks for, so one file's state can never
// leak into another's.

#include <QTest>

namespace kantrel_tests {

using TestMain = int (*)(int argc, char** argv);

// Makes a test file's main reachable under "<folder>_<file name>", the name
// its own executable had and its CTest entry still has.
struct GroupedTest {
    GroupedTest(const char* source_path, TestMain main);
};

} // namespace kantrel_tests

// The body is QTestLib's own (QTEST_MAIN_WRAPPER); only the name differs.
#define KANTREL_GROUPED_TEST_MAIN(TestObject, ...)                                                 \
    static int kantrel_grouped_test_main(int argc, char* argv[]) {                                 \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                         \
        __VA_ARGS__                                                                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }                                                                                              \
    static const ::kantrel_tests::GroupedTest kantrel_grouped_test(__FILE__,                       \
                                                                   &kantrel_grouped_test_main);

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#undef QTEST_APPLESS_MAIN
// QTEST_MAIN_SETUP() is QTestLib's choice of QApplication, QGuiApplication or
// QCoreApplication by the Qt modules this file is built with.
#define QTEST_MAIN(TestObject) KANTREL_GROUPED_TEST_MAIN(TestObject, QTEST_MAIN_SETUP())
#define QTEST_GUILESS_MAIN(TestObject)                                                             \
    KANTREL_GROUPED_TEST_MAIN(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#define QTEST_APPLESS_MAIN(TestObject) KANTREL_GROUPED_TEST_MAIN(TestObject)
