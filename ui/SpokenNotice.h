#pragma once

#include <QString>
#include <QWidget>

namespace orvanta {

/**
 * Tells a screen reader a short text, such as the name of the file a step has just shown,
 * without anything changing on screen or in the keyboard's order: an accessible announcement
 * where the running Qt makes one (6.8 on), else a notification of no size that shows itself,
 * which Orca 43 reads out as it appears (docs/accessibility.md).
 */
class SpokenNotice : public QWidget {
    Q_OBJECT
public:
    explicit SpokenNotice(QWidget& window);
    void say(const QString& text);
};

} // namespace orvanta
