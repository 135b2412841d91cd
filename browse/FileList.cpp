/*
 * Fills the list of a folder's pictures and moves a position through it. Opening replaces the list
 * and looks up the chosen file; the steps then move the index, putting it back when there is
 * nowhere to go. The functions work on the list and index they are passed, not on the two globals
 * directly.
 */
#include "browse/FileList.h"

#include <cstddef>

#include <unistd.h>

#include "browse/FolderListing.h"
#include "platform/CaseCompare.h"
#include "platform/PathRules.h"

namespace orvanta {

std::optional<FileNames> FileList;
std::int32_t FileIndex = 0;

namespace {

/** Whether the current directory could be changed; callers may ignore a failure. */
bool changeDirectory(const Path& folder)
{
    return ::chdir(folder.c_str()) == 0;
}

} // namespace

std::int32_t findIgnoringCase(const FileNames& list, const Path& path)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (sameIgnoringCase(list[i], path))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t findChosen(const FileNames& list, const Path& path)
{
    // The whole list is searched for the exact spelling first: with "twin.JPG" before "Twin.jpg",
    // choosing "Twin.jpg" gives 1, where ignoring case alone would give 0.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == path)
            return static_cast<std::int32_t>(i);
    }
    return findIgnoringCase(list, path);
}

std::optional<Path> openChosenFile(const Path& chosen, std::optional<FileNames>& list,
                                   std::int32_t& index, const Path& programFolder)
{
    // The listing is complete before openListedFile changes the current directory, so a relative
    // path still refers to the old one.
    return openListedFile(chosen, listJpegFiles(folderOf(chosen)), list, index, programFolder);
}

std::optional<Path> openListedFile(const Path& chosen, const Paths& listed,
                                   std::optional<FileNames>& list, std::int32_t& index,
                                   const Path& programFolder)
{
    if (!list)
        list.emplace();
    // listed must not be this same list, which is emptied before the copy.
    list->clear();
    list->insert(list->end(), listed.begin(), listed.end());
    // After an Open the program works from its own folder, wherever the user browsed to; a
    // folder that has gone away is no reason to fail the Open.
    changeDirectory(programFolder);
    index = findChosen(*list, chosen);
    if (index == -1)
        return std::nullopt;
    return (*list)[static_cast<std::size_t>(index)];
}

std::optional<Path> stepBack(const std::optional<FileNames>& list, std::int32_t& index)
{
    index -= 1;
    // Returns before the list is touched, so an absent list does no harm while the index is 0 or
    // -1.
    if (index < 0) {
        index += 1;
        return std::nullopt;
    }
    return (*list)[static_cast<std::size_t>(index)];
}

std::optional<Path> stepForward(const std::optional<FileNames>& list, std::int32_t& index)
{
    if (!list)
        return std::nullopt;
    index += 1;
    // The size is made signed before the 1 is taken off: an empty list gives -1, not a huge
    // number.
    if (index > static_cast<std::int32_t>(list->size()) - 1) {
        index -= 1;
        return std::nullopt;
    }
    return (*list)[static_cast<std::size_t>(index)];
}

std::optional<Path> fileAhead(const std::optional<FileNames>& list, std::int32_t index,
                              int direction)
{
    // The steps move this copy, so the caller's index stays. A direction of 0 counts as forward.
    std::int32_t ahead = index;
    return direction < 0 ? stepBack(list, ahead) : stepForward(list, ahead);
}

} // namespace orvanta
