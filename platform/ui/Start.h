#pragma once

#include <memory>

class QApplication;

namespace ui
{

// How both programs start, and the tests with them: Portuguese (Portugal) as the locale whatever
// the machine's, what the browser engine needs before the application object exists, widgets kept
// from turning native beside one that does, the application object, then Qt's own dialogs (file,
// print, preview, input boxes) in Portuguese.
// Call it after blockStopSignals(), before anything else of Qt.
std::unique_ptr<QApplication> startProgram(int& argc, char** argv);

} // namespace ui
