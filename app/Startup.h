#pragma once

#include <optional>

#include "platform/PrivateFolder.h"

class QApplication;

namespace orvanta {

/** Title, version and icon of the application, and the end of the program left to us. */
void configureApplication(QApplication& application);

/** The folder for this run's jhead reports; on failure the user is told once. */
std::optional<PrivateFolder> makeReportFolder();

/** Start-up, message loop and shut-down of the program. */
int runOrvanta(int argc, char** argv);

} // namespace orvanta
