#pragma once

#include <string>
#include <vector>

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "wait/InputFilter.h"

namespace orvanta::test {

/**
 * A window with a button, a shortcut, a text field and room for a dropped file, noting what
 * each was given; a dropped file is opened as the main window opens one, as the user's input.
 */
class InputWindow : public QWidget {
public:
    InputWindow()
    {
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Go"), this);
        button->setFocusPolicy(Qt::NoFocus); // the keys stay with the text field
        field = new QLineEdit(this);
        layout->addWidget(button);
        layout->addWidget(field);
        connect(button, &QPushButton::clicked, this, [this] { note("click"); });
        connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), this), &QShortcut::activated,
                this, [this] { note("shortcut"); });
        connect(field, &QLineEdit::textEdited, this,
                [this](const QString& text) { note("typed " + text.toStdString()); });
        setAcceptDrops(true);
        show();
        activateWindow();
    }

    void click()
    {
        QTest::mouseClick(windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button->mapTo(this, button->rect().center()));
    }
    void shortcut() { QTest::keyClick(windowHandle(), Qt::Key_Right, Qt::AltModifier); }
    void key() { QTest::keyClick(windowHandle(), 'x'); }
    /** Drops a file on the window as the window system would, drag enter first. */
    void dropFile()
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/p/a.jpg"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(this, &enter);
        if (!enter.isAccepted())
            return;
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(this, &dropped);
    }

    /** A click on the button, a shortcut and a key, as the window system delivers them. */
    void useIt()
    {
        click();
        shortcut();
        key();
    }

    /**
     * Lets everything posted so far run: a mark posted now as the user's input runs after
     * whatever a wait let through or held before, so once it has run nothing more is coming.
     */
    bool settle()
    {
        bool marked = false;
        InputFilter::postAsInput(*this, [&marked] { marked = true; });
        return QTest::qWaitFor([&] { return marked; }, 5000);
    }

    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
    std::vector<std::string> happened;
    /** Where the input that reached its widget went: inside a wait, or after. */
    bool waiting = false;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        event->acceptProposedAction();
        InputFilter::postAsInput(*this, [this] { note("drop"); });
    }

private:
    void note(const std::string& what) { happened.push_back(waiting ? what + " during" : what); }
};

} // namespace orvanta::test
