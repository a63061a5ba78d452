// Qt window system on Wayland: presentation feedback and the outputs, on a
// connection view of our own. Qt's wl_display is shared, but every object
// made here lives on our own event queue, which only we dispatch; Qt reads
// the socket and sorts our events into it. Nothing of Qt's queue is touched.
#include <wayland-client.h>

#include <QGuiApplication>
#include <QWindow>
#include <ctime>
#include <qpa/qplatformnativeinterface.h>

#include "platform/flip_timing.h"
#include "platform/qt/present_feedback.h"
#include "platform/timing.h"
#include "presentation-time-client-protocol.h"

using namespace s3d;

namespace {

// Bound once per wl_output global. Its address is the listener's data, so it lives on the heap,
// and the list holds pointers: growing the list must not move it.
struct Output {
  wl_output* proxy = nullptr;
  WaylandOutput seen;
};

// One per process, filled by connect() and then by the listeners while our queue is dispatched.
struct Connection {
  // Set at the first attempt, whatever its result, so a failure is remembered and not tried again.
  bool looked = false;
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  wp_presentation* presentation = nullptr;
  clockid_t clock = CLOCK_MONOTONIC;
  bool clockKnown = false;
  std::vector<Output*> outputs;
  int owed = 0;  // feedback asked and not yet answered
  bool sourceSaid = false;
  FeedbackWatch watch;
} wl;

void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t) {}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  // An output may announce several modes; only the one in use is kept.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* o = static_cast<Output*>(data);
  o->seen.modeWidth = width;
  o->seen.modeHeight = height;
}
void outputDone(void*, wl_output*) {}
void outputScale(void* data, wl_output*, int32_t factor) { static_cast<Output*>(data)->seen.scale = factor; }
void outputName(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->seen.name = name; }
void outputDescription(void*, wl_output*, const char*) {}
// The entries stand in the protocol's event order, since libwayland picks them by event number. It
// aborts on an event whose entry is null, so events of no interest still get an empty function.
const wl_output_listener outputListener = {outputGeometry, outputMode, outputDone, outputScale, outputName,
                                           outputDescription};

// Until this event has come the clock is unknown, and presented() then passes the clock as not
// monotonic, which leaves the answer's ticks at 0.
void clockId(void*, wp_presentation*, uint32_t id) {
  wl.clock = static_cast<clockid_t>(id);
  wl.clockKnown = true;
}
const wp_presentation_listener presentationListener = {clockId};

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  const std::string_view what(interface);
  if (what == wp_presentation_interface.name && !wl.presentation) {
    wl.presentation = static_cast<wp_presentation*>(wl_registry_bind(registry, name, &wp_presentation_interface, 1));
    wp_presentation_add_listener(wl.presentation, &presentationListener, nullptr);
  } else if (what == wl_output_interface.name) {
    auto* o = new Output;
    // Binds at 4 or above as 4, at 2 or 3 as 2, and at 1 as 1. Asking for more than the compositor
    // offers would be a protocol error.
    const uint32_t v = version < 4 ? (version < 2 ? version : 2) : 4;  // scale from 2, name from 4
    o->proxy = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, v));
    wl_output_add_listener(o->proxy, &outputListener, o);
    wl.outputs.push_back(o);
  }
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {global, globalRemove};

// Makes the queue and registry on Qt's display at the first call; later calls only report whether
// that display was found. The first call blocks for two round trips.
bool connect() {
  if (wl.looked) return wl.display != nullptr;
  wl.looked = true;
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return false;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
  if (!display) return false;
  wl.display = display;
  wl.queue = wl_display_create_queue(display);
  // A new object inherits the queue of the proxy that creates it. The wrapper carries our queue to
  // the registry, and through it to all that is bound from it, while the display itself stays on
  // Qt's queue. Setting the queue after creating the registry could let early events land in Qt's.
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), wl.queue);
  wl.registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(wl.registry, &registryListener, nullptr);
  // The globals, then what the bound objects say at once (scale, mode, clock).
  wl_display_roundtrip_queue(display, wl.queue);
  wl_display_roundtrip_queue(display, wl.queue);
  return true;
}

// Passes one answer through the counter check and on to the flip recorder. A period of 0 means
// unknown and is not noted; 16666667 ns is noted as 0.016666667 s.
void hand(const FeedbackAnswer& answer) {
  double period = 0;
  bool fromCounter = false;
  const DisplayStatistics s = judgeFeedback(wl.watch, answer, &period, &fromCounter);
  noteDisplayStatistics(s);
  if (period > 0) noteRefreshPeriod(period, fromCounter ? RefreshSource::Counter : RefreshSource::System);
}

// Remembers which flip a request was for, since the answer comes later, when the current flip
// number may have moved on. Allocated for each request and freed in answered().
struct Asked {
  std::uint64_t flip = 0;
};

void syncOutput(void*, struct wp_presentation_feedback*, wl_output*) {}
// The common end of both answers. Each request gets just one, presented or discarded, so its
// record and proxy are released here and owed drops by one, which lets the final wait end.
void answered(void* data, struct wp_presentation_feedback* feedback, const FeedbackAnswer& answer) {
  hand(answer);
  delete static_cast<Asked*>(data);
  wp_presentation_feedback_destroy(feedback);
  --wl.owed;
}
void presented(void* data, struct wp_presentation_feedback* feedback, uint32_t secondsHigh, uint32_t secondsLow,
               uint32_t nanoseconds, uint32_t refresh, uint32_t sequenceHigh, uint32_t sequenceLow, uint32_t flags) {
  // Only the monotonic clock is the one the core's clock reads.
  const FeedbackClock clock{wl.clockKnown && wl.clock == CLOCK_MONOTONIC, clockFrequency(), clockNow()};
  const PresentedWords words{secondsHigh, secondsLow, nanoseconds, refresh, sequenceHigh, sequenceLow, flags};
  answered(data, feedback, presentedAnswer(static_cast<Asked*>(data)->flip, words, clock));
}
void discarded(void* data, struct wp_presentation_feedback* feedback) {
  answered(data, feedback, discardedAnswer(static_cast<Asked*>(data)->flip));
}
const wp_presentation_feedback_listener feedbackListener = {syncOutput, presented, discarded};

}  // namespace

void qtAskPresentFeedback(QWindow* window) {
  if (!window || !flipRecording() || currentFlipNumber() == 0 || !connect() || !wl.presentation) return;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
  if (!surface) return;
  if (!wl.sourceSaid) {
    noteFeedbackSource("presentation feedback");
    wl.sourceSaid = true;
  }
  struct wp_presentation_feedback* feedback = wp_presentation_feedback(wl.presentation, surface);
  wp_presentation_feedback_add_listener(feedback, &feedbackListener, new Asked{currentFlipNumber()});
  ++wl.owed;
}

// The plain call runs only what is already sorted into our queue and never blocks; an answer still
// on its way is taken by a later call.
void qtCollectPresentFeedback(bool finish) {
  if (!wl.display || !wl.presentation) return;
  wl_display_dispatch_queue_pending(wl.display, wl.queue);
  if (!finish) return;
  // The last flips are answered a refresh or two after their commit.
  const std::int64_t frequency = clockFrequency(), deadline = clockNow() + frequency / 4;
  while (wl.owed > 0 && clockNow() < deadline) {
    // A round trip shows only that the compositor has handled our requests; feedback may still
    // wait for a refresh. Hence the 5 ms pause between tries, about 50 at most in the quarter
    // second. A negative result means the connection failed, so waiting on is pointless.
    if (wl_display_roundtrip_queue(wl.display, wl.queue) < 0) break;
    if (wl.owed > 0) {
      const timespec pause{0, 5000000};
      nanosleep(&pause, nullptr);
    }
  }
}

std::vector<WaylandOutput> qtWaylandOutputs() {
  std::vector<WaylandOutput> seen;
  if (!connect()) return seen;
  // Takes in scale or mode changes that have arrived since the last call, before the copies are
  // made.
  wl_display_dispatch_queue_pending(wl.display, wl.queue);
  for (const Output* o : wl.outputs) seen.push_back(o->seen);
  return seen;
}
