// Qt's own texts in the program's language.
#pragma once

class QCoreApplication;

namespace velmora::app {

// Loads Qt's Chinese translation and makes Chinese the default locale, so standard buttons, file
// and folder dialogs and context menus speak the interface's language whatever the desktop's
// locale. False when the translation is not installed (Qt's texts then stay in English).
bool install_qt_translation(QCoreApplication& app);

}  // namespace velmora::app
