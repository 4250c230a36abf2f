#pragma once

// A second workstation: the running test program started again as another process, which runs
// one of its peer roles instead of the tests (TAVOMERA_TEST_MAIN_WITH_PEERS below). A role
// returns the process's exit code; what it prints on standard output comes back to the test.

#include "ui/Start.h"

#include <QApplication>
#include <QHash>
#include <QStringList>
#include <QTest>
#include <functional>
#include <optional>

namespace testing
{

using PeerRole = std::function<int(const QStringList& args)>;

struct PeerResult {
    int exitCode = -1;
    QString output; // standard output
    QString errors; // standard error
};

// Runs `role` of this program in a new process with `args` until it ends (the environment, so the
// database location, is inherited).
PeerResult runPeer(const QString& role, const QStringList& args);

// In main(): the exit code of the role when this process was started as a peer, else nothing.
std::optional<int> peerMain(const QHash<QString, PeerRole>& roles, int argc, char** argv);

} // namespace testing

#define TAVOMERA_TEST_MAIN_WITH_PEERS(TestObject, roles)                                                               \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        const auto app = ui::startProgram(argc, argv);                                                                 \
        if (const std::optional<int> code = testing::peerMain(roles, argc, argv))                                      \
            return *code;                                                                                              \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
