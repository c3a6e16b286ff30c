// libFuzzer target for the headless simulator's argument parsing. The input is split into
// arguments at NUL bytes. Every input must either parse, with a neuron that can work, or give
// one line of error text.
#include "cli/options.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(data[i]));
        }
    }
    const rsn::cli::ParseResult result = rsn::cli::ParseOptions(args);
    if (result.options.has_value() == !result.error.empty()) {
        std::abort(); // exactly one of options and error
    }
    if (result.options && result.options->view != rsn::cli::View::Trace &&
        result.options->output != rsn::cli::Output::Png) {
        std::abort(); // a view is a picture's
    }
    if (result.options && rsn::Refusal(result.options->neuron)) {
        std::abort(); // a neuron that cannot work is refused
    }
    if (!result.options && result.error.find('\n') != std::string::npos) {
        // An argument with a newline may be echoed; the message itself must stay on one line.
        bool echoed = false;
        for (const std::string& arg : args) {
            echoed = echoed || arg.find('\n') != std::string::npos;
        }
        if (!echoed) {
            std::abort();
        }
    }
    return 0;
}
