#pragma once
// The run file: UTF-8 text, one record per line, '#' lines ignored.
//   rsneuron-run,1        the header of a run of the unchanged regular-spiking neuron
//   rsneuron-run,2        the header of a run of any other neuron, once, before any record
//   rsneuron-run,3        the header of a run kept on a lesson's page: as version 2, with
//   lesson,PAGE,TITLE     right after the header, the page (from 1) and the lesson's title (the
//                         rest of the line)
//   neuron,S,KEY,FORM     version 2: from step S on the neuron is of the preset KEY (rs, ib, ...)
//                         with the recovery FORM (linear, cubic or switching), followed by
//   parameter,NAME,X      one line for every parameter by name (C, k, vr, ...): its value X
//   pulse,... train,...   version 2: a protocol's segments (see segment_text.h); those right
//   ramp,... sine,...     after the start neuron's parameters are the run's protocol from step 1
//   noise,...
//   protocol,S            version 2: the protocol from step S (S >= 2) on is the segments on
//                         the next lines (none: no protocol from S on)
//   state,S,v,u           before step S the state is (v, u); a run begins with state,1
//   current,S,I           the current is I from step S on; a run gives its current at step 1
//   end,N                 the run has N steps (N >= 1); the last record
// Records are in order of S (at one step: the neuron, the protocol, the state, then the current,
// at most one of each), every S is within 1..N. A version-2 file names its start neuron
// (neuron,1,...) right after the header. The current is the holding current: under a protocol
// a step's current is the protocol's on top of it. Numbers are the shortest text that reads back as
// the same float and are read as the nearest float; u_max may be inf (no cap). A line may end in CR
// LF.

#include "run_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rsn {

inline constexpr std::string_view kRunFileHeader = "rsneuron-run,1";
inline constexpr std::string_view kRunFileHeaderWithNeuron = "rsneuron-run,2";
inline constexpr std::string_view kRunFileHeaderWithLesson = "rsneuron-run,3";
// The longest run a file may describe, as the simulator's --steps allows.
inline constexpr uint64_t kMaxRunSteps = 1'000'000'000'000ULL;

// The text of a record with at least one step: version 3 for a run on a lesson's page, version 1
// for a run of the unchanged regular-spiking neuron throughout without a protocol
// (RunRecord::PlainRs), else version 2.
std::string RunFileText(const RunRecord& record);

struct RunFileReading {
    std::optional<RunRecord> record; // the whole run, or nothing
    uint64_t line = 0;               // where it was refused (from 1)
    std::string reason;              // why, in one line
    std::string Message() const;     // "line L: reason"
};

// Reads a whole file's text strictly: every refusal names its line and reason.
RunFileReading ReadRunFile(std::string_view text);

} // namespace rsn
