#include "ui/Unit1.h"

#include <utility>

#include <QCloseEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

#include "browse/FileList.h"
#include "browse/FolderListing.h"
#include "picture/PictureFile.h"
#include "platform/PathRules.h"
#include "platform/ProgramFile.h"
#include "platform/VisibleText.h"
#include "report/ReportRun.h"
#include "desktop/BusyCursor.h"
#include "desktop/PictureWindowBounds.h"
#include "desktop/WindowGeometry.h"
#include "wait/HandlerEdge.h"
#include "wait/InputFilter.h"
#include "wait/ProgramEnd.h"
#include "wait/StorageCall.h"
#include "ui/AccessibleNaming.h"
#include "ui/AccessibleRoles.h"
#include "ui/ArrowButton.h"
#include "ui/DroppedFile.h"
#include "ui/Fonts.h"
#include "ui/OneLineLabel.h"
#include "ui/ReportBox.h"
#include "ui/SpokenNotice.h"
#include "ui/TImage.h"
#include "ui/Unit2.h"

namespace orvanta {

TForm1* Form1 = nullptr;

namespace {

constexpr QSize designedOuterSize(416, 471);
constexpr Qt::Key largeViewKey = Qt::Key_F11;

template <typename Control>
Control* place(Control* control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
    return control;
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent)
    , showing_(*this, [this](ReportRun& run, const Path& file, GatheredFile gathered) {
        showReport(run, file, std::move(gathered));
    })
{
    installAccessibleRoles();
    setWindowTitle(QStringLiteral("Orvanta"));
    setFont(formFont());
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    move(464, 137);
    resize(designedOuterSize);
    createControls();
    describeControls();
    connectHandlers();
    addShortcuts();
    // A file dropped anywhere on the window, the text box included, is opened; dropped text
    // still goes into the text box.
    setAcceptDrops(true);
    MImageInfo->viewport()->installEventFilter(this);
    runHandler([this] { FormCreate(this); });
}

TForm1::~TForm1()
{
    runHandler([this] { FormDestroy(this); });
}

void TForm1::createControls()
{
    // Created in tab order: the text box, Open, back, forward.
    MImageInfo = place(new ReportBox(this), 8, 136, 393, 297);
    MImageInfo->setObjectName(QStringLiteral("MImageInfo"));
    MImageInfo->setFont(reportFont());
    MImageInfo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MImageInfo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    MImageInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MImageInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MImageInfo->setTabChangesFocus(true);

    BOpen = place(new QPushButton(QStringLiteral("Open"), this), 8, 33, 65, 25);
    BOpen->setObjectName(QStringLiteral("BOpen"));
    Bback = place(new ArrowButton(ArrowButton::Direction::Left, this), 8, 73, 25, 25);
    Bback->setObjectName(QStringLiteral("Bback"));
    Bfrw = place(new ArrowButton(ArrowButton::Direction::Right, this), 46, 73, 25, 25);
    Bfrw->setObjectName(QStringLiteral("Bfrw"));
    for (QPushButton* button :
         {BOpen, static_cast<QPushButton*>(Bback), static_cast<QPushButton*>(Bfrw)})
        button->setAutoDefault(false);

    Image1 = place(new TImage(this), 89, 0, 184, 129);
    Image1->setObjectName(QStringLiteral("Image1"));

    Label1 = new OneLineLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(285, 54);

    notice_ = new SpokenNotice(*this);

    // The label comes after the four controls, whose order stays; it takes the keyboard once
    // it names a file.
    setTabOrder(MImageInfo, BOpen);
    setTabOrder(BOpen, Bback);
    setTabOrder(Bback, Bfrw);
    setTabOrder(Bfrw, Label1);
    MImageInfo->setFocus();
}

void TForm1::describeControls()
{
    // A screen reader reads a control's name and role, then its description, which Qt takes
    // from the tooltip where none is set.
    const auto describe = [](QWidget* control, const QString& text) {
        control->setToolTip(text);
        control->setAccessibleName(text);
    };
    describe(BOpen, QStringLiteral("Open a JPEG file"));
    describe(Bback, QStringLiteral("Previous file"));
    describe(Bfrw, QStringLiteral("Next file"));
    Image1->setAccessibleName(QStringLiteral("Preview"));
    Image1->setToolTip(QStringLiteral("Double-click or press %1 to view large")
                           .arg(QKeySequence(largeViewKey).toString(QKeySequence::NativeText)));
    MImageInfo->setAccessibleName(QStringLiteral("Header report"));
    MImageInfo->setAccessibleDescription(QStringLiteral("jhead's report on the shown file"));
    // The label's name is its text, the file's name; this says what that name is.
    Label1->setAccessibleDescription(QStringLiteral("Name of the shown file"));
}

void TForm1::connectHandlers()
{
    connect(BOpen, &QPushButton::clicked, this,
            [this] { runHandler([this] { BOpenClick(BOpen); }); });
    connect(Bback, &QPushButton::clicked, this,
            [this] { runHandler([this] { BbackClick(Bback); }); });
    connect(Bfrw, &QPushButton::clicked, this, [this] { runHandler([this] { BfrwClick(Bfrw); }); });
    connect(Image1, &TImage::doubleClicked, this, &TForm1::showPictureLarge);
}

void TForm1::showPictureLarge()
{
    runHandler([this] { Image1Click(Image1); });
}

void TForm1::addShortcuts()
{
    // The shortcuts press the buttons, so they do exactly what a click does. Alt goes with the
    // arrows because plain arrows move the text box's cursor.
    const auto press = [this](QKeyCombination keys, QPushButton* button) {
        connect(new QShortcut(QKeySequence(keys), this), &QShortcut::activated, button,
                &QPushButton::click);
    };
    press(Qt::CTRL | Qt::Key_O, BOpen);
    press(Qt::ALT | Qt::Key_Left, Bback);
    press(Qt::ALT | Qt::Key_Right, Bfrw);
    // The key Linux image viewers use for their large view; the text box, which has the focus
    // at start, takes plain keys but leaves function keys to the window.
    connect(new QShortcut(QKeySequence(largeViewKey), this), &QShortcut::activated, this,
            &TForm1::showPictureLarge);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (firstDroppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    if (firstDroppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    takeFileDrop(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)
        return takeFileDrop(event) || QWidget::eventFilter(watched, event);
    return QWidget::eventFilter(watched, event);
}

bool TForm1::takeFileDrop(QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event); // drag enter and move are drop events too
    const std::optional<Path> file = firstDroppedFile(drop->mimeData());
    if (!file)
        return false;
    drop->acceptProposedAction();
    if (event->type() != QEvent::Drop)
        return true;
    openDropLater(*file);
    return true;
}

void TForm1::openDropLater(const Path& chosen)
{
    // Opened once the drop is over: the report's wait runs a nested event loop, which must
    // not hold up the drag source waiting for the drop's answer. As the user's input, a wait
    // that holds keys and clicks holds it too.
    InputFilter::postAsInput(*this, [this, chosen] { runHandler([&] { openChosen(chosen); }); });
}

void TForm1::BOpenClick(QObject*)
{
    if (const auto chosen = OpenDialog1.execute(this))
        openChosen(*chosen);
}

void TForm1::openChosen(const Path& chosen)
{
    // The caller's path may be an entry of the list that the Open clears.
    const Path path = chosen;
    travel_ = Travel::Forward;
    const std::optional<Paths> listed = listOffThread(folderOf(path));
    if (!listed)
        return; // the program is ending
    if (const auto file = openListedFile(path, *listed, FileList, FileIndex, programFolder()))
        GetJpegFileHeader(*file);
}

std::optional<Paths> TForm1::listOffThread(const Path& folder)
{
    // The user's input waits until the list is made: a step meanwhile would still move through
    // the folder opened before.
    const BusyCursor busy(*this);
    StorageCall<Paths> listing([folder] { return listJpegFiles(folder); });
    if (listing.await(storageWait(InputRule::Hold)) != WaitEnd::Done)
        return std::nullopt;
    return listing.take();
}

void TForm1::BbackClick(QObject*)
{
    travel_ = Travel::Back;
    if (const auto file = stepBack(FileList, FileIndex))
        GetJpegFileHeader(*file);
    else if (!CurrentFile.empty())
        notice_->say(QStringLiteral("No previous file")); // the screen stays as it is
}

void TForm1::BfrwClick(QObject*)
{
    travel_ = Travel::Forward;
    if (const auto file = stepForward(FileList, FileIndex))
        GetJpegFileHeader(*file);
    else if (!CurrentFile.empty())
        notice_->say(QStringLiteral("No next file"));
}

void TForm1::GetJpegFileHeader(const Path& path)
{
    showing_.show(path);
}

void TForm1::showReport(ReportRun& run, const Path& file, GatheredFile gathered)
{
    MImageInfo->clear();
    Label1->setText(visibleText(fileNameOf(file)));
    // Tab only: a click on a label takes the keyboard nowhere else either.
    Label1->setFocusPolicy(Qt::TabFocus);
    if (gathered.reportFailure)
        std::rethrow_exception(gathered.reportFailure);
    showReportText(gathered.reportText);
    run.removeReport();
    // A decode of a file that changed since goes before the picture of its new bytes takes
    // memory.
    showing_.letCallDecodeGo();
    // Made from the file's bytes as a worker found them just now: the call's decode's, when the
    // file is still the one it read.
    Image1->setPicture(pictureFrom(file, std::move(gathered.picture)));
    CurrentFile = file;
    // Once the report and the name are on screen: a step moves no focus, so nothing else says
    // which file is shown now.
    notice_->say(Label1->text());
    showing_.decodeAhead(fileAhead(FileList, FileIndex, static_cast<int>(travel_)));
}

void TForm1::showReportText(const QString& text)
{
    if (MImageInfo->toPlainText() != text)
        MImageInfo->setPlainText(text);
}

void TForm1::Image1Click(QObject*)
{
    TForm2& window = *Form2;
    restoreNormalState(window);
    QScreen& screen = screenOf(*this);
    // Shown on that screen, the window is drawn at its scale from the first frame on.
    if (!window.isVisible())
        window.setScreen(&screen);
    const QRect area = window.screenArea(screen);
    window.setOuterBounds(pictureWindowOuter(area, std::nullopt));
    window.setWindowTitle(QStringLiteral("Picture --> ") + visibleText(CurrentFile));
    // Named before it shows: Orca reads the focused picture as the window becomes active, and
    // Orca 43 drops a later change of the description. A picture that fails to load leaves the
    // old one shown, with its name.
    AccessibleNaming naming(*window.Image1);
    const QSize size = Image1->pictureSize();
    window.Image1->setAccessibleName(visibleText(fileNameOf(CurrentFile)));
    window.Image1->setAccessibleDescription(
        QStringLiteral("Picture, %1 by %2 pixels").arg(size.width()).arg(size.height()));
    window.showInFront(*this);

    // The preview shows CurrentFile's picture: while the file holds the same bytes, the window
    // shows the same decoded pixels.
    const std::shared_ptr<JpegPicture>& preview = Image1->picture();
    std::shared_ptr<JpegPicture> picture =
        loadOffThread(CurrentFile, preview ? preview->decoding() : nullptr);
    if (!picture)
        return; // the program is ending, and the storage has not answered
    window.Image1->setPicture(std::move(picture));
    naming.keep();
    window.setOuterBounds(pictureWindowOuter(area, window.Image1->pictureSize()));
}

std::shared_ptr<JpegPicture> TForm1::loadOffThread(const Path& file,
                                                   const std::shared_ptr<DecodeJob>& known)
{
    if (!hasPictureExtension(file))
        return pictureFrom(file, {}); // fails before any file is touched
    // Nothing else the user does runs in between the steps of this handler.
    const BusyCursor busy(*this);
    StorageCall<PictureSource> gather([file, known] { return readPictureSource(file, known); });
    if (gather.await(storageWait(InputRule::Hold)) != WaitEnd::Done)
        return nullptr;
    return pictureFrom(file, gather.take());
}

void TForm1::FormDestroy(QObject*)
{
    FileList.reset();
}

void TForm1::FormCreate(QObject*)
{
    setOuterTop(*this, 100);
    setOuterLeft(*this, 160);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The window goes when the program ends, which waits for a handler that is still running.
    event->ignore();
    ProgramEnd::instance().askByClose();
}

void TForm1::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    keepDesignedOuterSize();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    keepDesignedOuterSize();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    keepDesignedOuterSize();
}

void TForm1::keepDesignedOuterSize()
{
    // The frame is known only once the window manager has framed the shown window; then the
    // client area is shrunk once so that the outer size is the designed one.
    if (outerSizeSettled_ || !isVisible() || frameGeometry().size() == geometry().size())
        return;
    outerSizeSettled_ = true;
    setOuterHeight(*this, designedOuterSize.height());
    setOuterWidth(*this, designedOuterSize.width());
}

} // namespace orvanta
