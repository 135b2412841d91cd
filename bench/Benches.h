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

/** The files every figure is measured on, made by main() before any benchmark runs. */
struct Fixtures {
    std::vector<PictureFixture> pictures; // decode figures, smallest first
    std::vector<PictureFixture> drawn;    // draw figures (24 and 48 MP)
    std::vector<FolderFixture> folders;
    std::string stepFolder; // copies of a 24 MP file
    std::string firstStepFile;
    std::string resultFile; // where the memory figure's child writes its numbers
    int stepRepetitions = 7;
    int memorySteps = 50;
};

void registerPictureBenches(const Fixtures& fixtures);
void registerFolderBenches(const Fixtures& fixtures);
void registerWindowBenches(const Fixtures& fixtures);
/** Closes the windows the step figure kept open; before the application object goes. */
void releaseWindowBenches();

/** The hidden mode the memory figure runs itself in: args are folder, steps, result file. */
int runMemoryChild(int argc, char** argv);

} // namespace orvanta::bench
