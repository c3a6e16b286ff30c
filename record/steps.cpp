/*
 * Turns stepped runs into CSV text: the writers drive a CsvSink through RunSteps or Replay, its
 * lines gather in a buffer, and only a commit passes them on, so a dropped batch never reaches the
 * output.
 */
#include "steps.h"

#include "float_text.h"
#include "model/compat.h"

namespace rsn {

CsvSink::CsvSink(TextSink out) : out_(std::move(out)) {
    out_("step,I,v,u\n");
}

void CsvSink::Step(uint64_t n, float current, const StepResult& step) {
    // Compared by bits, since == would give -0 the text kept for 0.
    if (currentText_.empty() || BitCast<uint32_t>(current) != BitCast<uint32_t>(current_)) {
        current_ = current;
        currentText_ = FloatText(current_);
    }
    AppendInteger(pending_, n);
    pending_ += ',';
    pending_ += currentText_;
    pending_ += ',';
    AppendFloat(pending_, step.v);
    pending_ += ',';
    AppendFloat(pending_, step.u);
    pending_ += '\n';
}

void CsvSink::Commit() {
    if (!pending_.empty()) {
        out_(pending_);
        pending_.clear();
    }
}

void WriteTrajectoryCsv(NeuronModel model, uint64_t steps, const TextSink& out) {
    CsvSink sink(out);
    RunSteps(model, 1, steps, sink);
}

void WriteReplayCsv(const RunRecord& record, const TextSink& out) {
    CsvSink sink(out);
    Replay(record, sink);
}

} // namespace rsn
