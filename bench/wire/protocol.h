// What the parent and the child that hosts a module say to each other:
// the packets on the wire, the requests, the memory they share and the
// limits the parent holds every answer to. Both sides build from this.
//
// Parent to child, on the child's standard input: one request a line; a
// batch of steps is its header line, then its lines.
//
// Child to parent, on the child's standard output, which nothing else in
// the child writes to: packets, each a head line and a body,
//   "GBR " TOKEN " " KIND " " LENGTH "\n"  then LENGTH bytes
// KIND is "event" (JSON), "data" (bytes belonging to the event before
// it), "shared" (the same, but the bytes are in the frame area and the
// body is their count in decimal), "reply" (the JSON answer to the
// request) or "end" (LENGTH 0, after the reply). TOKEN is random per
// child and given to it on its command line, so a packet that lacks it
// was not written by the bench.
//
// The shared area is a file both map: SharedHeader at its start, then the
// frame area. A pipe moves a large frame at a fraction of the speed. The
// child writes a frame there only once the parent has taken the last one.
// A check sends no frames: while one runs, the frame area holds the steps
// it has taken as scenario lines (steps_recorded bytes), so that they
// outlive a crash of the child.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/canvas.h"
#include "host/progress.h"

namespace bench::wire {

constexpr char PACKET_PREFIX[] = "GBR ";
// The token is the first line the parent writes, this many hex digits.
constexpr size_t TOKEN_LENGTH = 32;
constexpr char KIND_EVENT[] = "event";
constexpr char KIND_DATA[] = "data";
constexpr char KIND_SHARED[] = "shared";
constexpr char KIND_REPLY[] = "reply";
constexpr char KIND_END[] = "end";

// The requests, one word each; wire/replies.h has the reply to each.
// Any other line is a scenario step, as scenario.h has them (set, tick,
// named, click, update, ..., frame LABEL, expect ...); a frame step
// sends its frame.
//   open                  load and install the module
//   close                 kill and unload
//   steps {JSON}          a batch: the header {"count": N, "path": FILE,
//                         "frames": true|false}, then N lines
//                         "LINE<TAB>STEP"; one reply for all
//   draw                  the frame the host would draw now
//   state                 the gauge as the host holds it
//   calls                 the call log since the last "calls"
//   trace on|off          tag later replies with the trace (run --trace's
//                         lines: the install under line 0, the final
//                         kill under line "kill"); trace counted, only
//                         the lines a coverage counts, each call once
//   check NAME SEED STEPS one named check, the module loaded for it and
//                         unloaded after (not while it is open)
//   skip CHECK KIND N     the routine of kind KIND (a host::Routine) and
//                         number N hung during CHECK: later checks do not
//                         call it and fail with "not run: the module hung
//                         in the ROUTINE during the CHECK check"
//   quit                  end the child
constexpr char OPEN[] = "open";
constexpr char CLOSE[] = "close";
constexpr char STEPS[] = "steps";
constexpr char DRAW[] = "draw";
constexpr char STATE[] = "state";
constexpr char CALLS[] = "calls";
constexpr char TRACE[] = "trace";
constexpr char CHECK[] = "check";
constexpr char SKIP[] = "skip";
constexpr char QUIT[] = "quit";
// A batch's lines: "LINE<TAB>STEP".
constexpr char BATCH_SEPARATOR = '\t';

// What the parent takes from the child, at most.
constexpr size_t MAX_HEAD_LINE = 256;
constexpr long long MAX_PACKET_BYTES = 256ll << 20;
// A packet the parent parses as JSON, at most: parsed, it takes many
// times its size.
constexpr long long MAX_JSON_PACKET_BYTES = 64ll << 20;
// What one request's replies carry together, packets and frames (from the
// pipe and the frame area alike), at most; and the frames and events one
// request sends. Past either, the parent ends the child.
constexpr long long MAX_REPLY_BYTES = 1ll << 30;
constexpr size_t MAX_REPLY_FRAMES = 65536;
// A frame's side, at most: the largest canvas the host composes.
constexpr uint64_t MAX_FRAME_SIDE = host::MAX_CANVAS_SIDE;
// Frames up to this size go through the frame area, larger ones the pipe.
constexpr size_t FRAME_AREA_BYTES = size_t(16) << 20;

// The child's exit code when its end of a pipe fails under it: the module
// closed or overwrote the channel's handles (or the parent is gone).
constexpr uint32_t CHANNEL_BROKEN_EXIT = 0x0c4a77e1;
// The child's exit code when the bench's own memory ran out in it.
constexpr uint32_t OUT_OF_MEMORY_EXIT = 0x0c4a77e2;

// What the progress's step words say, as a kind: a step (or nothing), or
// how far a long run of updates or of clock steps is.
enum class StepWords : uint32_t { step, update_count, clock_count };

// At the start of the shared area. Every field is a 32-bit word or bytes,
// so a 32-bit child and a 64-bit parent see one layout.
struct SharedHeader {
  host::Progress progress;
  volatile uint32_t frames_written;  // frames the child has put in the frame area
  volatile uint32_t frames_taken;    // frames the parent has copied out of it
  // The code the child ends itself with, said first: a Linux parent sees
  // only the low byte of a wine process's exit code.
  volatile uint32_t exit_said;
  volatile uint32_t exit_code;
  // Bytes of step lines the last check wrote to the frame area, or
  // STEPS_OVERFLOWED (checks/hosted/step_record.h) once they no longer fit.
  volatile uint32_t steps_recorded;
  volatile uint32_t step_words;  // a StepWords: what progress.step says
};
static_assert(sizeof(SharedHeader) == sizeof(host::Progress) + 24, "one layout on both sides");
constexpr size_t FRAMES_AT = 4096;
static_assert(sizeof(SharedHeader) <= FRAMES_AT);
constexpr size_t SHARED_BYTES = FRAMES_AT + FRAME_AREA_BYTES;

// The step record's own marks, among its scenario lines: its length once
// the lines no longer fit; a line that is no step (the run took one a
// scenario cannot express, and the words after the mark say which); and
// the lines between the probe marks, the check's probing of the gauge,
// not a step of its run, which a replay tries first without.
constexpr uint32_t STEPS_OVERFLOWED = 0xffffffffu;
constexpr char STEPS_UNFIT[] = "#unfit ";
constexpr char STEPS_PROBE_BEGIN[] = "#probe";
constexpr char STEPS_PROBE_END[] = "#probed";

}  // namespace bench::wire
