#pragma once

namespace gstk
{

// Call after a request on JUCE's X connection outside JUCE's X event handler. Any request that
// waits for the server (a reply, a flush) reads the events already on the socket into Xlib's
// queue, and JUCE reads that queue only when the socket becomes readable, which for those events
// it no longer will: a button release would wait for the next event. When the queue holds events,
// one posted message runs JUCE's handler for the connection. Message thread only.
void handOverQueuedXEvents();

} // namespace gstk
