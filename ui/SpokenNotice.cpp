#include "ui/SpokenNotice.h"

#include <QAccessible>
#include <QLibraryInfo>
#include <QVersionNumber>

namespace orvanta {

namespace {

bool announcementsOffered()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    return QLibraryInfo::version() >= QVersionNumber(6, 8);
#else
    return false;
#endif
}

} // namespace

SpokenNotice::SpokenNotice(QWidget& window)
    : QWidget(&window)
{
    setObjectName(QStringLiteral("SpokenNotice"));
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
    hide();
}

void SpokenNotice::say(const QString& text)
{
    setAccessibleName(text);
    if (announcementsOffered()) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QAccessibleAnnouncementEvent announcement(parentWidget(), text);
        QAccessible::updateAccessibility(&announcement);
#endif
        return;
    }
    // Orca speaks a notification when it comes to show, not when its name changes.
    hide();
    show();
}

} // namespace orvanta
