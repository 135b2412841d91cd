#include "app/Startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include "app/ErrorReporting.h"
#include "app/PlatformChoice.h"
#include "app/Title.h"
#include "app/Version.h"
#include "picture/DecodeJob.h"
#include "platform/ChildProcess.h"
#include "platform/Dumpability.h"
#include "platform/PageMemory.h"
#include "platform/ProgramFile.h"
#include "platform/StopSignals.h"
#include "platform/StorageCalls.h"
#include "desktop/ActivateOnKey.h"
#include "desktop/DesktopId.h"
#include "wait/HandlerEdge.h"
#include "wait/ProgramEnd.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace orvanta {

namespace {

// How long the end waits for tools and reads still under way: a tool ends at once when told,
// and a mount that hangs must not hold the end, which the user expects within a second.
constexpr std::chrono::milliseconds kToolsAtEnd{200};
constexpr std::chrono::milliseconds kStorageAtEnd{100};

// Read as the PNG it is: a reader left to find the format first loads every image plugin
// installed, most of start-up where there are many (docs/benchmark.md, start).
QIcon programIcon()
{
    QImageReader reader(QStringLiteral(":/orvanta.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

} // namespace

void configureApplication(QApplication& application)
{
    installErrorReporting();
    installActivateOnKey();
    application.setApplicationName(titleFromProgramFile(programFile()));
    application.setApplicationVersion(QString::fromLatin1(kVersion));
    application.setWindowIcon(programIcon());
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

void endOnSignal()
{
    ProgramEnd::instance().askBySignal();
    // A box or dialog open in a handler would hold the end until someone answers it; at log-out
    // no one will.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            dialog->reject();
    }
}

int runOrvanta(int argc, char** argv)
{
    // Before anything is allocated, so that the allocator behaves the same all along.
    pageMemory::mapLargeBlocksApart();
    if (const std::string missing = missingDesktop(displaySession()); !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    choosePlatform();
    int result = 0;
    {
        QApplication application(argc, argv);
        result = runOrvanta(application);
    }
    // A read stuck on storage that no longer answers returns when the storage does, perhaps
    // never, and must not meet the program's statics as they go: the program ends without it,
    // and the kernel ends the read.
    if (!storageCalls::ended(std::chrono::milliseconds(0))) {
        std::fflush(nullptr);
        std::quick_exit(result);
    }
    return result;
}

int runOrvanta(QApplication& application)
{
    // Before any tool starts, and undone only once they have all ended.
    const NotDumpable notDumpable;
    configureApplication(application);
    // Made before the report folder, so that it still notes a signal while the folder goes.
    const StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::received, &application, endOnSignal);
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
    // The tools the windows let go of are ended before the folder their reports went to.
    ChildProcess::finishLetGo(kToolsAtEnd);
    // A picture still decoding for a window that has gone stops at its next row; a read stuck
    // on storage is waited for a moment only.
    finishPictureWork(kStorageAtEnd);
    return result;
}

} // namespace orvanta
