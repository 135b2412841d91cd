#include "ui/Unit2.h"

#include <algorithm>

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

#include "desktop/WaylandOutputs.h"
#include "ui/AccessibleRoles.h"
#include "desktop/DecorationShadow.h"
#include "desktop/FrameExtentsWatch.h"
#include "desktop/PictureWindowBounds.h"
#include "ui/TImage.h"

namespace orvanta {

TForm2* Form2 = nullptr;

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// From Qt 6.7 on, Wayland size limits wait for the window's next frame (Qt 6.4 committed them
// at once); a window that shows a still picture may draw none for as long as the user looks.
bool sizeLimitsWaitForFrame()
{
    return onWayland() && QLibraryInfo::version() >= QVersionNumber(6, 7);
}

} // namespace

TForm2::TForm2(QWidget* parent)
    : QWidget(parent)
{
    installAccessibleRoles();
    setWindowTitle(QStringLiteral("Form2"));
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    move(200, 170);
    resize(278, 234);

    Image1 = new TImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The picture holds the keyboard, so that a screen reader names it when the window shows;
    // it draws no focus frame, and Escape still reaches the window's shortcut.
    Image1->setFocusPolicy(Qt::StrongFocus);
    Image1->setFocus();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);

    // Like other viewers' full views, Escape puts the large picture away.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    if (onWayland())
        outputs_ = WaylandOutputs::connect();
    frameWatch_ = std::make_unique<FrameExtentsWatch>(
        *this, [this] { moveSizing(sizing::FrameSeen{}); });
}

TForm2::~TForm2() = default;

QRect TForm2::screenArea(const QScreen& screen) const
{
    return outputs_ ? screenInWindowUnits(screen.geometry(), outputs_->outputs())
                    : screen.geometry();
}

void TForm2::showInFront(const QWidget& mainWindow)
{
    if (isVisible())
        return;
    if (onWayland()) {
        // KDE Plasma opens a window that belongs to another on that one's monitor, a lone one
        // under the pointer; belonging keeps it in front, so only where there is a choice.
        winId();
        const bool choice = QGuiApplication::screens().size() > 1;
        windowHandle()->setTransientParent(choice ? mainWindow.windowHandle() : nullptr);
    }
    moveSizing(sizing::ShowInFront{minimumSize(), maximumSize()});
    show();
    raise();
    activateWindow();
}

QMargins TForm2::knownFrame() const
{
    // Asked of the window system's window itself: the widget's own frame rectangle can lag
    // behind its client rectangle while the window changes screens.
    const QWindow* window = windowHandle();
    if (!window)
        return {};
    // The compositor counts a shadow that Qt's decoration draws as no part of the window.
    const QMargins frame = window->frameMargins() - decorationShadow(window);
    return {std::max(frame.left(), 0), std::max(frame.top(), 0), std::max(frame.right(), 0),
            std::max(frame.bottom(), 0)};
}

void TForm2::setOuterBounds(const QRect& outer)
{
    moveSizing(sizing::AskOuter{outer});
}

WindowLook TForm2::look() const
{
    return {.visible = isVisible(), .client = size(), .frame = knownFrame()};
}

void TForm2::moveSizing(const SizingInput& input)
{
    const SizingStep step = nextSizing(sizing_, input, look());
    // Set first: what the window does next can send it events that look at the state.
    sizing_ = step.next;
    act(step.action);
}

void TForm2::act(const SizingAction& action)
{
    switch (action.kind) {
    case SizingAction::None:
        break;
    case SizingAction::GiveClient:
        if (action.fixed)
            setFixedSize(action.client.size());
        // Placed inside the frame the window reports: move() goes by the widget's own frame
        // rectangle, which can lag behind the window manager (a pixel off under mutter on X11).
        setGeometry(action.client);
        break;
    case SizingAction::FreeSize:
        setMinimumSize(action.minimum);
        setMaximumSize(action.maximum);
        // Only a frame carries the new limits to the compositor there.
        if (sizeLimitsWaitForFrame())
            update();
        break;
    }
}

bool TForm2::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Paint:
        moveSizing(sizing::FrameSeen{});
        break;
    case QEvent::Resize:
        moveSizing(sizing::FrameSeen{});
        moveSizing(sizing::Resized{});
        break;
    case QEvent::WindowActivate:
        // GNOME activates a new window once it has placed it and decided whether to maximize
        // it; a user who clicks a window that was not activated activates it too.
        moveSizing(sizing::FrameSeen{});
        moveSizing(sizing::Activated{});
        break;
    default:
        break;
    }
    return handled;
}

void TForm2::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    moveSizing(sizing::Hidden{});
    // A closed window holds no picture: the next double-click gives it the one it is to show,
    // and until then its memory's room serves the picture decoded ahead.
    Image1->setPicture(nullptr);
}

} // namespace orvanta
