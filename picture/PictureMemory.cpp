#include "picture/PictureMemory.h"

#include <list>
#include <mutex>
#include <utility>
#include <vector>

namespace orvanta {

struct PictureMemory::State {
    explicit State(int pictures)
        : free(pictures)
    {
    }

    /** Grants the waiting wishes that fit, in order, then calls their callbacks unlocked. */
    void grantWhatFits();

    std::mutex mutex;
    int free;
    /** Rooms let go whose memory has not come back yet. */
    int returning = 0;
    std::list<std::shared_ptr<Room::Wish>> waiting;
};

struct PictureMemory::Room::Wish {
    std::shared_ptr<State> state;
    Need need;
    std::function<void()> granted;
    bool isGranted = false;
    bool isReturning = false;
};

void PictureMemory::State::grantWhatFits()
{
    std::vector<std::function<void()>> due;
    {
        const std::lock_guard lock(mutex);
        for (auto wish = waiting.begin(); wish != waiting.end() && free > 0 && returning == 0;) {
            // A wish ahead leaves the last room to a step the user may take instead.
            const int leftFree = (*wish)->need == Need::Ahead ? 1 : 0;
            // With one room free, a wish made ahead is passed over but keeps its place, while a
            // later one needed now takes the room.
            if (free <= leftFree) {
                ++wish;
                continue;
            }
            --free;
            (*wish)->isGranted = true;
            due.push_back(std::move((*wish)->granted));
            wish = waiting.erase(wish);
        }
    }
    // Run unlocked because a callback may ask for or drop a room, which locks this same
    // non-recursive mutex.
    for (const std::function<void()>& granted : due)
        granted();
}

PictureMemory::Room::Room(std::shared_ptr<Wish> wish)
    : wish_(std::move(wish))
{
}

PictureMemory::Room::~Room()
{
    State& state = *wish_->state;
    {
        const std::lock_guard lock(state.mutex);
        if (wish_->isReturning)
            --state.returning;
        if (wish_->isGranted)
            ++state.free;
        else
            state.waiting.remove(wish_);
    }
    state.grantWhatFits();
}

void PictureMemory::Room::needNow()
{
    State& state = *wish_->state;
    {
        const std::lock_guard lock(state.mutex);
        wish_->need = Need::Now;
    }
    state.grantWhatFits();
}

void PictureMemory::Room::letGo()
{
    State& state = *wish_->state;
    const std::lock_guard lock(state.mutex);
    // A decode ahead never took the last room, so the step it leaves for need not wait on a
    // thread at nice 19; its own room stays taken until it is back.
    if (wish_->isGranted && !wish_->isReturning && wish_->need == Need::Now) {
        wish_->isReturning = true;
        ++state.returning;
    }
}

PictureMemory::PictureMemory(int pictures)
    : state_(std::make_shared<State>(pictures))
{
}

PictureMemory::~PictureMemory() = default;

std::unique_ptr<PictureMemory::Room> PictureMemory::ask(Need need, std::function<void()> granted)
{
    auto wish = std::make_shared<Room::Wish>(Room::Wish{state_, need, std::move(granted)});
    {
        const std::lock_guard lock(state_->mutex);
        state_->waiting.push_back(wish);
    }
    std::unique_ptr<Room> room(new Room(std::move(wish)));
    // The callback may run in here, before the caller has received its Room.
    state_->grantWhatFits();
    return room;
}

PictureMemory& pictureMemory()
{
    static PictureMemory memory;
    return memory;
}

} // namespace orvanta
