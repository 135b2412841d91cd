/*
 * Shares out a fixed budget of bytes by counting alone; no buffer is allocated here. ask queues a
 * wish and returns the Share that stands for it; the wish moves from waiting to held once it fits,
 * and destroying the Share returns its bytes or withdraws it. These steps and needNow all end in
 * grantWhatFits, which picks wishes under the mutex and runs their callbacks after releasing it.
 */
#include "picture/CoefficientMemory.h"

#include <list>
#include <mutex>
#include <utility>
#include <vector>

namespace orvanta {

using Need = PictureMemory::Need;

struct CoefficientMemory::State {
    explicit State(std::uint64_t total)
        : free(total)
    {
    }

    /** Grants the waiting wishes that fit, in order, then calls the callbacks unlocked. */
    void grantWhatFits();
    /** A wish needed now does not fit: the decodes ahead holding coefficients are to stop. */
    void askAheadToYield(std::vector<std::function<void()>>& due);

    std::mutex mutex;
    std::uint64_t free;
    std::list<std::shared_ptr<Share::Wish>> waiting;
    std::list<std::shared_ptr<Share::Wish>> held;
};

// Its state pointer keeps State alive while a Share exists, even past the CoefficientMemory. The
// lists point back at the wish, a cycle that ~Share breaks by taking it off its list.
struct CoefficientMemory::Share::Wish {
    std::shared_ptr<State> state;
    std::uint64_t bytes;
    Need need;
    std::function<void()> granted;
    std::function<void()> yield;
    bool isGranted = false;
    bool askedToYield = false;
};

void CoefficientMemory::State::grantWhatFits()
{
    // Collected under the lock and called after it, since a callback that drops a Share or calls
    // needNow locks the same non-recursive mutex.
    std::vector<std::function<void()>> due;
    {
        const std::lock_guard lock(mutex);
        // Wishes needed now first, each kind in the order made; none passes one that waits.
        bool oneWaits = false;
        for (const Need pass : {Need::Now, Need::Ahead}) {
            for (auto wish = waiting.begin(); wish != waiting.end();) {
                if ((*wish)->need != pass) {
                    ++wish;
                } else if (!oneWaits && (*wish)->bytes <= free) {
                    free -= (*wish)->bytes;
                    (*wish)->isGranted = true;
                    due.push_back(std::move((*wish)->granted));
                    held.push_back(*wish);
                    wish = waiting.erase(wish);
                } else {
                    // With 100 free and wishes of 80 and 30 needed now and 10 ahead, the 80 is
                    // granted, the 30 waits, and so does the 10, though 20 are left.
                    oneWaits = true;
                    if (pass == Need::Now)
                        askAheadToYield(due);
                    ++wish;
                }
            }
        }
    }
    for (const std::function<void()>& call : due)
        call();
}

void CoefficientMemory::State::askAheadToYield(std::vector<std::function<void()>>& due)
{
    for (const std::shared_ptr<Share::Wish>& holder : held) {
        if (holder->need == Need::Ahead && !holder->askedToYield) {
            // Later passes over the same blocked wish then don't ask this holder again.
            holder->askedToYield = true;
            due.push_back(holder->yield);
        }
    }
}

CoefficientMemory::Share::Share(std::shared_ptr<Wish> wish)
    : wish_(std::move(wish))
{
}

CoefficientMemory::Share::~Share()
{
    State& state = *wish_->state;
    {
        const std::lock_guard lock(state.mutex);
        if (wish_->isGranted) {
            state.free += wish_->bytes;
            state.held.remove(wish_);
        } else {
            state.waiting.remove(wish_);
        }
    }
    state.grantWhatFits();
}

void CoefficientMemory::Share::needNow()
{
    State& state = *wish_->state;
    {
        const std::lock_guard lock(state.mutex);
        // A waiting wish keeps its place, so it goes before wishes needed now that were made
        // later; a held one is from here on passed over by askAheadToYield.
        wish_->need = Need::Now;
    }
    state.grantWhatFits();
}

CoefficientMemory::CoefficientMemory(std::uint64_t total)
    : state_(std::make_shared<State>(total))
{
}

CoefficientMemory::~CoefficientMemory() = default;

std::unique_ptr<CoefficientMemory::Share> CoefficientMemory::ask(std::uint64_t bytes, Need need,
                                                                 std::function<void()> granted,
                                                                 std::function<void()> yield)
{
    auto wish = std::make_shared<Share::Wish>(
        Share::Wish{state_, bytes, need, std::move(granted), std::move(yield)});
    {
        const std::lock_guard lock(state_->mutex);
        state_->waiting.push_back(wish);
    }
    std::unique_ptr<Share> share(new Share(std::move(wish)));
    // When the wish fits at once, granted runs in here, before the caller has the Share.
    state_->grantWhatFits();
    return share;
}

CoefficientMemory& coefficientMemory()
{
    static CoefficientMemory memory;
    return memory;
}

} // namespace orvanta
