// The scheduler in a replay (core/time/scheduler.h): each call takes its
// recorded events in place of the host's input and real time (the input, the
// clock's moves, the frames composed), and the host's clock keeps pace with
// emulated time as a live run's does, but for waits for input, which show
// for a few seconds at most. A host that runs late is not caught up
// with; the headless host's clock jumps, so it replays at full speed. The
// host's own input is only looked at for the end of the replay. What each
// event is to the replay is its kind's row (record/kinds.h).
#include <algorithm>

#include "core/input/host_input.h"
#include "core/machine.h"
#include "core/record/kinds.h"
#include "core/time/costs.h"
#include "core/time/scheduler.h"
#include "platform/observer.h"
#include "platform/picture.h"
#include "platform/program.h"
#include "platform/recording.h"

namespace platform {

void Scheduler::replay_charge(std::int64_t ns, bool poll) {
  if (replayer_->over(calls_, since_start())) {
    replayer_->stop();
    ended_by_host_ = true;
    exit_program(0);
  }
  // A wait for input came before the call's cost, at its beginning.
  if (poll) replay_events(true);
  replay_advance(ns, replayer_->skipping() ? 0 : ns);
  replay_events(false);
  replay_pace();
}

void Scheduler::replay_events(bool up_to_wait) {
  while (const record::Event* e = replayer_->next(calls_, since_start(), up_to_wait)) {
    switch (record::kinds::row(e->kind).role) {
      case record::kinds::Role::input:
        input::put(m_, *e);
        break;
      case record::kinds::Role::clock:
        // A long wait for input is shown shortened.
        replay_advance(
            e->a, e->kind == record::Kind::waited ? replayer_->shown_wait(since_start()) : e->a);
        break;
      case record::kinds::Role::picture:
        replay_frame();
        break;
      case record::kinds::Role::end:
        ended_by_host_ = true;
        exit_program(static_cast<int>(e->a));
      case record::kinds::Role::report:
        break;  // the program reports it (never handed out)
    }
    if (up_to_wait && e->kind == record::Kind::waited) return;
  }
}

void Scheduler::replay_advance(std::int64_t ns, std::int64_t shown_ns) {
  const bool sought = replayer_->seeking(since_start());
  deadline_ += ns;
  replay_shown_ += shown_ns;
  // Of a move that ends a seek, what comes after the moment sought is paced.
  const std::int64_t paced =
      sought ? std::min(shown_ns, std::max<std::int64_t>(0, since_start() - replayer_->sought()))
             : shown_ns;
  replay_due_ += paced * record::Replayer::kNormal / replayer_->quarters();
}

void Scheduler::replay_frame() {
  // Composed where the recorded run composed it, whatever this host takes.
  m_.take_dirty();
  update(m_, kept_);
  frame_due_ = false;
  replayer_->frame(since_start(), kept_);
  if (!host_.takes_frames) return;
  // On the way to a moment sought, the picture is given whole once there.
  if (replayer_->seeking(since_start())) {
    whole_ = true;
    return;
  }
  const Frame& f = kept_.frame();
  const FrameRect all{0, 0, f.width, f.height};
  whole_ = !hand_over(
      whole_ ? std::span<const FrameRect>(&all, 1) : std::span<const FrameRect>(kept_.changed()),
      false, host_.now_ns());
  if (!whole_ && m_.observer != nullptr) m_.observer->on_frame(m_, host_.now_ns(), f);
}

void Scheduler::replay_pace() {
  if (replayer_->seeking(since_start())) {
    // Full speed, the host's clock left where it is.
    const std::int64_t now = host_.now_ns();
    replay_due_ = now;
    if (now >= next_look_) replay_look(now);
    return;
  }
  if (replayer_->paused()) replay_hold();
  const std::int64_t real = host_.now_ns();
  if (real - replay_due_ > cost::kGiveUpLate + host_.sleep_lateness_ns) replay_due_ = real;
  if (replay_due_ - real <= cost::kSleepAhead) {
    if (real >= next_look_) replay_look(real);
    return;
  }
  Observer* const o = m_.observer;
  if (o != nullptr) o->on_clock_wait(m_);
  for (;;) {
    const std::int64_t now = host_.now_ns();
    if (now >= next_look_ || woken_) {
      replay_look(now);
    } else {
      offer_layers(now);
    }
    if (replayer_->paused()) replay_hold();
    if (now >= replay_due_) break;
    // As a live pause does, a wait passes its looks in one sleep, to the first
    // look at or after its end: input ends the sleep (and a host whose input
    // does not is woken at each look), so a move of the clock of a month costs
    // one wake-up, not one a look; a key of the replay's own (a pause, a
    // speed) moves the moment due.
    std::int64_t until = next_look_;
    if (until < replay_due_)
      until += (replay_due_ - until + cost::kLookPeriod - 1) / cost::kLookPeriod * cost::kLookPeriod;
    sleep(replay_due_, until);
  }
  if (o != nullptr) o->on_resume(m_);
}

void Scheduler::replay_hold() {
  // The picture and the replay's clock stand still; the host's input is
  // still looked at, for the key that goes on.
  Observer* const o = m_.observer;
  if (o != nullptr) o->on_clock_wait(m_);
  // What was still to wait before the pause is waited after it.
  const std::int64_t ahead = std::max<std::int64_t>(0, replay_due_ - host_.now_ns());
  while (replayer_->paused()) {
    const std::int64_t now = host_.now_ns();
    if (now >= next_look_ || woken_) {
      replay_look(now);
      continue;
    }
    sleep(next_look_, next_look_);
  }
  replay_due_ = host_.now_ns() + ahead;
  if (o != nullptr) o->on_resume(m_);
}

void Scheduler::replay_look(std::int64_t now) {
  next_look_ = now + cost::kLookPeriod;
  woken_ = false;
  host_.take_input(m_);
  if (replayer_->on_look) replayer_->on_look(replay_shown_);
  // A host that lost its picture is given it again, whole; as is one at the
  // end of a seek.
  if (whole_ && host_.takes_frames && !kept_.frame().rgb.empty() &&
      !replayer_->seeking(since_start())) {
    const Frame& f = kept_.frame();
    const FrameRect all{0, 0, f.width, f.height};
    whole_ = !hand_over(std::span<const FrameRect>(&all, 1), false, now);
    if (!whole_ && m_.observer != nullptr) m_.observer->on_frame(m_, now, f);
  } else if (!replayer_->seeking(since_start())) {
    offer_layers(now);
  }
}

void Scheduler::replay_finish(int code) {
  if (!replayer_->stopped()) {
    // The frames the recorded run composed at its end.
    catch_exit([this] { replay_events(false); });
  }
  replayer_->end(calls_, since_start(), code);
  if (m_.observer != nullptr) m_.observer->on_exit(m_, code);
}

void Scheduler::steer(std::uint8_t character) {
  if (replayer_ != nullptr) replayer_->steer(character);
}

void Scheduler::stop_replay() {
  replayer_->stop();
  ended_by_host_ = true;
  exit_program(0);
}

void Scheduler::series(int track, int laps, const std::vector<std::uint32_t>& times) {
  if (recorder_ != nullptr) recorder_->series(calls_, since_start(), track, laps, times);
  if (replayer_ != nullptr && replayer_->series(calls_, since_start(), track, laps, times)) {
    // The recording was cut here: the replay is over.
    ended_by_host_ = true;
    exit_program(0);
  }
}

}  // namespace platform
