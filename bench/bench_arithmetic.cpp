// One carried step on each arithmetic the step could run on: the x87 unit, the model's own
// software arithmetic (SoftExtended, where long double is not the x87 format) and MPFR (for the
// record: a general library at the same precision). Each loop carries its state, so it
// measures the latency of one dependent step. tools/bench.py compares software with x87.
#include "model/extended.h"
#include "model/fpu.h"
#include "model/neuron.h"
#include "model/neuron_step.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#ifdef RSN_BENCH_MPFR
#include <mpfr.h>
#endif

namespace {

rsn::NeuronModel Spiking() {
    rsn::NeuronModel model = rsn::NeuronModel::StartingAt(70, -60, 0);
    benchmark::DoNotOptimize(&model);
    return model;
}

template <typename Arithmetic> __attribute__((noinline)) void CarriedStep(rsn::NeuronModel& model) {
    rsn::AdvanceIn<Arithmetic>(model, model.LastV, model.LastU, model.NextV, model.NextU);
    model.LastV = model.NextV;
    model.LastU = model.NextU;
}

template <typename Arithmetic> void BM_Step(benchmark::State& state) {
    rsn::NeuronModel model = Spiking();
    rsn::SoftFaultFlags() = 0;
    for (auto _ : state) {
        CarriedStep<Arithmetic>(model);
    }
    benchmark::DoNotOptimize(model.LastV);
}
#if LDBL_MANT_DIG == 64
BENCHMARK(BM_Step<rsn::X87Arithmetic>)->Name("BM_StepX87");
#endif
BENCHMARK(BM_Step<rsn::SoftArithmetic>)->Name("BM_StepSoft");

#ifdef RSN_BENCH_MPFR
// The same step on MPFR at 64 bits with the x87 exponent range, every number preallocated.
class MpfrStep {
public:
    MpfrStep() {
        mpfr_set_emin(-16381 - 63); // MPFR's exponents count from 0.5: x87's range, denormals in
        mpfr_set_emax(16384);
        for (mpfr_ptr x : {potential_, factor_, rate_, drive_}) {
            mpfr_init2(x, 64);
        }
    }
    ~MpfrStep() {
        for (mpfr_ptr x : {potential_, factor_, rate_, drive_}) {
            mpfr_clear(x);
        }
    }
    MpfrStep(const MpfrStep&) = delete;
    MpfrStep& operator=(const MpfrStep&) = delete;

    __attribute__((noinline)) bool Advance(const rsn::NeuronModel& m, float v, float u,
                                           float& nextV, float& nextU) {
        mpfr_set_flt(potential_, v, MPFR_RNDN);
        mpfr_sub_d(potential_, potential_, m.vr, MPFR_RNDN);
        mpfr_mul_d(potential_, potential_, m.k, MPFR_RNDN);
        mpfr_set_flt(factor_, v, MPFR_RNDN);
        mpfr_sub_d(factor_, factor_, m.vt, MPFR_RNDN);
        mpfr_mul(potential_, potential_, factor_, MPFR_RNDN);
        mpfr_sub_d(potential_, potential_, u, MPFR_RNDN);
        mpfr_add_d(potential_, potential_, m.I_, MPFR_RNDN);
        mpfr_mul_d(potential_, potential_, m.tau, MPFR_RNDN);
        mpfr_div_d(potential_, potential_, m.C, MPFR_RNDN);
        mpfr_add_d(potential_, potential_, v, MPFR_RNDN);
        nextV = mpfr_get_flt(potential_, MPFR_RNDN);

        mpfr_set_flt(rate_, m.tau, MPFR_RNDN);
        mpfr_mul_d(rate_, rate_, m.a, MPFR_RNDN);
        mpfr_set_flt(drive_, nextV, MPFR_RNDN);
        mpfr_sub_d(drive_, drive_, m.vr, MPFR_RNDN);
        mpfr_mul_d(drive_, drive_, m.b, MPFR_RNDN);
        mpfr_sub_d(drive_, drive_, u, MPFR_RNDN);
        mpfr_mul(drive_, rate_, drive_, MPFR_RNDN);
        mpfr_add_d(drive_, drive_, u, MPFR_RNDN);
        nextU = mpfr_get_flt(drive_, MPFR_RNDN);
        if (nextV >= m.vpeak) {
            nextV = m._c;
            mpfr_set_flt(drive_, nextU, MPFR_RNDN);
            mpfr_add_d(drive_, drive_, m.d, MPFR_RNDN);
            nextU = mpfr_get_flt(drive_, MPFR_RNDN);
            return true;
        }
        return false;
    }

private:
    mpfr_t potential_, factor_, rate_, drive_;
};

void BM_StepMpfr(benchmark::State& state) {
    rsn::NeuronModel model = Spiking();
    rsn::NeuronModel check = Spiking();
    MpfrStep step;
    mpfr_clear_flags();
    for (auto _ : state) {
        step.Advance(model, model.LastV, model.LastU, model.NextV, model.NextU);
        model.LastV = model.NextV;
        model.LastU = model.NextU;
    }
    // The same number of steps on the model's own arithmetic must land on the same bits.
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        rsn::AdvanceIn<rsn::SoftArithmetic>(check, check.LastV, check.LastU, check.NextV,
                                            check.NextU);
        check.LastV = check.NextV;
        check.LastU = check.NextU;
    }
    if (check.LastV != model.LastV || check.LastU != model.LastU) {
        state.SkipWithError("MPFR's step differs from the software arithmetic's");
    }
}
BENCHMARK(BM_StepMpfr);
#endif

} // namespace
