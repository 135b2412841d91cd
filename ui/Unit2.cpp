#include "ui/Unit2.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "picture/PictureFile.h"
#include "platform/DisplayText.h"
#include "platform/PathRules.h"
#include "ui/AccessibleRoles.h"
#include "ui/TImage.h"
#include "ui/Unit1.h"
#include "ui/WindowGeometry.h"

namespace orvanta {

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Form2"));
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    move(200, 170);
    resize(278, 234);
    installAccessibleRoles();

    Image1 = new TImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);

    // Like other viewers' full views, Escape puts the large picture away.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
}

namespace {

void restoreNormalState(QWidget& window)
{
    const Qt::WindowStates sized = Qt::WindowMaximized | Qt::WindowMinimized;
    if (!(window.windowState() & sized))
        return;
    if (window.isVisible()) {
        window.showNormal();
        window.activateWindow();
    } else {
        window.setWindowState(window.windowState() & ~sized);
    }
}

QScreen* screenOf(const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    return screen ? screen : QGuiApplication::primaryScreen();
}

// A hidden window comes up on the main window's monitor, at the same offset from that
// monitor's corner, pulled in only as far as needed to stay inside its right and bottom edges.
void moveOntoScreenOf(QWidget& window, const QWidget& mainWindow)
{
    const QRect outer = outerRect(window);
    const QScreen* current = screenOf(outer.topLeft());
    const QScreen* target = screenOf(outerRect(mainWindow).center());
    if (current == target)
        return;
    const QRect area = target->geometry();
    QPoint topLeft = area.topLeft() + (outer.topLeft() - current->geometry().topLeft());
    topLeft.setX(std::min(topLeft.x(), area.right() + 1 - outer.width()));
    topLeft.setY(std::min(topLeft.y(), area.bottom() + 1 - outer.height()));
    window.move(topLeft);
}

void showInFront(QWidget& window, const QWidget& mainWindow)
{
    if (window.isVisible())
        return;
    moveOntoScreenOf(window, mainWindow);
    // A hidden window has no frame yet; once shown it has, and the outer size set before
    // must stay the outer size.
    const QRect outer = outerRect(window);
    window.show();
    setOuterRect(window, outer);
    window.raise();
    window.activateWindow();
}

} // namespace

void TForm1::Image1Click(QObject*)
{
    TForm2& window = *Form2;
    restoreNormalState(window);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    setOuterTop(window, 1);
    setOuterLeft(window, 1);
    setOuterHeight(window, screen.height() - 50);
    setOuterWidth(window, screen.width() - 10);
    window.setWindowTitle(QStringLiteral("Picture --> ") + displayText(CurrentFile));
    showInFront(window, *this);

    // The preview shows CurrentFile's picture: while the file holds the same bytes, the window
    // shows the same decoded pixels.
    const std::shared_ptr<JpegPicture>& preview = Image1->picture();
    window.Image1->setPicture(
        loadPictureFile(CurrentFile, preview ? preview->decoding() : nullptr));
    window.Image1->setAccessibleName(displayText(fileNameOf(CurrentFile)));
    const QSize picture = window.Image1->pictureSize();
    if (picture.height() < outerRect(window).height())
        setOuterHeight(window, picture.height());
    if (picture.width() < outerRect(window).width())
        setOuterWidth(window, picture.width());
}

} // namespace orvanta
