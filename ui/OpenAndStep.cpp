// The main window's Open and arrow buttons: which file of the folder to show next.

#include "browse/FileList.h"
#include "browse/FolderListing.h"
#include "platform/PathRules.h"
#include "platform/ProgramFile.h"
#include "desktop/BusyCursor.h"
#include "wait/StorageWait.h"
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
    const StorageWaitEnd end = holdingInput(listing);
    if (end != StorageWaitEnd::Answered)
        return std::nullopt;
    return listing.take();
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
