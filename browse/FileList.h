#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Path.h"

namespace orvanta {

/** The JPEG files of the opened folder, in the order the file system listed them. */
using FileNames = std::vector<Path>;

/** The program's file list: absent until the first confirmed Open, so "none yet" differs from
 *  "an empty folder". */
extern std::optional<FileNames> FileList;
/** The position of the shown file in FileList; -1 when the chosen file was not listed. */
extern std::int32_t FileIndex;

/** The position of the first entry equal to the path ignoring case (sameIgnoringCase), or -1. */
std::int32_t findIgnoringCase(const FileNames& list, const Path& path);

/**
 * The position of the entry equal to the path byte for byte; only when there is none, that of
 * the first entry equal to it ignoring case (findIgnoringCase); -1 when neither is listed. A
 * folder may hold "Twin.jpg" and "twin.JPG": the one the user chose is the one shown.
 */
std::int32_t findChosen(const FileNames& list, const Path& path);

/**
 * Replaces the list with the JPEG files of the chosen file's folder, makes programFolder the
 * current directory (a failure is ignored), and sets index to the chosen file's position
 * (findChosen).
 * Returns the list's entry there, spelt as the listing gave it, or nothing when the chosen file
 * is not listed (index -1). The list is present afterwards, even when the folder could not be
 * read.
 */
std::optional<Path> openChosenFile(const Path& chosen, std::optional<FileNames>& list,
                                   std::int32_t& index, const Path& programFolder);

/**
 * As openChosenFile, with the chosen file's folder listed already (listJpegFiles of its
 * folderOf), where waiting on storage does no harm: the window's thread only fills the list in.
 */
std::optional<Path> openListedFile(const Path& chosen, const Paths& listed,
                                   std::optional<FileNames>& list, std::int32_t& index,
                                   const Path& programFolder);

/**
 * Moves the index one back and returns the entry there, or leaves the index and returns nothing
 * at the start. Expects an index from openChosenFile or the steps (0 while no list exists).
 */
std::optional<Path> stepBack(const std::optional<FileNames>& list, std::int32_t& index);

/**
 * Moves the index one on and returns the entry there, or leaves the index and returns nothing
 * at the end or while no list exists. From -1 it moves to the first entry.
 */
std::optional<Path> stepForward(const std::optional<FileNames>& list, std::int32_t& index);

/**
 * The entry one step on from index in the direction of travel (+1 forward, -1 back), which the
 * next step in that direction would show, or nothing when that step would stay put.
 */
std::optional<Path> fileAhead(const std::optional<FileNames>& list, std::int32_t index,
                              int direction);

} // namespace orvanta
