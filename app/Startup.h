#pragma once

#include <optional>

#include "platform/PrivateFolder.h"

class QApplication;

namespace orvanta {

/** Title, version and icon of the application, and the end of the program left to us. */
void configureApplication(QApplication& application);

/** The folder for this run's jhead reports; on failure the user is told once. */
std::optional<PrivateFolder> makeReportFolder();

/**
 * Ends the program as closing the main window does, but without letting a pending report
 * wait run on (ProgramEnd::askBySignal), and with any open box or dialog dismissed: what
 * SIGTERM, SIGINT and SIGHUP do.
 */
void endOnSignal();

/** Start-up, message loop and shut-down of the program. */
int runOrvanta(int argc, char** argv);

/**
 * The same in an application made by the caller: report folder, windows, message loop, the
 * end on a stop signal, and at the end no tool left running and the report folder removed.
 * Returns the message loop's result.
 */
int runOrvanta(QApplication& application);

} // namespace orvanta
