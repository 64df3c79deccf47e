/*
 * Holds gstk::mergeDirtyRects against a slow reference that spells out the same merge, on worked
 * examples and random lists. Results are compared as lists, so the order of the output counts as
 * well as its contents. Coverage is checked on its own: each non-empty input has to lie whole
 * inside one output rectangle, and no more than six may be left. The random generator has a fixed
 * seed, so a failing run can be repeated by its number.
 */
#include "stage/MergeDirtyRects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{

using Rect = juce::Rectangle<int>;
using Rects = std::vector<Rect>;

// The merge written as plainly as it is defined: every search starts again from the first pair.
// Cubic in the number of rectangles, so only for small inputs.
Rects plainMerge (Rects list)
{
    list.erase (std::remove_if (list.begin(), list.end(), [] (const Rect& r) { return r.isEmpty(); }), list.end());
    // With one rectangle or none there is no pair to look at, and the forced merge below starts
    // from index 1.
    if (list.size() < 2)
        return list;
    // Sorting by left edge, right edge and then top puts rectangles of one column span next to
    // each other from top to bottom, so the join below needs to look only at the last one.
    std::sort (list.begin(), list.end(), [] (const Rect& a, const Rect& b) {
        if (a.getX() != b.getX())
            return a.getX() < b.getX();
        if (a.getRight() != b.getRight())
            return a.getRight() < b.getRight();
        return a.getY() < b.getY();
    });

    Rects joined;
    for (const auto& r : list)
    {
        // Touching is enough: cells from y 0 to 32 and from 32 to 64 become one from 0 to 64. The
        // maximum keeps the lower bottom when r ends inside the rectangle before it.
        if (! joined.empty() && r.getX() == joined.back().getX() && r.getRight() == joined.back().getRight()
            && r.getY() <= joined.back().getBottom())
            joined.back().setBottom (std::max (joined.back().getBottom(), r.getBottom()));
        else
            joined.push_back (r);
    }

    const auto area = [] (const Rect& r) { return static_cast<int64_t> (r.getWidth()) * r.getHeight(); };
    // Pixels of the union that neither rectangle covers. Two 32-pixel cells meeting at a corner
    // have a union of 4096 and waste 2048; side by side they waste 0.
    const auto waste = [&] (const Rect& a, const Rect& b) {
        return area (a.getUnion (b)) + area (a.getIntersection (b)) - area (a) - area (b);
    };

    bool merged = true;
    while (joined.size() >= 2 && merged)
    {
        merged = false;
        // A pair merges when its waste is at most a quarter of its summed area. Two 32-pixel cells
        // 16 apart waste 512, and 4 * 512 equals their 2048, so they merge; at 17 apart they stay.
        for (std::size_t i = 0; i < joined.size() && ! merged; ++i)
            for (std::size_t j = i + 1; j < joined.size() && ! merged; ++j)
                if (4 * waste (joined[i], joined[j]) <= area (joined[i]) + area (joined[j]))
                {
                    joined[i] = joined[i].getUnion (joined[j]);
                    joined.erase (joined.begin() + static_cast<std::ptrdiff_t> (j));
                    merged = true;
                }
    }

    // Above six the cheapest pair is merged whatever it wastes. The strict comparison lets the
    // first of equal pairs win, which settles the output order.
    while (joined.size() > 6)
    {
        std::size_t bi = 0, bj = 1;
        int64_t best = waste (joined[0], joined[1]);
        for (std::size_t i = 0; i < joined.size(); ++i)
            for (std::size_t j = i + 1; j < joined.size(); ++j)
                if (waste (joined[i], joined[j]) < best)
                {
                    best = waste (joined[i], joined[j]);
                    bi = i;
                    bj = j;
                }
        joined[bi] = joined[bi].getUnion (joined[bj]);
        joined.erase (joined.begin() + static_cast<std::ptrdiff_t> (bj));
    }
    return joined;
}

// An r spread over two merged rectangles counts as not covered.
bool covers (const Rects& merged, const Rect& r)
{
    // Every cell-sized piece of r lies in one merged rectangle: the merges only ever grow unions.
    return std::any_of (merged.begin(), merged.end(), [&] (const Rect& m) { return m.contains (r); });
}

TEST (MergeDirtyRects, ExamplesOfTheRules)
{
    struct Case
    {
        const char* name;
        Rects in, out;
    };
    const Case cases[] {
        { "nothing", {}, {} },
        { "empty ones dropped", { { 5, 5, 0, 10 }, { 64, 0, 32, 32 }, { 0, 0, 10, -1 } }, { { 64, 0, 32, 32 } } },
        { "stacked cells join", { { 0, 32, 32, 32 }, { 0, 0, 32, 32 } }, { { 0, 0, 32, 64 } } },
        { "far apart stay apart", { { 2000, 1000, 32, 32 }, { 0, 0, 32, 32 } }, { { 0, 0, 32, 32 }, { 2000, 1000, 32, 32 } } },
        { "neighbours in a row merge", { { 0, 0, 32, 32 }, { 32, 0, 32, 32 }, { 64, 0, 32, 32 } }, { { 0, 0, 96, 32 } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (gstk::mergeDirtyRects (c.in), c.out) << c.name;

    Rects scattered;
    // Neighbours waste 40984 pixels against a summed area of 512, so only the limit of six can
    // merge them.
    for (int i = 0; i < 10; ++i)
        scattered.push_back ({ 250 * i, 140 * i, 16, 16 });
    const auto six = gstk::mergeDirtyRects (scattered);
    EXPECT_EQ (six.size(), 6u);
    for (const auto& r : scattered)
        EXPECT_TRUE (covers (six, r)) << r.toString();
}

Rects randomRects (std::mt19937& random, int count)
{
    // The extents reach below zero so that empty rectangles turn up in the lists too.
    std::uniform_int_distribution<int> kind (0, 9), cellX (0, 79), cellY (0, 44), span (1, 6), pixel (0, 2600),
        extent (-5, 300);
    Rects list;
    for (int i = 0; i < count; ++i)
    {
        if (kind (random) < 6) // runs of cells as the backdrop returns them
            list.push_back ({ 32 * cellX (random), 32 * cellY (random), 32 * span (random), 32 });
        else
            list.push_back ({ pixel (random), pixel (random) / 2, extent (random), extent (random) });
    }
    return list;
}

TEST (MergeDirtyRects, EqualsThePlainLoopsOnRandomInput)
{
    std::mt19937 random (20261226);
    std::uniform_int_distribution<int> count (0, 150);
    for (int run = 0; run < 2000; ++run)
    {
        // The first thousand runs stay below 30 rectangles, where the quarter rule alone can
        // settle the result more often.
        const auto input = randomRects (random, run < 1000 ? count (random) % 30 : count (random));
        const auto merged = gstk::mergeDirtyRects (input);
        ASSERT_EQ (merged, plainMerge (input)) << "run " << run;
        EXPECT_LE (merged.size(), 6u);
        for (const auto& r : input)
        {
            if (! r.isEmpty())
            {
                ASSERT_TRUE (covers (merged, r)) << "run " << run << " lost " << r.toString();
            }
        }
    }
}

TEST (MergeDirtyRects, ACheckerboardOfCellsEndsInSix)
{
    Rects cells;
    // Cells meet only at corners or lie a whole cell apart, so no pair passes the quarter rule at
    // first.
    for (int row = 0; row < 45; ++row)
        for (int column = row % 2; column < 80; column += 2)
            cells.push_back ({ 32 * column, 32 * row, 32, 32 });
    ASSERT_EQ (cells.size(), 1800u);
    const auto merged = gstk::mergeDirtyRects (cells);
    EXPECT_EQ (merged.size(), 6u);
    for (const auto& r : cells)
        ASSERT_TRUE (covers (merged, r)) << r.toString();
}

} // namespace
