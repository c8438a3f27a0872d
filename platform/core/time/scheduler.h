// The core's clock and loop, the same for every host: the emulated clock that
// service calls charge their costs to, and when the host looks for input,
// presents a frame and sleeps, and for how long.
//
// A call adds its cost to the clock's deadline. When the deadline runs more
// than a millisecond ahead of the host's clock the host sleeps until it; small
// lateness (a sleep's overshoot) is absorbed by the next deadline, so pauses
// never drift, and when the host runs far behind the deadline moves up to it,
// with no catch-up burst. The host's input is taken in every few milliseconds
// while the program runs, at the end of a pause, at the looks a game
// controller needs (a stick out of its dead zone, a held direction's repeat),
// and at once when a sleep ends for it (a host whose sleep no input ends is
// woken at every look instead); a changed picture is presented at most
// once per refresh. A program whose input calls keep giving the same answers,
// with nothing else between them, is waiting for the player: the host then
// sleeps until input arrives, or a bound, or the next look a controller needs.
//
// A recorder, when the run has one, is told every input and every decision
// of real time, at the call it fell in (record/recorder.cpp). A replay takes
// them from its recording instead, keeping pace with real time as the host's
// clock allows (record/replay_clock.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/video/composer.h"
#include "platform/host.h"
#include "platform/run.h"

namespace platform {

class Machine;

class Scheduler {
 public:
  Scheduler(Machine& m, Host& host, const Run& how);

  // Adds a cost to the clock.
  void charge(std::int64_t ns);
  // The cost of a call that asks for input: the pointer and its buttons, or
  // whether a key waits. The answer it then gives is the one of the moment
  // the host wakes.
  void charge_poll(std::int64_t ns);
  // Emulated time in nanoseconds, on the host's clock.
  std::int64_t now() const { return deadline_; }
  // The program's service calls so far, and emulated time since the start.
  std::uint64_t calls() const { return calls_; }
  std::int64_t since_start() const { return deadline_ - origin_; }
  // When the host shows the present moment: emulated time, but in a replay
  // when it is due on the host's clock, as its pace and steering have it.
  std::int64_t shown_now() const { return replayer_ != nullptr ? replay_due_ : deadline_; }
  // A replay's own time: emulated time since the start, less the waits for
  // input it skipped.
  std::int64_t replay_time() const { return replay_shown_; }
  // A key the player pressed in a replay, which may steer it.
  void steer(std::uint8_t character);
  // A replay: the host's input is not the program's.
  bool replaying() const { return replayer_ != nullptr; }
  // Who records the run's input, if anyone: none in a replay.
  record::Recorder* recorder() const { return recorder_; }
  // The player ends the replay.
  [[noreturn]] void stop_replay();
  // The program reports the end of a series (platform/series.h).
  void series(int track, int laps, const std::vector<std::uint32_t>& times);

  // From the input functions: input came in; the host lost its picture; the
  // host ends the program.
  void input_arrived() { input_arrived_ = true; }
  // The monitor switched its mode: the next charge looks, so that a window
  // opens with its first graphics picture at once.
  void mode_switched() { next_look_ = 0; }
  void picture_lost() { whole_ = true; }
  void ended_by_host() { ended_by_host_ = true; }
  // A system call was cut short by a signal: the host's input is taken in,
  // which ends the program when the signal asks for it; otherwise the caller
  // makes the call again.
  void interrupted();
  // The program has ended: its last picture is presented, and a text screen
  // it leaves stays shown where the host keeps it.
  void finish(int code);

 private:
  // What an input call can answer; the same state gives the same answers.
  struct InputState {
    unsigned buttons;
    int x, y;
    bool key;
    friend bool operator==(const InputState&, const InputState&) = default;
  };
  InputState input_state() const;
  void advance(std::int64_t ns);
  void wait_until(std::int64_t deadline);
  void wait_for_input(std::int64_t bound);
  void poll(std::int64_t real);
  void sleep(std::int64_t earliest, std::int64_t latest);
  // Takes in the host's input and presents a frame when one is due.
  void look(std::int64_t now);
  // Presents a frame when the picture changed and one is due; otherwise has
  // the next look come when it is due.
  void offer_frame(std::int64_t now);
  bool frame_pending() const {
    return (frame_due_ || owed()) && !refused_ && host_.takes_frames;
  }
  // A frame the host has not taken yet is to be offered again.
  bool owed() const { return whole_ || !missed_.empty(); }
  void present(std::int64_t now, bool last);
  // Every picture goes to the host through here: the kept frame with the
  // layers over it while the host presents it; true when the host took it.
  bool hand_over(std::span<const FrameRect> changed, bool last, std::int64_t now);
  // A frame for the layers alone, when they changed or a line of theirs
  // ended though the program drew nothing. It composes and records nothing,
  // and neither it nor the wake-ups for it move the program's frames or the
  // looks at the input: a run with layers records what it would without.
  void offer_layers(std::int64_t now, bool last = false);
  // When a sleep ends for the layers' next frame, if they have one coming.
  std::int64_t layers_wake(std::int64_t now) const;
  void keep_text_screen();
  // The replay's side (record/replay_clock.cpp).
  void replay_charge(std::int64_t ns, bool poll);
  void replay_events(bool up_to_wait);
  // Emulated time moves by ns, of which the replay shows shown_ns.
  void replay_advance(std::int64_t ns, std::int64_t shown_ns);
  void replay_hold();
  void replay_frame();
  void replay_pace();
  void replay_look(std::int64_t now);
  void replay_finish(int code);

  Machine& m_;
  Host& host_;
  std::int64_t deadline_;
  // The current run of input calls with unchanged answers, if any, and what
  // its calls have cost: the run is measured by its own calls, so a host
  // running late, whose clock the deadline then jumps up to, lengthens nothing.
  bool polling_ = false;
  InputState polled_{};
  std::int64_t polled_ns_ = 0;

  std::int64_t next_look_ = 0;   // the next look at the host's input
  std::int64_t next_frame_ = 0;  // the earliest time of the next frame
  std::int64_t next_layers_ = 0;  // the earliest of a frame for the layers alone
  std::int64_t last_sleep_ = 0;  // when the host last slept (or yielded)
  std::int64_t drawn_out_ = 0;   // how far the last wait ran past its deadline for a frame
  bool woken_ = false;           // the host's last sleep ended for input
  bool input_arrived_ = false;   // input came in since the wait for it began
  bool frame_due_ = false;       // the picture changed since the last frame
  bool whole_ = false;           // the next frame goes to the host whole
  bool refused_ = false;         // the host took no frame; offered again when it wakes
  // What changed in the frames the host refused: the next frame it takes
  // carries these with its own.
  std::vector<FrameRect> missed_;
  bool ended_by_host_ = false;
  KeptFrame kept_;

  std::uint64_t calls_ = 0;
  std::int64_t origin_;  // emulated time at the start
  record::Recorder* recorder_;
  record::Replayer* replayer_;
  std::int64_t replay_due_ = 0;    // when the host is to show the present moment, in a replay
  std::int64_t replay_shown_ = 0;  // replay_time()
};

}  // namespace platform
