#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pagora {

QTranslator* install_qt_translations(QCoreApplication& application, const QLocale& locale)
{
    auto* translator = new QTranslator(&application);
    // qtbase_zh_CN.qm for zh_CN, found through the locale's UI languages
    // (zh-Hans-CN, zh-CN, zh ...).
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace pagora
