#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <QScopedValueRollback>
#include <QWidget>

#include "picture/PictureFile.h"
#include "platform/Path.h"
#include "wait/HeldInput.h"
#include "desktop/OpenDialog.h"
#include "wait/StorageWait.h"

class QEventLoop;
class QPlainTextEdit;
class QPushButton;

namespace orvanta {

class DecodeJob;
class JpegPicture;
class ArrowButton;
class OneLineLabel;
class ReportRun;
class TImage;

/** How long a report is waited for: a pause before each test, and how many tests. */
struct ReportWait {
    std::chrono::milliseconds pause{200};
    int tests = 50;
};

/**
 * The main window: the report text box, the Open and arrow buttons, the preview and the
 * file's name. Its handlers are defined beside the behaviour they carry out: Open and stepping
 * in ui/OpenAndStep.cpp, showing a file and its report in ui/ShowFile.cpp, the picture window's
 * double-click (or F11) in ui/Unit2.cpp.
 */
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QPlainTextEdit* MImageInfo;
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
    const Path& fileDecodedAhead() const { return ahead_.file; }
    const std::shared_ptr<DecodeJob>& pictureDecodedAhead() const { return ahead_.job; }
    /** Where each call's report file is made; empty when no such folder could be made. */
    void setReportFolder(const Path& folder) { reportFolder_ = folder; }
    void setReportWait(ReportWait wait) { reportWait_ = wait; }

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
    void releaseHeldDrop();
    void keepDesignedOuterSize();
    /** A picture's decode, and the file it reads. */
    struct FileDecode {
        Path file;
        std::shared_ptr<DecodeJob> job;
    };
    enum class WaitEnd { Reported, Superseded, GivenUp };
    void showWhenReported(Path file);
    void showReport(ReportRun& run, const Path& file, PictureSource picture);
    WaitEnd waitForReport(ReportRun& run, const Path& file);
    WaitEnd waitForPicture(const Path& file, PictureSource& picture);
    std::optional<Paths> listOffThread(const Path& folder);
    /** Waits for a storage call with the user's input held back, a drop included. */
    template <typename Call> StorageWaitEnd holdingInput(Call& call)
    {
        if (holdingInput_)
            return call.await({});
        StorageWaitEnd end;
        {
            const QScopedValueRollback<bool> holding(holdingInput_, true);
            const HeldInput held;
            end = call.await({});
        }
        releaseHeldDrop();
        return end;
    }
    /** The picture of a file as loadPictureFile makes it, read off the window's thread; null
     *  when the program is ending before the storage answered. */
    std::shared_ptr<JpegPicture> loadOffThread(const Path& file,
                                               const std::shared_ptr<DecodeJob>& known);
    void pauseKeepingWindowUsable();
    void showReportText(const QString& text);
    std::shared_ptr<DecodeJob> takeDecodeFor(const Path& file);
    void decodeAhead();

    Path CurrentFile;
    Path reportFolder_;
    ReportWait reportWait_;
    /** True while a report is awaited: one wait at a time, whatever calls nest in it. */
    bool waiting_ = false;
    /** The file of the newest call made during the wait, which the wait takes over. */
    std::optional<Path> newest_;
    QEventLoop* pause_ = nullptr;
    /** Which way the user last moved through the folder; an Open counts as forward. */
    enum class Travel { Back = -1, Forward = 1 } travel_ = Travel::Forward;
    /**
     * The pictures this window has decoded without showing them yet: the newest call's, started
     * with the call, and the one of the file the next step that way would show. How many are
     * held at once, pictureMemory() decides.
     */
    FileDecode forCall_;
    FileDecode ahead_;
    bool outerSizeSettled_ = false;
    /** True while a handler holds the user's input back until it is done (a storage wait). */
    bool holdingInput_ = false;
    /** A file dropped meanwhile, opened once the input is let through again. */
    std::optional<Path> heldDrop_;
};

extern TForm1* Form1;

} // namespace orvanta
