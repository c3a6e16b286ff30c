// The simulator's summary run written as the plainest program can be: the same extended-precision
// Euler step, in a plain loop that notes the steps that reset, then prints them as the summary
// does. No fault checks, no batches, no option parsing beyond its two numbers, no library.
// tools/bench.py times `rsneuron-sim --summary` against it and compares the steps both print.
//
//   bare_loop STEPS CURRENT_PA      prints "resets: N" and "reset_steps: S1 S2 ..."
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Parameters {
    float C = 100, vr = -60, vt = -40, k = 0.7F, a = 0.03F, b = -2, c = -50, d = 100, vpeak = 35,
          tau = 1, I = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: bare_loop STEPS CURRENT_PA\n", stderr);
        return 2;
    }
    const uint64_t steps = std::strtoull(argv[1], nullptr, 10);
    Parameters given;
    given.I = std::strtof(argv[2], nullptr);
    // The parameters are run-time values, as the model's fields are: the compiler may not fold
    // them into the step.
    asm volatile("" : : "r"(&given) : "memory");
    // A copy that the notes of the resets cannot touch, so that it stays in registers.
    const Parameters p = given;

    using X = long double;
    float v = p.vr;
    float u = 0;
    std::vector<uint64_t> resets;
    for (uint64_t i = 0; i < steps; ++i) {
        X potential = X(v) - X(p.vr);
        potential = potential * X(p.k);
        potential = potential * (X(v) - X(p.vt));
        potential = potential - X(u);
        potential = potential + X(p.I);
        potential = potential * X(p.tau);
        potential = potential / X(p.C);
        potential = potential + X(v);
        const float nextV = static_cast<float>(potential);

        const X rate = X(p.tau) * X(p.a);
        X drive = X(nextV) - X(p.vr);
        drive = drive * X(p.b);
        drive = drive - X(u);
        const float nextU = static_cast<float>(rate * drive + X(u));

        if (nextV >= p.vpeak) {
            v = p.c;
            u = static_cast<float>(X(nextU) + X(p.d));
            resets.push_back(i + 1);
        } else {
            v = nextV;
            u = nextU;
        }
    }
    std::string text = "resets: " + std::to_string(resets.size()) + "\nreset_steps:";
    for (const uint64_t step : resets) {
        char digits[24];
        text += ' ';
        text.append(digits, std::to_chars(digits, digits + sizeof digits, step).ptr);
    }
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
