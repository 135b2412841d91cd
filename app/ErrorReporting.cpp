#include "app/ErrorReporting.h"

#include <utility>

#include <QCoreApplication>
#include <QMessageBox>

#include "platform/DisplayText.h"
#include "ui/HandlerEdge.h"

namespace orvanta {
namespace {

void showErrorBox(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    // Messages carry file names and tool output: data, never markup.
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
    currentDisplay()(QCoreApplication::applicationName(),
                     displayText(withFinalPeriod(failure.what())));
}

void installErrorReporting()
{
    HandlerEdge::setReporter(reportFailure);
}

} // namespace orvanta
