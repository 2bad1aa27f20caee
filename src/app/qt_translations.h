#pragma once

class QCoreApplication;
class QLocale;
class QTranslator;

namespace pagora {

// Qt's own texts (the message box's button "确定", the edit boxes' context
// menu) in the locale's language, from Qt's translations (Debian's
// qt6-translations-l10n). Returns the installed translator, owned by the
// application; null when Qt has none for that language: its texts then stay
// English.
QTranslator* install_qt_translations(QCoreApplication& application, const QLocale& locale);

} // namespace pagora
