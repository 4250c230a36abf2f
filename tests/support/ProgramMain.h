#pragma once

// main() of a test program that runs the programs' windows: the programs' own start
// (ui::startProgram), then the test object.

#include "ui/Start.h"

#include <QApplication>
#include <QTest>

#define TAVOMERA_TEST_MAIN(TestObject)                                                                                 \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        const auto app = ui::startProgram(argc, argv);                                                                 \
        TestObject t;                                                                                                  \
        return QTest::qExec(&t, argc, argv);                                                                           \
    }
