#pragma once

#include <string>

#include <QString>
#include <QStringList>

namespace orvanta::test {

/**
 * The arguments that make this test program run one of its disabled tests alone, `name` being
 * "Suite.DISABLED_Case": how a test runs a part of itself as a child (another copy of the
 * program, a program inside a mount namespace, one that takes a signal). The disabled test never
 * runs in the suite on its own.
 */
inline QStringList disabledTestAlone(const char* name)
{
    return {QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=") + QString::fromLatin1(name)};
}

/** Whether what such a child wrote says that its one test ran and passed. */
inline bool passedAlone(const std::string& output)
{
    return output.find("[  PASSED  ] 1 test") != std::string::npos;
}

} // namespace orvanta::test
