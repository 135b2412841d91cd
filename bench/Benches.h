#pragma once

#include <string>
#include <vector>

namespace orvanta::bench {

struct PictureFixture {
    std::string label; // "24 MP"
    std::string path;
    int repetitions = 5;
};

struct FolderFixture {
    std::string label; // "10k"
    std::string folder;
    int repetitions = 5;
};

/** A folder of copies of one picture, to step through from its first file. */
struct StepFixture {
    std::string label; // "24MP"
    std::string firstFile;
};

/** The files every figure is measured on, made by main() before any benchmark runs. */
struct Fixtures {
    std::vector<PictureFixture> pictures; // decode figures, smallest first
    std::vector<PictureFixture> drawn;    // draw figures (24 and 48 MP)
    std::vector<FolderFixture> folders;
    std::vector<StepFixture> steps; // 24 MP first, then 48 MP
    std::string alone;              // the 48 MP picture alone in a folder; empty with --quick
    std::string bomb;               // a small file claiming 32,768 x 32,767, alone in a folder
    std::string burst;              // the first of 21 copies of the 24 MP picture in a folder
    std::string scans;              // 16383 x 16383 grey, 1000 scans of refinements, alone
    std::string scansBeside;        // a copy of it beside two small pictures in a folder
    std::string scansLookedAt;      // the first of those small pictures
    std::string resultFile;         // where a child figure writes its numbers
    std::string slowFolder;         // three small pictures, mirrored by a slow mount
    std::string slowScratch;        // where that mount, its delay and its log go
    int stepRepetitions = 11;
    int memorySteps = 50;
};

void registerPictureBenches(const Fixtures& fixtures);
void registerFolderBenches(const Fixtures& fixtures);
void registerWindowBenches(const Fixtures& fixtures);
void registerChildBenches(const Fixtures& fixtures);
/** tool/unconfined and tool/confined: jhead alone and through orvanta-confine. */
void registerConfineBenches(const Fixtures& fixtures);
/** step/slow-folder, where the tests' slow file system was built. */
void registerSlowFolderBenches(const Fixtures& fixtures);
/** start: the program and a bare Qt window, from exec to the first paint on an Xvfb. */
void registerStartBenches();
/** Closes the windows the step figure kept open; before the application object goes. */
void releaseWindowBenches();

/** The hidden mode the memory figure runs itself in: args are first file, steps, result file. */
int runMemoryChild(int argc, char** argv);
/** The hidden mode of the burst figures: args are first file, rounds, steps, result file. */
int runBurstChild(int argc, char** argv);
/** The hidden mode of the bomb figures: args are the file and the result file. */
int runBombChild(int argc, char** argv);
/** The hidden mode of bomb/scans: args are the file and the result file. */
int runScansOpenChild(int argc, char** argv);
/** The hidden mode of ahead/scans: args are a picture beside it, the file, the result file. */
int runScansAheadChild(int argc, char** argv);

} // namespace orvanta::bench
