#include "app/ErrorReporting.h"

#include <cstdio>
#include <utility>

#include <QApplication>
#include <QMessageBox>

#include "platform/VisibleText.h"
#include "wait/HandlerEdge.h"
#include "wait/ProgramEnd.h"
#include "ui/Unit1.h"

namespace orvanta {
namespace {

/** The window the user is in: a dialog open over the windows, else the active window. */
QWidget* ownerWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // Nothing of the program is active (another program has the focus): the main window.
    return Form1 != nullptr && Form1->isVisible() ? Form1 : nullptr;
}

void showErrorBox(const QString& title, const QString& text)
{
    if (ProgramEnd::instance().askedBySignal()) {
        // The program is ending on a signal; a box would hold that end up with no one to answer.
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, ownerWindow());
    // A file name is data: "<b>x.jpg" must read as it is spelt, never as markup or a link.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

ErrorDisplay& currentDisplay()
{
    static ErrorDisplay display = showErrorBox;
    return display;
}

} // namespace

std::string withFinalPeriod(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

ErrorDisplay setErrorDisplay(ErrorDisplay display)
{
    return std::exchange(currentDisplay(), std::move(display));
}

void reportFailure(const std::exception& failure)
{
    // A message may name a path or carry a tool's words: they show as the label shows them.
    currentDisplay()(QCoreApplication::applicationName(),
                     visibleText(withFinalPeriod(failure.what())));
}

void installErrorReporting()
{
    HandlerEdge::setReporter(reportFailure);
}

} // namespace orvanta
