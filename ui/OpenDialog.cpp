/*
 * Runs a modal file dialog that preselects the last accepted file and returns the new choice as
 * file-system bytes; cancelling leaves the remembered file unchanged.
 */
#include "ui/OpenDialog.h"

#include <QFile>
#include <QFileDialog>

#include "platform/DisplayText.h"

namespace orvanta {

// Qt's dialog matches patterns case-sensitively on Linux, so each letter names both cases.
const char* const OpenDialog::nameFilter = "JPEG Images (*.[jJ][pP][gG] *.[jJ][pP][eE][gG])";

std::optional<Path> OpenDialog::execute(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile also accepts a typed name that does not exist, so callers must be ready for a
    // missing file.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromLatin1(nameFilter));
    if (!fileName_.empty())
        dialog.selectFile(displayText(fileName_));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    fileName_ = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    return fileName_;
}

} // namespace orvanta
