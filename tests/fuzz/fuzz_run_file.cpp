// libFuzzer target for the run-file reader and the protocol-file reader. Every input is either
// read whole or refused with a line number within the file (or just past its end) and a one-line
// reason; a file read whole is written back as text that reads to the same run (or protocol), its
// neurons and segments all ones that can work.
#include "record/protocol_file.h"
#include "record/run_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void CheckRefusal(std::string_view text, uint64_t line, const std::string& reason) {
    const uint64_t lines = uint64_t(std::count(text.begin(), text.end(), '\n')) +
                           (text.empty() || text.back() == '\n' ? 0 : 1);
    if (line < 1 || line > lines + 1 || reason.empty() || reason.find('\n') != std::string::npos) {
        std::abort();
    }
}

bool Works(const rsn::Protocol& protocol) {
    return std::none_of(protocol.segments.begin(), protocol.segments.end(),
                        [](const rsn::Segment& segment) { return rsn::Refusal(segment); });
}

void CheckProtocolFile(std::string_view text) {
    const rsn::ProtocolFileReading reading = rsn::ReadProtocolFile(text);
    if (!reading.protocol) {
        CheckRefusal(text, reading.line, reading.reason);
        return;
    }
    const std::string written = rsn::ProtocolFileText(*reading.protocol);
    const rsn::ProtocolFileReading again = rsn::ReadProtocolFile(written);
    if (!Works(*reading.protocol) || !again.protocol ||
        !rsn::SameProtocol(*again.protocol, *reading.protocol)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckProtocolFile(text);
    const rsn::RunFileReading reading = rsn::ReadRunFile(text);
    if (!reading.record) {
        CheckRefusal(text, reading.line, reading.reason);
        return 0;
    }
    const rsn::RunRecord& run = *reading.record;
    if (run.steps < 1 || run.events.size() < 2 || run.events.back().step > run.steps) {
        std::abort();
    }
    // Every neuron read can work, and each neuron event names one of them, in order.
    uint32_t neurons = 0;
    for (const rsn::RunEvent& event : run.events) {
        if (event.kind == rsn::RunEvent::Kind::Neuron &&
            (event.step < 2 || event.neuron != neurons++)) {
            std::abort();
        }
    }
    if (neurons != run.neuronChanges.size() || rsn::Refusal(run.neuron) ||
        std::any_of(
            run.neuronChanges.begin(), run.neuronChanges.end(),
            [](const rsn::NeuronModel& neuron) { return rsn::Refusal(neuron).has_value(); })) {
        std::abort();
    }
    // Each protocol event names one of the protocols read, in order; every segment can work.
    uint32_t protocols = 0;
    for (const rsn::RunEvent& event : run.events) {
        if (event.kind == rsn::RunEvent::Kind::Protocol &&
            (event.step < 2 || event.protocol != protocols++)) {
            std::abort();
        }
    }
    if (protocols != run.protocolChanges.size() || !Works(run.protocol) ||
        !std::all_of(run.protocolChanges.begin(), run.protocolChanges.end(), Works)) {
        std::abort();
    }
    // Written back, it reads as the same run (a version-2 file of the unchanged regular-spiking
    // neuron is written as version 1) and writes as the same text.
    const std::string written = rsn::RunFileText(run);
    const rsn::RunFileReading again = rsn::ReadRunFile(written);
    if (!again.record || !(*again.record == run) || rsn::RunFileText(*again.record) != written) {
        std::abort();
    }
    return 0;
}
