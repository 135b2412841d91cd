#pragma once

#include <memory>
#include <optional>

#include <QWidget>

#include "picture/PictureFile.h"
#include "platform/Path.h"
#include "desktop/OpenDialog.h"
#include "ui/FileShowing.h"
#include "ui/ReportBox.h"

class QPushButton;

namespace orvanta {

class DecodeJob;
class JpegPicture;
class ArrowButton;
class OneLineLabel;
class SpokenNotice;
class ReportRun;
class TImage;

/**
 * The main window: the report text box, the Open and arrow buttons, the preview and the
 * file's name, and their handlers. Showing a file (the report's wait, the decodes) is its
 * FileShowing's.
 */
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    ReportBox* MImageInfo;
    QPushButton* BOpen;
    OpenDialog OpenDialog1;
    TImage* Image1;
    ArrowButton* Bback;
    ArrowButton* Bfrw;
    OneLineLabel* Label1;

    void GetJpegFileHeader(const Path& path);
    void BOpenClick(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void BfrwClick(QObject* Sender);
    void BbackClick(QObject* Sender);
    void Image1Click(QObject* Sender);
    void FormCreate(QObject* Sender);

    /** Open steps after the dialog: list the chosen file's folder and show the file. */
    void openChosen(const Path& chosen);

    const Path& currentFile() const { return CurrentFile; }
    /** The file whose picture is being decoded ahead, and that decode; empty and null if none. */
    const Path& fileDecodedAhead() const { return showing_.fileDecodedAhead(); }
    const std::shared_ptr<DecodeJob>& pictureDecodedAhead() const
    {
        return showing_.pictureDecodedAhead();
    }
    /** Where each call's report file is made; empty when no such folder could be made. */
    void setReportFolder(const Path& folder) { showing_.setReportFolder(folder); }
    void setReportWait(ReportWait wait) { showing_.setReportWait(wait); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void describeControls();
    void connectHandlers();
    void addShortcuts();
    void showPictureLarge();
    bool takeFileDrop(QEvent* event);
    void openDropLater(const Path& chosen);
    void keepDesignedOuterSize();
    void showReport(ReportRun& run, const Path& file, GatheredFile gathered);
    void showReportText(const QString& text);
    std::optional<Paths> listOffThread(const Path& folder);
    /** The picture of a file as loadPictureFile makes it, read off the window's thread; null
     *  when the program is ending before the storage answered. */
    std::shared_ptr<JpegPicture> loadOffThread(const Path& file,
                                               const std::shared_ptr<DecodeJob>& known);

    Path CurrentFile;
    /** Which way the user last moved through the folder; an Open counts as forward. */
    enum class Travel { Back = -1, Forward = 1 } travel_ = Travel::Forward;
    FileShowing showing_;
    SpokenNotice* notice_ = nullptr;
    bool outerSizeSettled_ = false;
};

extern TForm1* Form1;

} // namespace orvanta
