#pragma once
// Ctrl-C during a long call of the module.

#include <Python.h>
#include <pybind11/pybind11.h>

#include <chrono>

namespace clausemill::python {

/// Lets Python's signal handlers run while a call works, so that Ctrl-C raises
/// KeyboardInterrupt within some tens of milliseconds, not when a book's parse ends. The work
/// asks Poll between its steps (a batch of records, a window of text); about every 20 ms Poll
/// takes the GIL and runs the handlers. Handlers run on the main thread only; on any other the
/// check finds nothing and costs next to nothing.
class SignalWatch {
public:
    /// Without the GIL. Throws py::error_already_set when a handler raised.
    void Poll() {
        const auto now = std::chrono::steady_clock::now();
        if (now < next_) return;
        next_ = now + kEvery;
        const pybind11::gil_scoped_acquire locked;
        PollHeld();
    }

    /// With the GIL held: Python's eval loop runs no handler while native code works.
    static void PollHeld() {
        if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
    }

private:
    static constexpr std::chrono::milliseconds kEvery{20};
    std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now() + kEvery;
};

}  // namespace clausemill::python
