// Qt's own texts in the program's language.
#pragma once

class QCoreApplication;

namespace velmora::app {

// Loads Qt's Chinese translation, so standard buttons, file and folder dialogs and context
// menus speak the interface's language whatever the desktop's locale. False when it is not
// installed (the texts then stay in English).
bool install_qt_translation(QCoreApplication& app);

}  // namespace velmora::app
