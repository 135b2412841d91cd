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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);

    // Like other viewers' full views, Escape puts the large picture away.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    if (onWayland())
        outputs_ = WaylandOutputs::connect();
    frameWatch_ = std::make_unique<FrameExtentsWatch>(*this, [this] { followFrame(); });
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
        // Wayland lets no window say where it goes. KDE Plasma opens a window that belongs to
        // another on that one's monitor, a lone one (as GNOME any) on the monitor under the
        // pointer. Belonging to the main window keeps it in front of that, so only where
        // there is more than one monitor to choose from.
        winId();
        const bool choice = QGuiApplication::screens().size() > 1;
        windowHandle()->setTransientParent(choice ? mainWindow.windowHandle() : nullptr);
    }
    // GNOME, on Wayland and on X11, maximizes a new window that covers most of its monitor and
    // leaves one alone whose size cannot change: the size stays fixed until the desktop has
    // placed the window and made it active. On X11 mutter decides so only where the program's
    // own placing has not come first, which on a busy machine it may not.
    staleAnswer_ = {};
    freeMinimum_ = minimumSize();
    freeMaximum_ = maximumSize();
    sizePinned_ = true;
    applyOuterBounds();
    show();
    raise();
    activateWindow();
}

void TForm2::unpinSize()
{
    if (!sizePinned_)
        return;
    sizePinned_ = false;
    setMinimumSize(freeMinimum_);
    setMaximumSize(freeMaximum_);
    // Qt 6.4 gives Wayland the client area's limits, which GNOME takes as the whole window's
    // and answers with that size; Qt can take in that answer only now that the limits are gone.
    staleAnswer_ = appliedClient_;
    if (sizeLimitsWaitForFrame())
        update();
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
    wantedOuter_ = outer;
    applyOuterBounds();
}

void TForm2::applyOuterBounds()
{
    appliedFrame_ = knownFrame();
    const QRect client = clientWithin(wantedOuter_, appliedFrame_);
    appliedClient_ = client.size();
    if (sizePinned_)
        setFixedSize(client.size());
    // The client area is placed inside the frame the window reports, as it is sized: move()
    // would place the frame by the widget's own frame rectangle, which can lag behind the
    // window manager's answers (under mutter on X11 it put the window a pixel off at times).
    setGeometry(client);
}

void TForm2::followFrame()
{
    // The frame a window manager gives the shown window (at times in steps, and without
    // touching the window: openbox adds its grip once the window can be resized) or the
    // toolkit's own decoration is made room for inside the outer size, as long as the window
    // keeps the size the program gave it.
    // Once the desktop has sized it otherwise (maximized it, or the user resized it), a frame
    // that changes is the desktop's, and the size stays.
    if (wantedOuter_.isValid() && isVisible() && knownFrame() != appliedFrame_ &&
        size() == appliedClient_)
        applyOuterBounds();
}

bool TForm2::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Paint:
        followFrame();
        if (event->type() == QEvent::Resize && !staleAnswer_.isEmpty() &&
            size().grownBy(knownFrame()) == staleAnswer_) {
            staleAnswer_ = {};
            applyOuterBounds();
        }
        break;
    case QEvent::WindowActivate:
        // GNOME activates a new window once it has placed it and decided whether to
        // maximize it, after the window's first frame; a user who clicks a window that was
        // not activated activates it too.
        followFrame();
        unpinSize();
        break;
    default:
        break;
    }
    return handled;
}

void TForm2::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    unpinSize();
    staleAnswer_ = {};
    // A closed window holds no picture: the next double-click gives it the one it is to show,
    // and until then its memory's room serves the picture decoded ahead.
    Image1->setPicture(nullptr);
}

} // namespace orvanta
