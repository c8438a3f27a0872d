#include "core/time/scheduler.h"

#include <algorithm>
#include <span>

#include "core/time/costs.h"
#include "core/machine.h"
#include "platform/observer.h"
#include "platform/picture.h"
#include "platform/recording.h"

namespace platform {

namespace {

// Beyond this many rectangles missed by refused frames, the next frame goes whole.
constexpr std::size_t kMaxMissed = 64;

bool inside(const FrameRect& r, const FrameRect& in) {
  return r.x >= in.x && r.y >= in.y && r.x + r.w <= in.x + in.w && r.y + r.h <= in.y + in.h;
}

// Adds what changed to what the refused frames missed, on the frame as it is
// now (a mode switch may have made it smaller): a rectangle already held adds
// nothing.
void add_missed(std::vector<FrameRect>& missed, std::span<const FrameRect> changed,
                const FrameRect& all) {
  for (FrameRect& r : missed) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    r = {x0, y0, std::max(0, std::min(r.x + r.w, all.w) - x0),
         std::max(0, std::min(r.y + r.h, all.h) - y0)};
  }
  std::erase_if(missed, [](const FrameRect& r) { return r.w == 0 || r.h == 0; });
  for (const FrameRect& r : changed)
    if (std::none_of(missed.begin(), missed.end(), [&](const FrameRect& m) { return inside(r, m); }))
      missed.push_back(r);
}

}  // namespace

Scheduler::Scheduler(Machine& m, Host& host, const Run& how)
    : m_(m),
      host_(host),
      deadline_(host.now_ns()),
      origin_(deadline_),
      recorder_(how.recorder),
      replayer_(how.replayer) {
  // The first look comes a look period into the run, as every later one: a
  // program that opens its screen at once shows that first.
  next_look_ = deadline_ + cost::kLookPeriod;
  last_sleep_ = deadline_;
  replay_due_ = deadline_;
  if (recorder_ != nullptr && replayer_ == nullptr) recorder_->begin(host);
  if (replayer_ != nullptr) recorder_ = nullptr;
}

void Scheduler::charge(std::int64_t ns) {
  ++calls_;
  if (replayer_ != nullptr) return replay_charge(ns, false);
  polling_ = false;
  advance(ns);
}

void Scheduler::charge_poll(std::int64_t ns) {
  ++calls_;
  if (replayer_ != nullptr) return replay_charge(ns, true);
  const InputState now = input_state();
  if (!polling_ || !(now == polled_)) {
    polling_ = true;
    polled_ = now;
    polled_ns_ = 0;
  } else if (polled_ns_ >= cost::kIdleRun) {
    Observer* const o = m_.observer;
    // An observer may act before the wait, and what it does is the answer.
    if ((o == nullptr || o->on_input_wait(m_)) && input_state() == polled_) {
      wait_for_input(host_.now_ns() + cost::kInputWaitBound);
      // The wait is lateness like any other: the clock moves up to real time.
      const std::int64_t moved = std::max<std::int64_t>(0, host_.now_ns() - deadline_);
      deadline_ += moved;
      if (recorder_ != nullptr) recorder_->event(calls_, record::Kind::waited, moved);
      if (o != nullptr) o->on_resume(m_);
    }
  }
  polled_ns_ += ns;
  advance(ns);
}

Scheduler::InputState Scheduler::input_state() const {
  return {m_.mouse.buttons(), m_.mouse.x(), m_.mouse.y(), m_.keys.pressed()};
}

void Scheduler::advance(std::int64_t ns) {
  deadline_ += ns;
  const std::int64_t real = host_.now_ns();
  if (real - deadline_ > cost::kGiveUpLate + host_.sleep_lateness_ns + drawn_out_) {
    if (recorder_ != nullptr) recorder_->event(calls_, record::Kind::late, real - deadline_);
    deadline_ = real;
  }
  if (deadline_ - real > cost::kSleepAhead) {
    Observer* const o = m_.observer;
    if (o != nullptr) o->on_clock_wait(m_);
    wait_until(deadline_);
    if (o != nullptr) o->on_resume(m_);
  } else {
    poll(real);
  }
}

void Scheduler::sleep(std::int64_t earliest, std::int64_t latest) {
  // A host whose sleep no input ends is woken at each look to take its input.
  if (!host_.input_wakes && latest > next_look_) {
    latest = std::max(next_look_, host_.now_ns());
    earliest = std::min(earliest, latest);
  }
  // The layers' frames come within the sleep, with no look at the input: the
  // looks keep their times, and the program's input its calls.
  while (m_.layers.active()) {
    const std::int64_t at = layers_wake(host_.now_ns());
    if (at >= latest) break;
    if (at >= earliest) {
      latest = at;
      break;
    }
    if (host_.sleep_until(at, at) == Wake::input) {
      woken_ = true;
      last_sleep_ = host_.now_ns();
      return;
    }
    offer_layers(host_.now_ns());
  }
  woken_ = host_.sleep_until(earliest, latest) == Wake::input;
  last_sleep_ = host_.now_ns();
}

void Scheduler::wait_until(std::int64_t deadline) {
  // A host that pays for each wake-up sleeps to its next look: the wait then
  // ends at the first look at or after its deadline, and the lateness, under
  // one look period, is absorbed by the next deadline. Every host's sleep ends
  // at once for input, so a wait that passes looks needs none of them: it
  // sleeps through to that last look, or to the first look a game controller
  // needs, or to a pending frame. A changed picture is offered as the wait
  // begins, without looking for input again (the last look or wake-up took
  // it). While the picture moves (a frame went less than a frame period ago),
  // a wait that would end before the next frame is drawn out to it, and the
  // clock absorbs that lateness, under a frame, too. A pause then costs one
  // wake-up, however long it is, and a moving picture one a frame.
  drawn_out_ = 0;
  for (;;) {
    const std::int64_t now = host_.now_ns();
    if (now >= next_look_ || woken_) {
      look(now);
    } else if (m_.dirty() && deadline > next_look_) {
      offer_frame(now);
    } else {
      offer_layers(now);
    }
    if (now >= deadline) return;
    std::int64_t until = next_look_;
    const std::int64_t due = std::min(deadline, m_.pads.next_due());
    if (until < due)
      until += (due - until + cost::kLookPeriod - 1) / cost::kLookPeriod * cost::kLookPeriod;
    if (frame_pending() && next_frame_ < until) {
      until = std::max(next_frame_, now);
    } else if (now < next_frame_ && until < next_frame_) {
      // The picture moves: the frames are the wake-ups, and what the program
      // draws for the next frame is drawn at it.
      until = next_frame_;
      drawn_out_ = std::max<std::int64_t>(0, until - deadline);
    }
    sleep(std::min(deadline, until), until);
  }
}

void Scheduler::wait_for_input(std::int64_t bound) {
  input_arrived_ = false;
  for (;;) {
    const std::int64_t now = host_.now_ns();
    look(now);
    if (input_arrived_ || now >= bound) return;
    std::int64_t until = frame_pending() ? std::min(bound, next_frame_) : bound;
    // A stick out of its dead zone or a held direction needs its looks.
    until = std::min(until, m_.pads.next_due());
    sleep(until, until);
  }
}

void Scheduler::poll(std::int64_t real) {
  if (real >= next_look_ || woken_) look(real);
  // A program running late still lets the host have the thread now and then
  // (the page paints and takes its events only then).
  if (real - last_sleep_ >= cost::kYieldPeriod) sleep(real, real);
}

void Scheduler::look(std::int64_t now) {
  next_look_ = now + cost::kLookPeriod;
  if (woken_) refused_ = false;  // the host woke: it may take the frame now
  woken_ = false;
  if (m_.mouse.settle()) {  // a release held back comes now
    input_arrived_ = true;
    if (recorder_ != nullptr) recorder_->event(calls_, record::Kind::settle);
  }
  host_.take_input(m_);
  m_.pads.tick(m_, now);
  offer_frame(now);
}

void Scheduler::offer_frame(std::int64_t now) {
  if (m_.take_dirty()) frame_due_ = true;
  if (!frame_due_ && !owed()) return offer_layers(now);
  if (refused_ || !host_.takes_frames) return;
  if (now >= next_frame_) {
    present(now, false);
  } else {
    next_look_ = std::min(next_look_, next_frame_);
  }
}

void Scheduler::present(std::int64_t now, bool last) {
  // Composed now, from what the machine shows at this moment.
  const bool composed = frame_due_ || kept_.frame().rgb.empty();
  if (composed) update(m_, kept_);
  const Frame& f = kept_.frame();
  const FrameRect all{0, 0, f.width, f.height};
  // A frame the host refused is not lost to the next one: what changed in
  // each is offered with what changed since, so that a host which takes
  // fewer frames than the program draws still draws only what changed.
  if (composed && !missed_.empty()) add_missed(missed_, kept_.changed(), all);
  if (missed_.size() > kMaxMissed) whole_ = true;
  const std::span<const FrameRect> changed =
      whole_               ? std::span<const FrameRect>(&all, 1)
      : missed_.empty() ? std::span<const FrameRect>(kept_.changed())
                        : std::span<const FrameRect>(missed_);
  frame_due_ = false;
  const bool taken = hand_over(changed, last, now);
  if (composed && recorder_ != nullptr) recorder_->frame(calls_, since_start(), kept_, !taken);
  if (!taken) {
    refused_ = true;
    if (whole_) {
      missed_.clear();
    } else if (missed_.empty()) {
      add_missed(missed_, changed, all);
      // A refused frame that changed nothing is still owed.
      if (missed_.empty()) whole_ = true;
    }
    return;
  }
  missed_.clear();
  whole_ = refused_ = false;
  next_frame_ = now + host_.frame_period_ns;
  if (m_.observer != nullptr) m_.observer->on_frame(m_, now, f);
}

bool Scheduler::hand_over(std::span<const FrameRect> changed, bool last, std::int64_t now) {
  Layers& layers = m_.layers;
  Frame& f = kept_.under_layers();
  const bool laid = layers.active();
  if (laid) {
    layers.place(m_, now);
    changed = layers.lay(m_, f, changed);
  }
  const bool taken = host_.present(m_, {f, changed, m_.monitor(), picture::text_shown(m_), last});
  if (laid) layers.lift(f, taken);
  if (taken) next_layers_ = now + host_.frame_period_ns;
  return taken;
}

void Scheduler::offer_layers(std::int64_t now, bool last) {
  // A program's frame owed is presented with the layers as it comes; before
  // the program's first there is nothing for them to lie over.
  if (!m_.layers.active() || refused_ || !host_.takes_frames || owed() ||
      kept_.frame().rgb.empty() || now < std::max(next_frame_, next_layers_) ||
      !m_.layers.place(m_, now))
    return;
  if (!hand_over({}, last, now)) {
    refused_ = whole_ = true;
    return;
  }
  if (m_.observer != nullptr) m_.observer->on_frame(m_, now, kept_.frame());
}

std::int64_t Scheduler::layers_wake(std::int64_t now) const {
  if (!m_.layers.active() || refused_ || !host_.takes_frames) return Layers::kNever;
  // offer_layers has just had them placed for now: the next frame comes a
  // period on at the soonest.
  const std::int64_t due = std::max(next_frame_, next_layers_);
  return m_.layers.next_change(due > now ? due : now + host_.frame_period_ns);
}

void Scheduler::interrupted() { host_.take_input(m_); }

void Scheduler::finish(int code) {
  // The end is a moment of its own, after the program's last call.
  ++calls_;
  if (replayer_ != nullptr) return replay_finish(code);
  if (m_.take_dirty()) frame_due_ = true;
  if (host_.takes_frames && (frame_due_ || owed() || picture::text_shown(m_)))
    present(host_.now_ns(), true);
  if (recorder_ != nullptr) recorder_->end(calls_, since_start(), code);
  if (m_.observer != nullptr) m_.observer->on_exit(m_, code);
  if (host_.settings.keep_text_screen && !ended_by_host_ && picture::text_shown(m_))
    keep_text_screen();
}

void Scheduler::keep_text_screen() {
  // Input from before the end was meant for the program, not as an answer to
  // the text it leaves; a close request still counts.
  catch_exit([this] {
    host_.take_input(m_);
    while (m_.keys.pressed()) (void)m_.keys.read();
    const unsigned presses = m_.mouse.presses();
    const std::int64_t end = host_.now_ns() + cost::kKeepTextScreen;
    for (;;) {
      const std::int64_t now = host_.now_ns();
      if (owed()) {
        present(now, true);
      } else {
        offer_layers(now, true);
      }
      if (now >= end) return;
      const std::int64_t until = std::min(end, layers_wake(now));
      host_.sleep_until(until, until);
      host_.take_input(m_);
      if (m_.keys.pressed() || m_.mouse.presses() != presses) return;
    }
  });
}

}  // namespace platform
