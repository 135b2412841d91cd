#include "desktop/OpenDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QVersionNumber>

#include "platform/DisplayText.h"
#include "platform/ShownPath.h"
#include "desktop/ActivateOnKey.h"
#include "desktop/ChooserRequest.h"
#include "desktop/PortalChooser.h"
#include "wait/StorageCall.h"

namespace orvanta {

namespace {

/** The bytes of the path Qt's dialog returned; nothing when the program is ending meanwhile. */
std::optional<Path> bytesOfShownPath(const QString& shown)
{
    // Qt's dialog knows names as display text only: a name that is not UTF-8 comes back with
    // U+FFFD in place of its stray bytes and has to be found again in its folder, off the
    // window's thread since the folder may be on a slow mount.
    if (!shown.contains(QChar::ReplacementCharacter))
        return QFile::encodeName(shown).toStdString();
    StorageCall<Path> lookup([utf8 = shown.toStdString()] { return pathShownAs(utf8); });
    if (lookup.await(storageWait(InputRule::Hold)) != WaitEnd::Done)
        return std::nullopt;
    return lookup.take();
}

/**
 * Closes the popups opened since `before` was the active one, and makes the dialog's parent the
 * active window again. Under a screen reader Qt before 6.8 can leave the dialog's completion
 * list open, and then makes no window active: the screen reader says nothing until the next key
 * (docs/accessibility.md).
 */
void comeBackFromDialog(QWidget& parent, const QWidget* before)
{
    if (QLibraryInfo::version() >= QVersionNumber(6, 8))
        return;
    for (QWidget* popup = QApplication::activePopupWidget(); popup && popup != before;
         popup = QApplication::activePopupWidget())
        popup->close();
    catchUpActiveWindow(*parent.window());
}

} // namespace

std::optional<Path> OpenDialog::execute(QWidget* parent)
{
    const PortalAnswer portal = chooseThroughPortal(*parent, fileName_);
    switch (portal.end) {
    case PortalEnd::Chosen:
        fileName_ = portal.path;
        return fileName_;
    case PortalEnd::Cancelled:
    case PortalEnd::Ending:
        return std::nullopt;
    case PortalEnd::NotOffered:
        break;
    }
    return executeQtDialog(parent);
}

std::optional<Path> OpenDialog::executeQtDialog(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromStdString(qtNameFilter()));
    if (!fileName_.empty())
        dialog.selectFile(displayText(fileName_));
    const QWidget* popupBefore = QApplication::activePopupWidget();
    const int result = dialog.exec();
    comeBackFromDialog(*parent, popupBefore);
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    std::optional<Path> chosen = bytesOfShownPath(dialog.selectedFiles().constFirst());
    if (chosen)
        fileName_ = *chosen;
    return chosen;
}

} // namespace orvanta
