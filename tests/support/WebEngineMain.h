#pragma once

// main() of a test program that runs the browser engine: private runtime and cache folders, and
// no sandbox when run as root.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace testing
{

template <class TestObject> int webEngineTestMain(int argc, char** argv)
{
    QTemporaryDir runtime, cache;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestObject t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace testing
