#include "app/Startup.h"

#include <QApplication>
#include <QIcon>

#include "app/ErrorReporting.h"
#include "app/Title.h"
#include "app/Version.h"
#include "picture/DecodeJob.h"
#include "platform/ProgramFile.h"
#include "ui/DesktopId.h"
#include "ui/HandlerEdge.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace orvanta {

void configureApplication(QApplication& application)
{
    installErrorReporting();
    application.setApplicationName(titleFromProgramFile(programFile()));
    application.setApplicationVersion(QString::fromLatin1(kVersion));
    application.setWindowIcon(QIcon(QStringLiteral(":/orvanta.png")));
    application.setDesktopFileName(QString::fromLatin1(kDesktopId));
    // Closing the main window ends the program through the main window itself, so that a
    // handler waiting for a report can finish first; closing the picture window never does.
    application.setQuitOnLastWindowClosed(false);
}

std::optional<PrivateFolder> makeReportFolder()
{
    try {
        return std::optional<PrivateFolder>(std::in_place);
    } catch (const std::exception& failure) {
        reportFailureLater(failure.what());
        return std::nullopt;
    }
}

int runOrvanta(int argc, char** argv)
{
    QApplication application(argc, argv);
    configureApplication(application);
    const std::optional<PrivateFolder> reports = makeReportFolder();

    int result = 0;
    {
        TForm1 form1;
        TForm2 form2;
        Form1 = &form1;
        Form2 = &form2;
        form1.setReportFolder(reports ? reports->path() : Path());
        form1.show();
        result = application.exec();
        Form1 = nullptr;
        Form2 = nullptr;
    } // form2 goes first, then form1
    // A picture still decoding for a window that has gone stops at its next row.
    finishPictureWork();
    return result;
}

} // namespace orvanta
