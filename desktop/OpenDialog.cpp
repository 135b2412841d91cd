#include "desktop/OpenDialog.h"

#include <QFile>
#include <QFileDialog>

#include "platform/DisplayText.h"
#include "platform/ShownPath.h"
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    std::optional<Path> chosen = bytesOfShownPath(dialog.selectedFiles().constFirst());
    if (chosen)
        fileName_ = *chosen;
    return chosen;
}

} // namespace orvanta
