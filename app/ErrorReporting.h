#pragma once

#include <exception>
#include <functional>
#include <string>

#include <QString>

namespace orvanta {

/**
 * The text of the error box for a failure's message: a "." is appended when the message is not
 * empty and its last byte has a higher code than "." (letters, digits, "/", ":" and every byte
 * from 0x80 up, so any non-ASCII last character); otherwise the message stands as it is.
 */
std::string withFinalPeriod(std::string message);

/** How a report reaches the user; tests replace it so that no modal box blocks them. */
using ErrorDisplay = std::function<void(const QString& title, const QString& text)>;

/** Replaces the display and returns the previous one. */
ErrorDisplay setErrorDisplay(ErrorDisplay display);

/**
 * Shows a failure that escaped a handler: an application-modal box owned by the program's
 * active window, captioned with the application title, the message with its final period as
 * plain text (its controls and bidi marks shown as visibleText shows them), the error icon and
 * one OK button. Returns when the user has dismissed it; the
 * program then goes on. Once the program is ending on a signal, the message goes to standard
 * error instead.
 */
void reportFailure(const std::exception& failure);

/** Makes reportFailure the reporter of every failure that escapes a handler. */
void installErrorReporting();

} // namespace orvanta
