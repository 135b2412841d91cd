#pragma once

#include <string>
#include <vector>

namespace orvanta::bench {

/** A temporary folder for the fixtures, removed with everything in it. */
class ScratchTree {
public:
    ScratchTree();
    ~ScratchTree();
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;

    const std::string& path() const { return path_; }
    /** path() + "/" + name. */
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/**
 * Writes a baseline 4:2:0 JPEG at quality 90 whose content (gradients under fine noise) packs
 * about as many bits per pixel as a camera's, so that the entropy decoder does a camera's work.
 * Returns the file's size in bytes.
 */
long writeCameraJpeg(const std::string& path, int width, int height);

/**
 * Writes a small JPEG whose frame header claims width x height pixels: a few kilobytes of data,
 * decoded as far as there is any. Returns the file's size in bytes.
 */
long writeClaimingJpeg(const std::string& path, int width, int height);

/** Copies a file byte for byte. */
void copyFile(const std::string& from, const std::string& to);

/**
 * Makes a folder of `entries` empty files, every other one named *.jpg and the rest *.txt.
 * Returns the path of the JPEG entry created last.
 */
std::string makeListingFolder(const std::string& folder, int entries);

/** Writes text to a file, replacing it. */
void writeText(const std::string& path, const std::string& text);

} // namespace orvanta::bench
