// The main window's Open and arrow buttons: which file of the folder to show next.

#include "browse/FileList.h"
#include "platform/ProgramFile.h"
#include "ui/Unit1.h"

namespace orvanta {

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
    if (const auto file = openChosenFile(path, FileList, FileIndex, programFolder()))
        GetJpegFileHeader(*file);
}

void TForm1::BbackClick(QObject*)
{
    travel_ = Travel::Back;
    if (const auto file = stepBack(FileList, FileIndex))
        GetJpegFileHeader(*file);
}

void TForm1::BfrwClick(QObject*)
{
    travel_ = Travel::Forward;
    if (const auto file = stepForward(FileList, FileIndex))
        GetJpegFileHeader(*file);
}

void TForm1::FormDestroy(QObject*)
{
    FileList.reset();
}

} // namespace orvanta
