#pragma once

#include <memory>

class QApplication;

namespace ui
{

// How both programs start, and the tests with them: Portuguese (Portugal) as the locale whatever
// the machine's, what the browser engine needs before the application object exists, widgets kept
// from turning native beside one that does, the application object, web pages drawn in software
// where widgets cannot be drawn through OpenGL, then Qt's own dialogs (file, print, preview, input
// boxes) in Portuguese.
// Call it after blockStopSignals(), before anything else of Qt.
std::unique_ptr<QApplication> startProgram(int& argc, char** argv);
// Whether widgets can be drawn through OpenGL: the platform draws them so and makes OpenGL contexts
// that work (not so under the offscreen platform, nor on an X display with neither GLX nor EGL).
// Asked of the platform once, after the application object exists.
bool openGLWorks();

} // namespace ui
