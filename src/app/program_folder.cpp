/*
 * Hands both candidate folders to the core's path-based rule through Qt's file-name encoding, and
 * decodes the chosen path back the same way.
 */
#include "app/program_folder.h"

#include "disk/output_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace pagora {

QString choose_program_folder(const QString& application_folder)
{
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // With no download location known to Qt, the home folder takes its place.
    if (downloads.isEmpty()) downloads = QDir::homePath();
    const std::filesystem::path chosen = choose_program_folder(
        std::filesystem::path(QFile::encodeName(application_folder).toStdString()),
        std::filesystem::path(QFile::encodeName(downloads).toStdString()));
    return QFile::decodeName(QByteArray::fromStdString(chosen.string()));
}

} // namespace pagora
