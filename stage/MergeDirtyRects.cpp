#include "stage/MergeDirtyRects.h"

#include <algorithm>
#include <cstdint>

namespace gstk
{
namespace
{

using Rect = juce::Rectangle<int>;
constexpr std::size_t maximumRects = 6;

int64_t areaOf (const Rect& r) { return static_cast<int64_t> (r.getWidth()) * r.getHeight(); }

Rect unionOf (const Rect& a, const Rect& b)
{
    const int left = std::min (a.getX(), b.getX());
    const int top = std::min (a.getY(), b.getY());
    const int right = std::max (a.getRight(), b.getRight());
    const int bottom = std::max (a.getBottom(), b.getBottom());
    return { left, top, right - left, bottom - top };
}

int64_t intersectionArea (const Rect& a, const Rect& b)
{
    const int64_t w = static_cast<int64_t> (std::min (a.getRight(), b.getRight())) - std::max (a.getX(), b.getX());
    const int64_t h = static_cast<int64_t> (std::min (a.getBottom(), b.getBottom())) - std::max (a.getY(), b.getY());
    return (w > 0 && h > 0) ? w * h : 0;
}

// The list after the column join, with removed entries kept in place so that the survivors keep
// the order (and so the tie-breaking) of a list that is erased from.
struct Work
{
    std::vector<Rect> rects;
    std::vector<int64_t> areas;
    std::vector<char> alive;
    std::size_t count = 0;

    int64_t waste (std::size_t i, std::size_t j) const
    {
        return areaOf (unionOf (rects[i], rects[j])) + intersectionArea (rects[i], rects[j]) - areas[i] - areas[j];
    }

    // Little enough waste to merge: 4 × waste ≤ the two areas (written without the product,
    // which could overflow for huge rectangles).
    bool mergeable (std::size_t i, std::size_t j) const { return waste (i, j) <= (areas[i] + areas[j]) / 4; }

    void merge (std::size_t i, std::size_t j)
    {
        rects[i] = unionOf (rects[i], rects[j]);
        areas[i] = areaOf (rects[i]);
        alive[j] = 0;
        --count;
    }
};

constexpr std::ptrdiff_t none = -1;

// The first mergeable partner of row i at or after index from, or none.
std::ptrdiff_t firstPartner (const Work& w, std::size_t i, std::size_t from)
{
    for (std::size_t j = from; j < w.rects.size(); ++j)
        if (w.alive[j] && w.mergeable (i, j))
            return static_cast<std::ptrdiff_t> (j);
    return none;
}

// Merges the first mergeable pair in (i, j) order until there is none. Only the merged row, rows
// that may now pair with it and rows whose partner was removed are searched again.
void mergeCheapPairs (Work& w)
{
    const std::size_t n = w.rects.size();
    std::vector<std::ptrdiff_t> partner (n, none);
    for (std::size_t i = 0; i < n; ++i)
        partner[i] = firstPartner (w, i, i + 1);

    while (w.count >= 2)
    {
        std::size_t i = 0;
        while (i < n && ! (w.alive[i] && partner[i] != none))
            ++i;
        if (i == n)
            return;

        const auto j = static_cast<std::size_t> (partner[i]);
        w.merge (i, j);
        partner[j] = none;
        partner[i] = firstPartner (w, i, i + 1);

        // Rows before i had no partner at all; only the grown rectangle can have become one.
        for (std::size_t k = 0; k < i; ++k)
            if (w.alive[k] && w.mergeable (k, i))
                partner[k] = static_cast<std::ptrdiff_t> (i);

        // Rows between i and j that paired with j: nothing before j was mergeable with them.
        for (std::size_t k = i + 1; k < j; ++k)
            if (w.alive[k] && partner[k] == static_cast<std::ptrdiff_t> (j))
                partner[k] = firstPartner (w, k, j + 1);
    }
}

struct Least
{
    int64_t waste = 0;
    std::ptrdiff_t partner = none;
};

// The least wasteful partner of row i, the first on ties. The list stays sorted by x (a union
// keeps the left edge of the earlier rectangle), and a partner dx further right wastes at least
// dx × height(i) − area(i), so the search ends once that bound passes the best waste found.
Least leastPartner (const Work& w, std::size_t i)
{
    Least best;
    const auto& ri = w.rects[i];
    for (std::size_t j = i + 1; j < w.rects.size(); ++j)
    {
        if (! w.alive[j])
            continue;
        if (best.partner != none
            && (static_cast<int64_t> (w.rects[j].getX()) - ri.getX()) * ri.getHeight() - w.areas[i] > best.waste)
            break;
        const auto waste = w.waste (i, j);
        if (best.partner == none || waste < best.waste)
            best = { waste, static_cast<std::ptrdiff_t> (j) };
    }
    return best;
}

// Merges the least wasteful pair (the first in (i, j) order on ties) until six remain.
void reduceToMaximum (Work& w)
{
    const std::size_t n = w.rects.size();
    std::vector<Least> best (n);
    for (std::size_t i = 0; i < n; ++i)
        if (w.alive[i])
            best[i] = leastPartner (w, i);

    while (w.count > maximumRects)
    {
        std::ptrdiff_t chosen = none;
        for (std::size_t i = 0; i < n; ++i)
            if (w.alive[i] && best[i].partner != none
                && (chosen == none || best[i].waste < best[static_cast<std::size_t> (chosen)].waste))
                chosen = static_cast<std::ptrdiff_t> (i);

        const auto i = static_cast<std::size_t> (chosen);
        const auto j = static_cast<std::size_t> (best[i].partner);
        w.merge (i, j);
        best[j] = {};
        best[i] = leastPartner (w, i);

        const auto grown = static_cast<std::ptrdiff_t> (i);
        const auto removed = static_cast<std::ptrdiff_t> (j);
        for (std::size_t k = 0; k < i; ++k)
        {
            if (! w.alive[k])
                continue;
            if (best[k].partner == grown || best[k].partner == removed)
            {
                best[k] = leastPartner (w, k);
                continue;
            }
            const auto waste = w.waste (k, i);
            if (best[k].partner == none || waste < best[k].waste || (waste == best[k].waste && grown < best[k].partner))
                best[k] = { waste, grown };
        }
        for (std::size_t k = i + 1; k < j; ++k)
            if (w.alive[k] && best[k].partner == removed)
                best[k] = leastPartner (w, k);
    }
}

} // namespace

std::vector<juce::Rectangle<int>> mergeDirtyRects (std::vector<juce::Rectangle<int>> rects)
{
    rects.erase (std::remove_if (rects.begin(), rects.end(), [] (const Rect& r) { return r.isEmpty(); }), rects.end());
    if (rects.size() < 2)
        return rects;

    std::sort (rects.begin(), rects.end(), [] (const Rect& a, const Rect& b) {
        if (a.getX() != b.getX())
            return a.getX() < b.getX();
        if (a.getRight() != b.getRight())
            return a.getRight() < b.getRight();
        return a.getY() < b.getY();
    });

    Work w;
    for (const auto& r : rects)
    {
        if (! w.rects.empty())
        {
            auto& last = w.rects.back();
            if (r.getX() == last.getX() && r.getRight() == last.getRight() && r.getY() <= last.getBottom())
            {
                last.setBottom (std::max (last.getBottom(), r.getBottom()));
                continue;
            }
        }
        w.rects.push_back (r);
    }
    for (const auto& r : w.rects)
        w.areas.push_back (areaOf (r));
    w.alive.assign (w.rects.size(), 1);
    w.count = w.rects.size();

    mergeCheapPairs (w);
    reduceToMaximum (w);

    std::vector<Rect> out;
    out.reserve (w.count);
    for (std::size_t i = 0; i < w.rects.size(); ++i)
        if (w.alive[i])
            out.push_back (w.rects[i]);
    return out;
}

} // namespace gstk
