#pragma once

#include <functional>
#include <memory>

namespace orvanta {

/**
 * How many pictures the program holds at once, a picture being a file's bytes and its decoded
 * pixels. Every decode asks here for a picture's room before it reads its file, and holds it
 * until the decode goes; a decode that finds no room waits without a thread, and starts as soon
 * as another decode gives its room back. So pictures never add up because nothing lets them: not
 * the order in which windows let go of their pictures, nor the time a decode let go takes to
 * notice.
 *
 * Thread-safe. The callbacks run on whichever thread makes the room free (or at once, on the
 * asking one), so they must only hand work on.
 */
class PictureMemory {
public:
    /**
     * The preview's picture (which the picture window shares once it is double-clicked), the
     * picture window's older one until then, and the picture of the step the user takes next.
     * The picture decoded ahead takes the last of these only while it is free: a step elsewhere
     * lets it go.
     */
    static constexpr int kPicturesHeld = 3;

    /** What a decode asks for, and how soon it is needed. */
    enum class Need {
        /** Someone waits for it: it takes any room that is free. */
        Now,
        /** It may never be shown: it leaves one picture's room free for the step that is. */
        Ahead,
    };

    /**
     * One picture's room, from the moment it is granted until this goes. Going before it was
     * granted withdraws the wish.
     */
    class Room {
    public:
        ~Room();
        Room(const Room&) = delete;
        Room& operator=(const Room&) = delete;

        /** A picture decoded ahead is shown after all: from now on it waits as Need::Now. */
        void needNow();
        /**
         * What the room holds is on its way back (a decode let go stops at its next row): no
         * room is granted until it is, so that a hurrying user's pictures never add up. A room
         * granted ahead holds up no grant: it left a room free, and stays taken until it goes.
         */
        void letGo();

    private:
        friend class PictureMemory;
        struct Wish;
        explicit Room(std::shared_ptr<Wish> wish);
        std::shared_ptr<Wish> wish_;
    };

    explicit PictureMemory(int pictures = kPicturesHeld);
    ~PictureMemory();
    PictureMemory(const PictureMemory&) = delete;
    PictureMemory& operator=(const PictureMemory&) = delete;

    /**
     * Asks for a picture's room; `granted` is called once, when the room is the caller's. Wishes
     * are granted in the order made, except that one made ahead never holds up one needed now.
     * The memory is the caller's until the Room goes, whatever it holds by then.
     */
    std::unique_ptr<Room> ask(Need need, std::function<void()> granted);

    /** State shared with the rooms, which may outlive this object on threads that end late. */
    struct State;

private:
    std::shared_ptr<State> state_;
};

/** The program's one owner of picture memory: every decode asks it. */
PictureMemory& pictureMemory();

} // namespace orvanta
