#pragma once

#include <QString>
#include <QStringList>

#include "app/ErrorReporting.h"

namespace orvanta::test {

/** Collects what the error reporting would show, instead of opening a modal box. */
class CapturedReports {
public:
    CapturedReports()
    {
        // Windows built by a test did not go through start-up, which routes failures here.
        installErrorReporting();
        previous_ = setErrorDisplay([this](const QString& title, const QString& text) {
            titles.append(title);
            texts.append(text);
        });
    }
    ~CapturedReports() { setErrorDisplay(previous_); }
    CapturedReports(const CapturedReports&) = delete;
    CapturedReports& operator=(const CapturedReports&) = delete;

    QStringList titles;
    QStringList texts;

private:
    ErrorDisplay previous_;
};

} // namespace orvanta::test
