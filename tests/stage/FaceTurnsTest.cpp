/*
 * Checks that a face turn prepared in small steps ahead of time ends in the same pixels and mask
 * as a whole redraw. A test renders a lifted frame, calls prepareTurn or stepTurn on its own
 * thread while one worker decodes the layers, then renders the target so that the ready turn is
 * adopted. The renderer's fields are read directly to see which job, cache or image holds a result
 * at each point. Shared hooks can hold the decode, make it throw or refuse the thread. Prefetching
 * for the next lift uses the same worker and is tested with it.
 */
#include "stage/DirtyCells.h"
#include "stage/FaceRenderer.h"
#include "stage/FaceTurnHooks.h"
#include "tests/stage/FacePackFixture.h"
#include "tests/stage/FaceRenderChecks.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace
{

using namespace gstk::face;
using gstk::test::changedCells;
using gstk::test::markedCells;
using gstk::test::pixelsBeyond;

// Holds the worker in its decode until opened; every item passes once it is open.
class DecodeGate
{
public:
    // Counts the caller in before it sleeps and wakes awaitWorker, which waits on the same
    // condition variable. Both kinds of waiter share it, so each wake-up uses notify_all and each
    // waiter rechecks its own predicate.
    void wait()
    {
        std::unique_lock<std::mutex> lock (mutex);
        ++waiting;
        changed.notify_all();
        changed.wait (lock, [this] { return open; });
    }

    void release()
    {
        std::lock_guard<std::mutex> lock (mutex);
        open = true;
        changed.notify_all();
    }

    // Until the worker is held in its first decode.
    void awaitWorker()
    {
        // The count does not go down again, so this returns at once if the worker got to the gate
        // first.
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return waiting > 0; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int waiting = 0;
};

class FaceTurnsTest : public gstk::test::FacePackTest
{
protected:
    // The hooks outlive a test and some capture its locals by reference, so one left set would
    // reach into a dead stack frame during the next test.
    void TearDown() override { detail::turnHooks() = {}; }

    // The hook keeps a reference to the gate. Declare the gate before the renderer, so that the
    // renderer, whose destructor joins the worker, is destroyed first.
    void holdDecodesAt (DecodeGate& gate)
    {
        detail::turnHooks().beforeDecode = [&gate] (const FaceTurnJob::Item&) { gate.wait(); };
    }
};

// EL34 push-pull on stage with its tube lifted, and the face it turns to: 6L6 single-ended at
// the top of the lift, as the frame tick asks for it.
FaceState lifted (int frame)
{
    FaceState s;
    s.liftFrame = frame;
    return s;
}

// The face keys checked below equal tube x 2 + singleEnded: the defaults here give 0 x 2 + 1 = 1,
// and turnTarget (3, 0) gives 6.
FaceState turnTarget (int32_t tube = 0, uint8_t singleEnded = 1)
{
    auto s = lifted (9);
    s.tube = tube;
    s.singleEnded = singleEnded;
    return s;
}

// Asks for the mask with the same six values that wholeMask packs into its key, so the two results
// can be compared.
void showMask (FaceRenderer& r, const FaceState& s)
{
    r.silhouetteMask (faceKeyOf (s), s.supplySize, s.ironSize, s.liftFrame, s.supplyLiftFrame, s.ironLiftFrame);
}

// Returns when the job is done, not when the thread is joined. Joining is left to a later renderer
// call, which lets the tests watch worker and workerJob change. With no job it returns at once.
void waitForWorker (const FaceRenderer& r)
{
    // Acquire keeps later reads of the decoded items from being moved ahead of the flag.
    while (r.workerJob != nullptr && ! r.workerJob->done.load (std::memory_order_acquire))
        std::this_thread::yield();
}

// Ready means that the decoded job was taken over, which leaves job null, and that the last stage,
// the comparison, has reached the bottom row of the canvas.
bool turnReady (const FaceRenderer& r)
{
    return r.turn.active && r.turn.job == nullptr && r.turn.rowsCompared >= canvasHeight;
}

// prepareTurn with no budget (one step a call) until the turn is ready to adopt.
void prepareUntilReady (FaceRenderer& r, const FaceState& target)
{
    // A turn takes 26 steps after its decode, so 100 calls leave room for starting and joining
    // workers and still end the loop if a turn stalls. The wait inside keeps calls from being
    // spent on an unfinished decode.
    for (int calls = 0; calls < 100 && ! turnReady (r); ++calls)
    {
        r.prepareTurn (target, 0.0);
        waitForWorker (r);
    }
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE (turnReady (r));
}

// Draws the state with a renderer that has no caches and no turn, as the reference picture. Scale
// 2 is the full width of 2560 pixels, scale 1 the half, 1280.
juce::Image wholeRedraw (const FaceState& state, int scale)
{
    FaceRenderer fresh;
    fresh.setHalfResolution (scale);
    return fresh.render (state).createCopy();
}

std::vector<uint8_t> wholeMask (const FaceState& s)
{
    // A new renderer and an empty buffer, built over the whole canvas, so nothing of an earlier
    // mask can carry over.
    FaceRenderer fresh;
    std::vector<uint8_t> mask;
    auto all = canvasBounds();
    fresh.buildSilhouetteMask (mask, makeTurnKey (faceKeyOf (s), s.supplySize, s.ironSize, s.liftFrame, s.supplyLiftFrame, s.ironLiftFrame), all);
    return mask;
}

TEST_F (FaceTurnsTest, APreparedTurnIsAdoptedWithItsMaskAndSilhouettes)
{
    FaceRenderer r;
    r.render (lifted (3));
    showMask (r, lifted (3));
    const auto target = turnTarget();

    prepareUntilReady (r, target);
    EXPECT_EQ (r.otherFace, 1);
    EXPECT_EQ (r.turnSilhouetteFace, 1);
    EXPECT_GT (r.turnSilhouettes.count ("sil_lift.webp"), 0u);

    // A knob moved on the shown face after the cells were compared.
    auto moved = lifted (3);
    // The finished comparison has not seen this move, so the renderer has to remember its area in
    // pendingRect and add it to the cells it reports on adoption.
    moved.presence = 9.0f;
    r.render (moved);
    ASSERT_FALSE (r.turn.pendingRect.isEmpty());
    // A deep copy, because a plain juce::Image copy shares its pixels and the render below could
    // change both.
    const auto before = r.faceImage.createCopy();

    r.render (target);
    EXPECT_TRUE (r.turn.applied);
    EXPECT_EQ (r.currentFace, 1);
    EXPECT_GT (r.currentImages.count ("cold.webp"), 0u);
    EXPECT_EQ (pixelsBeyond (r.faceImage, wholeRedraw (target, 2), nullptr), 0);
    // Checked one way only: a changed cell must be marked, but a marked cell may turn out
    // unchanged.
    const auto changed = changedCells (before, r.faceImage, 1);
    for (size_t i = 0; i < changed.size(); ++i)
        ASSERT_TRUE (changed[i] == 0 || r.dirtyCells[i] != 0) << "cell " << i;
    for (const int cell : gstk::test::cellsOf ({ 1704, 1060, 162, 158 }))
        EXPECT_NE (r.dirtyCells[static_cast<size_t> (cell)], 0) << "knob cell " << cell;
    EXPECT_LT (markedCells (r.dirtyCells).size(), 3600u);

    // The mask for the turn's key is the turn's, and the turn is done with.
    const auto* turnMask = r.turn.mask.data();
    showMask (r, target);
    EXPECT_EQ (r.silhouetteMaskBytes.data(), turnMask);
    EXPECT_TRUE (r.silhouetteMaskBytes == wholeMask (target));
    EXPECT_FALSE (r.turn.active);
    EXPECT_EQ (r.turn.faceKey, -1);

    // The next update adopts the turn's silhouettes as the face's.
    auto lowered = target;
    // Frame 8 does not match the mask kept for frame 9, so a new one has to be built and needs the
    // silhouettes. They are moved, not copied: the turn's map ends up empty and its face -1.
    lowered.liftFrame = 8;
    r.render (lowered);
    showMask (r, lowered);
    EXPECT_EQ (r.silhouetteFace, 1);
    EXPECT_EQ (r.turnSilhouetteFace, -1);
    EXPECT_TRUE (r.turnSilhouettes.empty());
    EXPECT_GT (r.silhouettes.count ("sil_lift.webp"), 0u);
    EXPECT_TRUE (r.silhouetteMaskBytes == wholeMask (lowered));
}

TEST_F (FaceTurnsTest, AfterTheDecodeEveryBandIsOneStep)
{
    for (const int scale : { 2, 1 })
    {
        SCOPED_TRACE (scale);
        FaceRenderer r;
        r.setHalfResolution (scale);
        r.render (lifted (2));
        const auto target = turnTarget();
        // The turn is started directly, since prepareTurn would already take steps that are to be
        // counted here. The key spells out the target: face 1, supply size 1, iron size 3, lift
        // frame 9 and -1 for both transformer lifts.
        r.startTurn (target, faceKeyOf (target), makeTurnKey (1, 1, 3, 9, -1, -1));
        ASSERT_FALSE (r.turn.job->items.empty());
        EXPECT_FALSE (r.stepTurn());  // starts the worker
        waitForWorker (r);

        // Move, image, 12 bands composed, 6 masked, 6 compared.
        int steps = 0;
        while (r.stepTurn())
            ++steps;
        // 1 + 1 + 12 + 6 + 6 = 26 at both scales, because bands count canvas rows, not image rows.
        // Composing takes 128 rows at a time, and 1440 / 128 = 11.25 needs 12 bands.
        EXPECT_EQ (steps, 26);
        EXPECT_FALSE (r.stepTurn());
        EXPECT_FALSE (r.worker.joinable());
        EXPECT_EQ (r.turn.nextImage.getWidth(), 2560 / (scale == 1 ? 2 : 1));
    }
}

TEST_F (FaceTurnsTest, ASecondTubeChangeWhileDecodingReplacesTheJob)
{
    DecodeGate gate;
    holdDecodesAt (gate);
    FaceRenderer r;
    r.render (lifted (4));
    r.prepareTurn (turnTarget(), 0.0);
    gate.awaitWorker();
    // Held weakly, so that expired() shows when the renderer and the thread have both let go of
    // the job.
    const std::weak_ptr<FaceTurnJob> first = r.workerJob;
    ASSERT_FALSE (first.expired());

    const auto second = turnTarget (3, 0);
    r.prepareTurn (second, 0.0);
    EXPECT_EQ (r.turn.faceKey, 6);
    EXPECT_EQ (r.otherFace, -1);
    EXPECT_EQ (r.workerJob, first.lock());  // the stale job still runs
    // A renderer has one worker slot, so the new job has to wait while the stale one occupies it.
    EXPECT_NE (r.turn.job, r.workerJob);

    // The gate stays open from here on, so the second job's items pass it without another release.
    gate.release();
    waitForWorker (r);
    EXPECT_TRUE (r.stepTurn());            // joins and releases the stale job
    EXPECT_TRUE (first.expired());
    EXPECT_EQ (r.workerJob, nullptr);
    EXPECT_FALSE (r.stepTurn());           // starts the turn's own worker
    EXPECT_EQ (r.workerJob, r.turn.job);

    prepareUntilReady (r, second);
    r.render (second);
    EXPECT_TRUE (r.turn.applied);
    EXPECT_EQ (pixelsBeyond (r.faceImage, wholeRedraw (second, 2), nullptr), 0);
}

TEST_F (FaceTurnsTest, CancelLeavesARunningWorkerAndJoinsAFinishedOne)
{
    DecodeGate gate;
    holdDecodesAt (gate);
    FaceRenderer r;
    r.render (lifted (4));
    r.prepareTurn (turnTarget(), 0.0);
    gate.awaitWorker();

    // If the cancel waited for the worker, the test would hang here, as the gate opens only
    // further down. The job stays in workerJob so that the thread can be joined later.
    r.cancelTurn();  // returns while the worker is held
    EXPECT_FALSE (r.turn.active);
    EXPECT_TRUE (r.worker.joinable());
    ASSERT_NE (r.workerJob, nullptr);

    gate.release();
    waitForWorker (r);
    r.cancelTurn();
    EXPECT_FALSE (r.worker.joinable());
    EXPECT_EQ (r.workerJob, nullptr);
}

TEST_F (FaceTurnsTest, DestroyingTheRendererJoinsItsWorker)
{
    DecodeGate gate;
    std::atomic<int> decoded { 0 };
    // Counted after the gate, so the total covers the decodes that finish once it is released. The
    // counter is atomic because the worker writes it.
    detail::turnHooks().beforeDecode = [&] (const FaceTurnJob::Item&) { gate.wait(); ++decoded; };

    auto r = std::make_unique<FaceRenderer>();
    r->render (lifted (4));
    r->prepareTurn (turnTarget(), 0.0);
    gate.awaitWorker();
    const std::weak_ptr<FaceTurnJob> job = r->workerJob;
    const auto items = static_cast<int> (job.lock()->items.size());

    // The reset blocks in the join until the gate opens, so another thread has to open it. The
    // result is the same whichever of the two runs first.
    std::thread opener ([&gate] { gate.release(); });
    r.reset();
    opener.join();
    EXPECT_TRUE (job.expired());
    // The destructor waits for the whole job, not just for the item in hand.
    EXPECT_EQ (decoded.load(), items);
}

TEST_F (FaceTurnsTest, AResolutionSwitchRestartsTheTurn)
{
    FaceRenderer r;
    r.render (lifted (5));
    const auto target = turnTarget();
    prepareUntilReady (r, target);

    // What was prepared is at full size, so the switch has to drop the turn, its image and the
    // other face's layers together.
    r.setHalfResolution (1);
    EXPECT_FALSE (r.turn.active);
    EXPECT_FALSE (r.turn.nextImage.isValid());
    EXPECT_EQ (r.otherFace, -1);

    // Nothing drawn at half resolution yet: no turn.
    r.prepareTurn (target, 3.0);
    EXPECT_FALSE (r.turn.active);

    r.render (lifted (5));
    prepareUntilReady (r, target);
    EXPECT_TRUE (r.turn.half);
    EXPECT_EQ (r.turn.nextImage.getWidth(), 1280);
    r.render (target);
    EXPECT_TRUE (r.turn.applied);
    EXPECT_EQ (pixelsBeyond (r.faceImage, wholeRedraw (target, 1), nullptr), 0);
}

TEST_F (FaceTurnsTest, AFullResolutionTurnIsNeverAdoptedAtHalf)
{
    FaceRenderer r;
    r.render (lifted (5));
    const auto target = turnTarget();
    prepareUntilReady (r, target);

    // The flag and the caches switched under a ready turn, as setHalfResolution would but for
    // its cancel: the full-size image must not be taken.
    r.halfResolution = true;
    // Emptying the caches by hand keeps full-size layers out of the half-size redraw, which leaves
    // the turn's own image as the thing under test.
    r.sharedImages.clear();
    r.currentImages.clear();
    r.clearOtherFace();
    r.glowCache = GlowCache {};
    r.faceImage = juce::Image (juce::Image::ARGB, 1280, 720, true);
    r.render (target);
    // The turn is passed over, and the ordinary redraw still has to give the right picture.
    EXPECT_FALSE (r.turn.applied);
    EXPECT_EQ (r.faceImage.getWidth(), 1280);
    EXPECT_EQ (pixelsBeyond (r.faceImage, wholeRedraw (target, 1), nullptr), 0);
}

TEST_F (FaceTurnsTest, ATransformerSwapCancelsTheTurn)
{
    FaceRenderer r;
    r.render (lifted (5));
    auto target = turnTarget();
    prepareUntilReady (r, target);
    ASSERT_FALSE (r.otherImages.empty());
    ASSERT_FALSE (r.turnSilhouettes.empty());

    // Frame 0 starts a supply swap, where -1 means none. prepareTurn itself then cancels and frees
    // the turn's layers and silhouettes; the caller needs no cancelTurn.
    target.supplyLiftFrame = 0;
    r.prepareTurn (target, 3.0);
    EXPECT_FALSE (r.turn.active);
    EXPECT_TRUE (r.otherImages.empty());
    EXPECT_EQ (r.otherFace, -1);
    EXPECT_TRUE (r.turnSilhouettes.empty());
    EXPECT_EQ (r.turnSilhouetteFace, -1);
}

TEST_F (FaceTurnsTest, ATurnWithEverythingCachedComposesNext)
{
    FaceRenderer r;
    r.render (lifted (5));
    const auto target = turnTarget();
    prepareUntilReady (r, target);

    // Forget the turn but keep what it decoded: the same turn again gathers nothing.
    r.turn = FaceRenderer::Turn {};
    r.prepareTurn (target, 0.0);
    ASSERT_TRUE (r.turn.active);
    ASSERT_NE (r.turn.job, nullptr);
    // An empty job still goes through the same slot and done flag, so a full cache needs no path
    // of its own. It costs one step to finish.
    EXPECT_TRUE (r.turn.job->items.empty());
    waitForWorker (r);
    EXPECT_TRUE (r.stepTurn());  // the empty job's end
    EXPECT_TRUE (r.stepTurn());  // the next image
    EXPECT_TRUE (r.stepTurn());  // the first band
    EXPECT_EQ (r.turn.rowsComposed, 128);
}

TEST_F (FaceTurnsTest, PrefetchGathersOnceAFaceAndDecodesTheNextLift)
{
    FaceRenderer r;
    FaceState shown;
    r.render (shown);
    showMask (r, shown);
    ASSERT_EQ (r.currentImages.count ("lift_f00.webp"), 0u);

    // The first call gathers the layers and starts the worker; a later call, once the job is done,
    // moves the results into the caches. Hence the pairs of calls with a wait between them further
    // down.
    r.prefetchAnimation (shown);
    ASSERT_NE (r.prefetchJob, nullptr);
    EXPECT_EQ (r.workerJob, r.prefetchJob);
    const std::weak_ptr<FaceTurnJob> job = r.prefetchJob;
    waitForWorker (r);
    // Later ticks find the same key and must start nothing, even though cancelTurn runs before
    // each of them.
    for (int tick = 0; tick < 5; ++tick)
    {
        r.cancelTurn();
        r.prefetchAnimation (shown);
        EXPECT_EQ (r.prefetchJob, nullptr);
        EXPECT_EQ (r.workerJob, nullptr);
    }
    EXPECT_TRUE (job.expired());
    EXPECT_FALSE (r.worker.joinable());
    EXPECT_GT (r.currentImages.count ("lift_f00.webp"), 0u);
    EXPECT_GT (r.silhouettes.count ("sil_lift.webp"), 0u);

    // The next lift's frame 0 draws from the caches: no new entries.
    const auto cached = r.currentImages.size();
    // Equal counts after the draw show that the layers it asked for were already there.
    const auto silhouettes = r.silhouettes.size();
    r.render (lifted (0));
    showMask (r, lifted (0));
    EXPECT_EQ (r.currentImages.size(), cached);
    EXPECT_EQ (r.silhouettes.size(), silhouettes);
    r.render (shown);

    // Another size, another face or another resolution gathers again.
    auto resized = shown;
    resized.ironSize = 0;
    r.prefetchAnimation (resized);
    EXPECT_NE (r.prefetchJob, nullptr);
    waitForWorker (r);
    r.prefetchAnimation (resized);
    EXPECT_EQ (r.prefetchJob, nullptr);

    r.setHalfResolution (1);
    r.render (resized);
    r.prefetchAnimation (resized);
    EXPECT_NE (r.prefetchJob, nullptr);
    // Element 3 of the key carries the half-resolution flag and element 0 the face, which for tube
    // 2 below is 2 x 2 + 0 = 4.
    EXPECT_EQ (r.prefetchKey[3], 1);
    waitForWorker (r);
    r.prefetchAnimation (resized);

    auto otherFace = resized;
    otherFace.tube = 2;
    r.render (otherFace);
    r.prefetchAnimation (otherFace);
    EXPECT_NE (r.prefetchJob, nullptr);
    EXPECT_EQ (r.prefetchKey[0], 4);
    waitForWorker (r);
    r.prefetchAnimation (otherFace);
    EXPECT_GT (r.currentImages.count ("lift_f00.webp"), 0u);

    // Nothing while a lift runs or a turn is active.
    r.prefetchAnimation (lifted (0));
    EXPECT_EQ (r.prefetchJob, nullptr);
}

TEST_F (FaceTurnsTest, AnItemThatThrowsIsNullAndTheRestDecode)
{
    auto job = std::make_shared<FaceTurnJob>();
    for (const char* name : { "cold.webp", "heat_full_l.webp", "blue_l.webp" })
    {
        FaceTurnJob::Item item;
        item.name = name;
        item.faceId = 2;
        ASSERT_TRUE (loadFaceFile (3, name, item.bytes));
        job->items.push_back (std::move (item));
    }
    detail::turnHooks().beforeDecode = [] (const FaceTurnJob::Item& item)
    {
        if (item.name == "cold.webp")
            throw std::bad_alloc();
        if (item.name == "heat_full_l.webp")
            throw std::runtime_error ("decode");
    };
    // Runs on a bare thread, where an exception leaving runTurnJob would end the program through
    // std::terminate. The two throws cover bad_alloc and another standard exception type.
    std::thread worker (&FaceRenderer::runTurnJob, job);
    worker.join();
    // The flag has to be set even when items fail, or a caller polling it would wait for ever.
    EXPECT_TRUE (job->done.load (std::memory_order_acquire));
    EXPECT_FALSE (job->items[0].image.isValid());
    EXPECT_FALSE (job->items[1].image.isValid());
    EXPECT_TRUE (job->items[2].image.isValid());

    // Through a turn: the null item is not cached, and the layer loads on demand.
    FaceRenderer r;
    // The throwing hook is still set, so any item of those two names in this turn fails as well.
    r.render (lifted (4));
    const auto target = turnTarget();
    prepareUntilReady (r, target);
    r.render (target);
    EXPECT_TRUE (r.turn.applied);
    EXPECT_EQ (pixelsBeyond (r.faceImage, wholeRedraw (target, 2), nullptr), 0);
}

TEST_F (FaceTurnsTest, ARefusedThreadStillCompletesTheTurn)
{
    int refused = 0;
    // Throws the type that std::thread's constructor throws when the system cannot start a thread.
    detail::turnHooks().beforeThreadStart = [&refused]
    {
        ++refused;
        throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
    };
    FaceRenderer r;
    r.render (lifted (4));
    const auto target = turnTarget();
    r.prepareTurn (target, 0.0);
    EXPECT_EQ (refused, 1);
    // No thread exists, yet workerJob is set and already done, because the decode ran on the
    // calling thread. Code that takes the job over has to check joinable() first, as joining an
    // empty std::thread throws.
    EXPECT_FALSE (r.worker.joinable());
    ASSERT_NE (r.workerJob, nullptr);
    EXPECT_TRUE (r.workerJob->done.load());

    prepareUntilReady (r, target);
    r.render (target);
    EXPECT_TRUE (r.turn.applied);
    EXPECT_EQ (pixelsBeyond (r.faceImage, wholeRedraw (target, 2), nullptr), 0);

    // A prefetch decodes at once as well, and its images arrive.
    FaceState shown = target;
    // Frame -1 ends the lift, since nothing is prefetched during one, and iron size 0 selects the
    // S layer checked at the end.
    shown.liftFrame = -1;
    shown.ironSize = 0;
    r.render (shown);
    showMask (r, shown);
    r.cancelTurn();
    r.prefetchAnimation (shown);
    // The whole turn above asked for a thread just once; the second refusal comes from this
    // prefetch.
    EXPECT_EQ (refused, 2);
    r.prefetchAnimation (shown);
    EXPECT_EQ (r.workerJob, nullptr);
    EXPECT_GT (r.currentImages.count ("liftsize_iron_S.webp"), 0u);
}

} // namespace
