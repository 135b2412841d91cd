#pragma once

#include <functional>

#include <QPlainTextEdit>

namespace orvanta {

/**
 * The report's text box. A value from a picture may be long enough to wrap, and its tail would
 * then start at the left edge like a line of jhead's own; a gutter at the left, always there so
 * that the text never jumps, draws "↳" beside every visual line that continues a logical one.
 * The text itself is not touched: what the user copies is what was set.
 */
class ReportBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ReportBox(QWidget* parent = nullptr);

    /** The gutter the marks are drawn in. */
    QWidget* gutter() const { return gutter_; }
    /** Draws the gutter's marks; called by the gutter's own paint. */
    void paintGutter(QPaintEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    using LineVisitor = std::function<void(const QRectF& lineInViewport)>;
    void forEachContinuedLine(const LineVisitor& visit) const;
    void fitGutter();
    void repaintGutter(const QRect& area, int scrolledBy);

    QWidget* gutter_;
};

} // namespace orvanta
