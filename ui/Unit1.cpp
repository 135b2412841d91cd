#include "ui/Unit1.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/HandlerEdge.h"
#include "platform/WindowGeometry.h"
#include "ui/AccelLabel.h"
#include "ui/ArrowButton.h"
#include "ui/Fonts.h"
#include "ui/TImage.h"

namespace orvanta {

TForm1* Form1 = nullptr;

namespace {

constexpr QSize designedOuterSize(416, 471);

template <typename Control> Control* place(Control* control, int left, int top, int width,
                                           int height)
{
    control->setGeometry(left, top, width, height);
    return control;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Orvanta"));
    setFont(formFont());
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    move(464, 137);
    resize(designedOuterSize);
    createControls();
    connectHandlers();
    runHandler([this] { FormCreate(this); });
}

TForm1::~TForm1()
{
    runHandler([this] { FormDestroy(this); });
}

void TForm1::createControls()
{
    // Created in tab order: the text box, Open, back, forward.
    MImageInfo = place(new QPlainTextEdit(this), 8, 136, 393, 297);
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
    for (QPushButton* button : {BOpen, static_cast<QPushButton*>(Bback),
                                static_cast<QPushButton*>(Bfrw)})
        button->setAutoDefault(false);

    Image1 = place(new TImage(this), 89, 0, 184, 129);
    Image1->setObjectName(QStringLiteral("Image1"));

    Label1 = new AccelLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(285, 54);

    setTabOrder(MImageInfo, BOpen);
    setTabOrder(BOpen, Bback);
    setTabOrder(Bback, Bfrw);
    MImageInfo->setFocus();
}

void TForm1::connectHandlers()
{
    connect(BOpen, &QPushButton::clicked, this, [this] { runHandler([this] { BOpenClick(BOpen); }); });
    connect(Bback, &QPushButton::clicked, this, [this] { runHandler([this] { BbackClick(Bback); }); });
    connect(Bfrw, &QPushButton::clicked, this, [this] { runHandler([this] { BfrwClick(Bfrw); }); });
    connect(Image1, &TImage::doubleClicked, this,
            [this] { runHandler([this] { Image1Click(Image1); }); });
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
    HandlerEdge::requestStop();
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
