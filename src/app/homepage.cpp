/*
 * Opens the site's catalogue address with the desktop's default handler.
 */
#include "app/homepage.h"

#include "book/site.h"

#include <QDesktopServices>
#include <QUrl>

namespace pagora {

void on_homepage_clicked()
{
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(site::catalogue_address)));
}

} // namespace pagora
