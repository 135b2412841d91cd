#pragma once

#include <memory>
#include <string>

#include <QPushButton>

#include "app/ErrorReporting.h"
#include "platform/Path.h"
#include "platform/PrivateFolder.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace orvanta::bench {

/** Both windows as start-up makes them; error boxes become text, as none can be answered. */
class WindowRig {
public:
    WindowRig();
    ~WindowRig();
    WindowRig(const WindowRig&) = delete;
    WindowRig& operator=(const WindowRig&) = delete;

    /** An Open confirmed in the dialog, until the preview is painted with the file's picture. */
    void open(const Path& file);
    /** A click as the user makes it, until the preview is painted with the picture shown. */
    void click(QPushButton& button);
    /** A double-click on the preview, until the picture window is painted with its picture. */
    void showPictureWindow();
    /** Lets the event loop run for a while, as between a user's actions. */
    static void idle(int ms);

    bool atEnd() const;
    bool atStart() const;

    std::string errors; // what the error boxes would have said
    ErrorDisplay previousDisplay;
    PrivateFolder reports;
    TForm1 form1;
    TForm2 form2;
};

/**
 * The longest time the event loop went without turning while it was being watched: a timer
 * ticks every millisecond and the gaps between its ticks are measured.
 */
class LoopStallWatch {
public:
    LoopStallWatch();
    ~LoopStallWatch();
    LoopStallWatch(const LoopStallWatch&) = delete;
    LoopStallWatch& operator=(const LoopStallWatch&) = delete;

    double longestMs() const;

private:
    struct Ticks;
    std::unique_ptr<Ticks> ticks_;
};

} // namespace orvanta::bench
