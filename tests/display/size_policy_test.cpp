// The windowed size policy, as a window manager answers it: a size asked for
// and granted, refused by a maximised or tiled window, or given up by the user.
#include <gtest/gtest.h>

#include "runtime/display/size_policy.h"

#include <vector>

namespace {

struct Render {
    WindowSize window, frame;
    bool asks;
};

TEST(SizePolicy, AsksOnceForEachWindowSizeAndNeverAgainForARefusal) {
    const WindowSize frame{640, 350}, maximised{1280, 1000}, tile{640, 1024};
    const struct {
        const char* name;
        std::vector<Render> renders;
    } cases[] = {
        {"granted", {{{640, 400}, frame, true}, {{640, 400}, frame, false}, {frame, frame, false}}},
        {"a drag snaps back, each new size asked once, and the same drag again",
         {{frame, frame, false},
          {{500, 300}, frame, true},
          {{520, 310}, frame, true},
          {{520, 310}, frame, false},
          {frame, frame, false},
          {{500, 300}, frame, true}}},
        {"maximised: refused, not asked again on later frames",
         {{maximised, frame, true}, {maximised, frame, false}, {maximised, frame, false}, {maximised, frame, false}}},
        {"a tiling manager's forced size, then another tile",
         {{tile, frame, true}, {tile, frame, false}, {{1280, 512}, frame, true}, {{1280, 512}, frame, false}}},
        {"a new frame size is asked for in the same window",
         {{maximised, frame, true}, {maximised, frame, false}, {maximised, {640, 400}, true},
          {maximised, {640, 400}, false}}},
        {"restored from maximised and then maximised again",
         {{maximised, frame, true}, {frame, frame, false}, {maximised, frame, true}, {maximised, frame, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SizePolicy policy;
        int n = 0;
        for (const Render& r : c.renders) EXPECT_EQ(policy.ask_now(r.window, r.frame), r.asks) << "render " << n++;
    }
}

// Leaving full screen asks for the frame's size on its own: the renders that
// follow, still at the full screen's size or back at a refused one, do not
// ask again for that size.
TEST(SizePolicy, TheRequestOnLeavingFullScreenCounts) {
    SizePolicy policy;
    const WindowSize frame{640, 350}, full{1280, 1024}, maximised{1280, 1000};
    policy.asked(frame, full);
    EXPECT_FALSE(policy.ask_now(full, frame));
    EXPECT_TRUE(policy.ask_now(maximised, frame));
    EXPECT_FALSE(policy.ask_now(maximised, frame));
}

}  // namespace
