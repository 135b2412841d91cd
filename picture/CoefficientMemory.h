#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "picture/JpegDecoder.h"
#include "picture/PictureMemory.h"

namespace orvanta {

/**
 * The coefficients of the multi-scan decodes running at once, granted from one total. Such a
 * decode holds its whole picture's coefficients while it runs (up to 1.5 GiB, whatever the
 * scale), besides the pixels its picture's room stands for; without one total, the three rooms
 * could hold three of them at once. A decode whose coefficients do not fit beside those being
 * held waits without a thread; one needed now asks the decodes ahead that hold coefficients to
 * stop, since they are decoded again if the user steps to them.
 *
 * Thread-safe. The callbacks run on whichever thread makes the room free (or at once, on the
 * asking one), so they must only hand work on.
 */
class CoefficientMemory {
public:
    /** Coefficients granted and not yet given back, from the grant until this goes. */
    class Share {
    public:
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        /** A decode ahead is shown after all: from now on it waits as Need::Now. */
        void needNow();

    private:
        friend class CoefficientMemory;
        struct Wish;
        explicit Share(std::shared_ptr<Wish> wish);
        std::shared_ptr<Wish> wish_;
    };

    explicit CoefficientMemory(std::uint64_t total = kDecodeMemory);
    ~CoefficientMemory();
    CoefficientMemory(const CoefficientMemory&) = delete;
    CoefficientMemory& operator=(const CoefficientMemory&) = delete;

    /**
     * Asks for `bytes` of the total; `granted` is called once they are the caller's. Wishes are
     * granted in the order made, except that one made ahead never holds up one needed now.
     * While a wish needed now does not fit, `yield` is called once for each share held ahead.
     */
    std::unique_ptr<Share> ask(std::uint64_t bytes, PictureMemory::Need need,
                               std::function<void()> granted, std::function<void()> yield);

    /** State shared with the shares, which may outlive this object on threads that end late. */
    struct State;

private:
    std::shared_ptr<State> state_;
};

/** The program's one total of decode coefficients: every multi-scan decode asks it. */
CoefficientMemory& coefficientMemory();

} // namespace orvanta
